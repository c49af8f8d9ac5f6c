// The update subsystem's only road to the network: libcurl with certificate
// verification always on and HTTPS as the only protocol, also for redirects.
// Plain HTTP is accepted for numeric loopback addresses alone, so that tests
// can run a local service.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrel::update {

// A failure to talk to the server at all; the text is the transport's own.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The transfer was ended because its cancel flag was set.
class TransferCancelled : public TransportError {
 public:
  TransferCancelled() : TransportError("cancelled") {}
};

// The least a reply must bring in: `bytes_per_second` averaged over every
// `window` once connected. A server that sends a byte now and then meets
// any wait for data and, with a large announced size, a deadline far away;
// it never meets this. Zero bytes: no floor.
struct MinimumRate {
  std::uint64_t bytes_per_second = 0;
  std::chrono::milliseconds window{30'000};
};

struct TransportOptions {
  std::chrono::milliseconds connect_timeout{10'000};
  // The longest wait for the next bytes of the reply, once connected.
  std::chrono::milliseconds read_timeout{10'000};
  // The longest the whole request may take, connecting included: a server
  // that sends a byte now and then never meets the read time-out, so every
  // request also ends at this deadline.
  std::chrono::milliseconds deadline{30'000};
  MinimumRate minimum_rate;
  // Ends the transfer at once (TransferCancelled) when another thread sets it.
  const std::atomic<bool>* cancel = nullptr;
  // The one certificate authority to trust instead of the system's (tests);
  // empty: the system's authorities.
  std::filesystem::path trusted_ca_file;
};

// Reply header names in lower case, in the order received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
const std::string* find_header(const HttpHeaders& headers, std::string_view lower_case_name);

struct HttpReply {
  long status = 0;
  HttpHeaders headers;
  std::string body;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // A request whose headers carry a secret: a redirect would send them on
  // to wherever it points, so it is not followed and ends the request.
  bool carries_secret = false;
};

// What a streamed reply does with its parts. `on_response` sees the status
// and headers before the first body byte (or at the end, for an empty body);
// either callback stops the transfer by answering false. An exception thrown
// by a callback stops the transfer too and comes out of stream_get as it was
// thrown (it never passes through libcurl itself).
struct StreamHandler {
  std::function<bool(long status, const HttpHeaders& headers)> on_response;
  std::function<bool(std::string_view block)> on_data;
};

// True when the address may be requested: https, or http to 127.0.0.0/8 or [::1].
bool is_allowed_update_address(std::string_view url);

// The reply with its whole body (at most 4 MiB: the service's answers are
// small, and a larger one is refused rather than held). Throws TransportError.
HttpReply send_request(const HttpRequest& request, const TransportOptions& options);

// A GET whose body goes to `handler` as it arrives. Returns normally also
// when a callback stopped the transfer; throws TransportError otherwise.
void stream_get(const std::string& url, const std::vector<std::string>& headers, const StreamHandler& handler,
                const TransportOptions& options);

}  // namespace vistrel::update
