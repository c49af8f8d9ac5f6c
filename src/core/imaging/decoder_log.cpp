/*
 * Sends FFmpeg's log through one callback, which can add an error to a string the current thread
 * is collecting and can pass the message on to the console. To explain a video that failed, an
 * ErrorCapture starts the collecting, the file is opened again step by step, and the first failing
 * step supplies the reason. The console switch is shared by all threads, while the collecting
 * string belongs to one thread.
 */
#include "core/imaging/decoder_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace vistrel {
namespace {

std::atomic<bool> forward_to_console{false};
// Errors FFmpeg reported on this thread while a failure was being explained.
thread_local std::string* captured_errors = nullptr;

// Runs on the thread that logs, so messages from other threads do not reach a capture made on this
// one.
void on_decoder_log(void* context, int level, const char* format, va_list arguments) {
  // FFmpeg's level numbers fall as severity rises, so this takes errors and anything worse.
  if (captured_errors && level <= AV_LOG_ERROR) {
    va_list copy;
    // Formatting uses up a va_list; the copy leaves `arguments` intact for the default callback
    // below.
    va_copy(copy, arguments);
    char line[512];
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Several messages are joined into one line: "a" and then "b" give "a; b".
    if (!text.empty()) *captured_errors += (captured_errors->empty() ? "" : "; ") + text;
  }
  if (forward_to_console.load(std::memory_order_relaxed)) av_log_default_callback(context, level, format, arguments);
}

void install_callback() {
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(on_decoder_log); });
}

// Collects this thread's errors for as long as it lives. Captures must not be nested on a thread,
// since the destructor sets the pointer to null and does not restore an earlier one. Copying is
// disabled because the pointer refers to this object's own text_.
class ErrorCapture {
 public:
  ErrorCapture() { captured_errors = &text_; }
  ~ErrorCapture() { captured_errors = nullptr; }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  // What the decoder said, else the text of its error code.
  std::string text_or(int code) const {
    if (!text_.empty()) return text_;
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
  }

 private:
  std::string text_;
};

struct CloseInput {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

}  // namespace

void configure_decoder_log() {
  // Only the variable's presence counts, so an empty value turns forwarding on too.
  forward_to_console = std::getenv("VISTREL_DECODER_LOG") != nullptr;
  // The final 0 keeps a value that is already set in the environment.
  if (!forward_to_console) ::setenv("OPENCV_LOG_LEVEL", "SILENT", 0);
  install_callback();
}

void log_decoder_warning(const char* library, const char* text) noexcept {
  if (forward_to_console.load(std::memory_order_relaxed)) std::fprintf(stderr, "%s warning: %s\n", library, text);
}

std::optional<std::string> video_open_reason(const std::filesystem::path& path, const Translator& translator) {
  install_callback();  // programs that never configured the log still hear the decoder's reason
  // Declared before the context and so destroyed after it, which leaves the string alive for
  // messages logged while the file is closed.
  ErrorCapture capture;
  AVFormatContext* raw = nullptr;
  // On failure avformat_open_input frees the context itself, so an owner is needed only from the
  // next line on.
  if (const int code = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); code < 0)
    return capture.text_or(code);
  const std::unique_ptr<AVFormatContext, CloseInput> context(raw);
  if (const int code = avformat_find_stream_info(context.get(), nullptr); code < 0) return capture.text_or(code);
  const int stream = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return translator.tr("label.no_video_stream", "映像ストリームがありません");
  const AVCodecID codec = context->streams[stream]->codecpar->codec_id;
  if (!avcodec_find_decoder(codec)) return std::string("no decoder for ") + avcodec_get_name(codec);
  // Errors logged along the way are dropped when every step succeeded.
  return std::nullopt;
}

}  // namespace vistrel
