#include "core/update/https_transport.h"

#include <curl/curl.h>

#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "core/text/strings.h"

namespace vistrel::update {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t MAX_REPLY_BYTES = 4u << 20;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

bool is_loopback_host(std::string_view host) {
  if (host == "[::1]") return true;
  // 127.0.0.0/8 in dotted decimal, as the URL parser normalises it.
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

// Per-transfer state shared with libcurl's callbacks.
struct Transfer {
  CURL* handle = nullptr;
  const StreamHandler* handler = nullptr;
  std::string* body = nullptr;  // whole-body requests
  HttpHeaders headers;
  bool response_seen = false;
  bool stopped_by_caller = false;
  bool too_large = false;
  bool timed_out = false;
  bool too_slow = false;
  bool cancelled = false;
  // What a callback threw, held until libcurl has returned.
  std::exception_ptr failure;
  std::chrono::milliseconds read_timeout{};
  MinimumRate minimum_rate;
  const std::atomic<bool>* cancel = nullptr;
  Clock::time_point last_activity = Clock::now();
  // Bytes received by each moment of the last rate window, oldest first.
  std::deque<std::pair<Clock::time_point, curl_off_t>> received;

  // True when less came in over the last whole window than the floor asks.
  bool below_minimum_rate(Clock::time_point now, curl_off_t bytes) {
    if (minimum_rate.bytes_per_second == 0 || minimum_rate.window.count() <= 0) return false;
    received.emplace_back(now, bytes);
    const Clock::time_point window_start = now - minimum_rate.window;
    // Keep the last moment at or before the window's start: the window is measured from it.
    while (received.size() >= 2 && received[1].first <= window_start) received.pop_front();
    if (received.front().first > window_start) return false;  // not yet a whole window
    const auto window_ms = static_cast<std::uint64_t>(minimum_rate.window.count());
    const std::uint64_t wanted = minimum_rate.bytes_per_second * window_ms / 1000;
    return static_cast<std::uint64_t>(bytes - received.front().second) < wanted;
  }

  bool announce_response() {
    if (response_seen) return true;
    response_seen = true;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (handler && handler->on_response && !handler->on_response(status, headers)) {
      stopped_by_caller = true;
      return false;
    }
    return true;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->last_activity = Clock::now();
  try {
    std::string_view line(data, bytes);
    // Each response of a redirect chain starts its own header block.
    if (line.starts_with("HTTP/")) {
      transfer->headers.clear();
      return bytes;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos)
      transfer->headers.emplace_back(to_lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return bytes;
  } catch (...) {
    transfer->failure = std::current_exception();
    return 0;  // any count but `bytes` ends the transfer
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->last_activity = Clock::now();
  try {
    if (!transfer->announce_response()) return CURL_WRITEFUNC_ERROR;
    if (transfer->body) {
      if (transfer->body->size() + bytes > MAX_REPLY_BYTES) {
        transfer->too_large = true;
        return CURL_WRITEFUNC_ERROR;
      }
      transfer->body->append(data, bytes);
      return bytes;
    }
    if (bytes == 0) return 0;
    if (transfer->handler->on_data && !transfer->handler->on_data(std::string_view(data, bytes))) {
      transfer->stopped_by_caller = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
  } catch (...) {
    // An exception must not unwind through libcurl's C frames: it would skip
    // the library's own clean-up. It is thrown again once perform returns.
    transfer->failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

// libcurl has no time-out between reads and no floor rate of our kind; this
// ends a transfer whose server stays silent for longer than the read
// time-out, or brings in too little over a window, once connected. It also
// ends one that is cancelled, connecting or not.
int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancel && transfer->cancel->load(std::memory_order_relaxed)) {
    transfer->cancelled = true;
    return 1;
  }
  curl_off_t connected_us = 0;
  curl_easy_getinfo(transfer->handle, CURLINFO_CONNECT_TIME_T, &connected_us);
  if (connected_us == 0) return 0;  // still connecting: the connect time-out rules
  const Clock::time_point now = Clock::now();
  if (now - transfer->last_activity > transfer->read_timeout) {
    transfer->timed_out = true;
    return 1;
  }
  if (transfer->below_minimum_rate(now, downloaded)) {
    transfer->too_slow = true;
    return 1;
  }
  return 0;
}

// Runs one transfer and answers the final status; throws TransportError
// unless it completed or a callback stopped it.
long perform(const HttpRequest& request, Transfer& transfer, const TransportOptions& options) {
  if (!is_allowed_update_address(request.url))
    throw TransportError("refused: update addresses must use HTTPS");
  global_init();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) throw TransportError("could not start a transfer");
  CURL* curl = handle.get();
  transfer.handle = curl;
  transfer.read_timeout = options.read_timeout;
  transfer.minimum_rate = options.minimum_rate;
  transfer.cancel = options.cancel;

  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  for (const std::string& header : request.headers) {
    curl_slist* appended = curl_slist_append(header_list.get(), header.c_str());
    if (!appended) throw TransportError("out of memory");
    header_list.release();
    header_list.reset(appended);
  }

  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const bool https = request.url.size() >= 8 && iequals(std::string_view(request.url).substr(0, 8), "https://");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.carries_secret ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.trusted_ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.trusted_ca_file.c_str());
  if (!https) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");  // loopback never goes through a proxy
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.deadline.count()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  transfer.last_activity = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (transfer.stopped_by_caller) return status;
  if (transfer.cancelled) throw TransferCancelled();
  if (transfer.too_slow)
    throw TransportError("Too slow: fewer than " +
                         std::to_string(options.minimum_rate.bytes_per_second *
                                        static_cast<std::uint64_t>(options.minimum_rate.window.count()) / 1000) +
                         " bytes in " + std::to_string(options.minimum_rate.window.count()) + " ms");
  if (transfer.timed_out)
    throw TransportError("Read timed out: no data for " + std::to_string(options.read_timeout.count()) + " ms");
  // Once the request was on its way, a time-out can only be the deadline's
  // (the connect time-out ends the connecting, the read time-out is ours).
  curl_off_t request_sent_us = 0;
  curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &request_sent_us);
  if (code == CURLE_OPERATION_TIMEDOUT && request_sent_us > 0)
    throw TransportError("Timed out: the reply was not complete after " + std::to_string(options.deadline.count()) +
                         " ms");
  if (transfer.too_large) throw TransportError("reply larger than " + std::to_string(MAX_REPLY_BYTES) + " bytes");
  if (code != CURLE_OK) throw TransportError(error_text[0] ? error_text : curl_easy_strerror(code));
  transfer.announce_response();
  return status;
}

}  // namespace

const std::string* find_header(const HttpHeaders& headers, std::string_view lower_case_name) {
  for (const auto& [name, value] : headers)
    if (name == lower_case_name) return &value;
  return nullptr;
}

bool is_allowed_update_address(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  const std::string scheme = to_lower(url_part(parsed.get(), CURLUPART_SCHEME));
  if (scheme == "https") return true;
  return scheme == "http" && is_loopback_host(url_part(parsed.get(), CURLUPART_HOST));
}

HttpReply send_request(const HttpRequest& request, const TransportOptions& options) {
  HttpReply reply;
  Transfer transfer;
  transfer.body = &reply.body;
  reply.status = perform(request, transfer, options);
  reply.headers = std::move(transfer.headers);
  return reply;
}

void stream_get(const std::string& url, const std::vector<std::string>& headers, const StreamHandler& handler,
                const TransportOptions& options) {
  Transfer transfer;
  transfer.handler = &handler;
  perform(HttpRequest{"GET", url, headers, {}}, transfer, options);
}

}  // namespace vistrel::update
