// A stand-in for the update service on 127.0.0.1, on a port chosen when it
// starts: the version query, the download request and the archive, each with
// the faults a real network, a broken service and a hostile one produce.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vistrel::testing {

class FakeUpdateService {
 public:
  // How the archive route answers a request that carries a Range header.
  enum class RangeReply { partial_206, full_200, status_416, status_500 };

  struct Recorded {
    std::string method;
    std::string path;
    std::string user_agent;
    std::string token;  // the X-Quorvel-Update-Token header
    std::string range;
    std::string body;
  };

  FakeUpdateService() : FakeUpdateService(std::make_unique<httplib::Server>()) {}
  explicit FakeUpdateService(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    server_->Get("/api/vistrel/latest", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      std::this_thread::sleep_for(latest_delay);
      res.status = latest_status;
      reply_with(res, latest_body, "application/json", latest_drip);
    });
    server_->Post("/api/vistrel/update", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      if (update_redirect) return res.set_redirect(*update_redirect, 307);
      res.status = update_status;
      reply_with(res, update_body ? *update_body : default_update_body().dump(), "application/json", update_drip);
    });
    server_->Get("/files/update.zip", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      serve_archive(req, res);
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeUpdateService() {
    stopping_ = true;  // a reply still dripping ends, so that the server can stop
    server_->stop();
    thread_.join();
  }
  FakeUpdateService(const FakeUpdateService&) = delete;
  FakeUpdateService& operator=(const FakeUpdateService&) = delete;

  std::string base_url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }
  std::string latest_url(const std::string& scheme = "http") const { return base_url(scheme) + "/api/vistrel/latest"; }
  std::string update_url() const { return base_url() + "/api/vistrel/update"; }
  std::string archive_url() const { return base_url() + "/files/update.zip"; }

  // The download request's reply: ok, the archive's address, size and checksum.
  nlohmann::json default_update_body() const {
    return {{"ok", true},
            {"latest_version", "1.51"},
            {"download", {{"url", archive_url()}, {"size", archive.size()}, {"sha256", archive_sha256}}}};
  }

  std::vector<Recorded> requests() const {
    std::lock_guard lock(mutex_);
    return recorded_;
  }
  std::size_t count(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : requests()) n += r.path == path;
    return n;
  }

  // The version query.
  int latest_status = 200;
  std::string latest_body = R"({"schema": 1, "latest_version": "1.51", "release_date": "2026-06-20",
                                "download_url": "https://example.org/vistrel", "notes": "Faster GIF fitting."})";
  std::chrono::milliseconds latest_delay{0};
  // A reply body sent one byte at a time, this long apart (zero: at once).
  std::chrono::milliseconds latest_drip{0};
  std::chrono::milliseconds update_drip{0};
  std::chrono::milliseconds archive_drip{0};
  // The download request.
  int update_status = 200;
  std::optional<std::string> update_body;
  std::optional<std::string> update_redirect;  // a 307 to this address instead
  // The archive.
  std::string archive;
  std::string archive_sha256;
  RangeReply range_reply = RangeReply::partial_206;
  std::optional<int> archive_status;        // answer this status with a short body instead
  std::optional<std::size_t> cut_after;     // send only this many bytes of the reply, then close
  bool archive_endless = false;             // no length, and bytes without end

 private:
  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    recorded_.push_back({req.method, req.path, req.get_header_value("User-Agent"),
                         req.get_header_value("X-Quorvel-Update-Token"), req.get_header_value("Range"), req.body});
  }

  void reply_with(httplib::Response& res, const std::string& body, const char* type, std::chrono::milliseconds drip) {
    if (drip.count() == 0) return res.set_content(body, type);
    res.set_content_provider(body.size(), type, [this, body, drip](std::size_t at, std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(drip);
      return !stopping_ && sink.write(body.data() + at, 1);
    });
  }

  void serve_archive(const httplib::Request& req, httplib::Response& res) {
    if (archive_endless) {
      res.set_chunked_content_provider("application/zip", [this](std::size_t, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, 'z');
        return !stopping_ && sink.write(block.data(), block.size());
      });
      return;
    }
    if (archive_status) {
      res.status = *archive_status;
      res.set_content(std::string(400, 'x'), "text/plain");
      return;
    }
    std::size_t offset = 0;
    const bool ranged = req.has_header("Range");
    if (ranged) {
      switch (range_reply) {
        case RangeReply::partial_206:
          offset = std::stoul(req.get_header_value("Range").substr(6));
          res.status = 206;
          res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                              std::to_string(archive.size() - 1) + "/" +
                                              std::to_string(archive.size()));
          break;
        case RangeReply::full_200:
          res.status = 200;
          break;
        case RangeReply::status_416:
          res.status = 416;
          res.set_content("", "text/plain");
          clear_ranges(req);
          return;
        case RangeReply::status_500:
          res.status = 500;
          res.set_content("range not served", "text/plain");
          clear_ranges(req);
          return;
      }
      // The library would cut the body to the range itself; this service
      // decides what it sends.
      clear_ranges(req);
    }
    const std::string body = archive.substr(offset);
    const std::size_t send = cut_after ? std::min(*cut_after, body.size()) : body.size();
    const std::chrono::milliseconds drip = archive_drip;
    res.set_content_provider(body.size(), "application/zip",
                             [this, body, send, drip](std::size_t at, std::size_t, httplib::DataSink& sink) {
                               if (at >= send || stopping_) return false;  // closes the connection early
                               std::this_thread::sleep_for(drip);
                               return sink.write(body.data() + at, drip.count() ? 1 : send - at);
                             });
  }

  static void clear_ranges(const httplib::Request& req) { const_cast<httplib::Request&>(req).ranges.clear(); }

  std::unique_ptr<httplib::Server> server_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Recorded> recorded_;
};

}  // namespace vistrel::testing
