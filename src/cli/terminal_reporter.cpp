/*
 * Shows a run's reports as terminal text around a single progress line on stderr. The progress and
 * status calls store their values under mutex_ and end in draw_bar, which paints from that stored
 * state. Whatever prints a line of its own calls clear_bar first, so that the text does not land
 * behind the bar. log_result then draws the bar again, while boxes, the completion message and the
 * prompt leave that to the next report. finish() belongs after the last report, since a later one
 * could bring the bar back.
 */
#include "cli/terminal_reporter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vistrel::cli {
namespace {

constexpr int BAR_WIDTH = 30;
// Holds back unforced draws only, which are those of _set_progress; the status calls force theirs.
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);

}  // namespace

// The log's stream is settled once: stderr when the JSON summary needs stdout to itself, else
// stdout.
TerminalReporter::TerminalReporter(Translator translator, TerminalOptions options)
    : Reporter(translator), options_(options), log_stream_(options.log_to_stderr ? stderr : stdout) {}

// Goes back to the first column and erases the line. As only draw_bar sets bar_visible_, no escape
// codes are written when the bar is turned off.
void TerminalReporter::clear_bar() {
  if (!bar_visible_) return;
  std::fputs("\r\033[2K", stderr);
  bar_visible_ = false;
}

void TerminalReporter::draw_bar(bool force) {
  if (!options_.progress_bar) return;
  const auto now = std::chrono::steady_clock::now();
  // Skipping loses nothing, because the caller has already stored the new value and the next draw
  // shows it.
  if (!force && now - last_draw_ < REDRAW_EVERY) return;
  last_draw_ = now;
  std::string bar(BAR_WIDTH, ' ');
  std::string figure;
  if (busy_) {
    // The mark's place comes from the clock, not from the number of calls: one cell per 100 ms, a
    // full lap in 3 seconds. At 12340 ms it is 123 % 30, cell 3.
    const int position = static_cast<int>((now.time_since_epoch() / std::chrono::milliseconds(100)) % BAR_WIDTH);
    bar[static_cast<std::size_t>(position)] = '#';
  } else {
    // A maximum of 0 counts as no progress instead of dividing by zero, and the clamp keeps fill_n
    // inside the bar. With 50 of 200 the fraction is 0.25: 7.5 cells round to 8, and the figure is
    // 25%.
    const double fraction = maximum_ > 0 ? std::clamp(value_ / maximum_, 0.0, 1.0) : 0.0;
    std::fill_n(bar.begin(), static_cast<std::size_t>(std::lround(fraction * BAR_WIDTH)), '#');
    figure = " " + std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
  }
  // The current step hides the overall status, which shows only while the step text is empty.
  std::string label = step_.empty() ? overall_ : step_;
  if (label.size() > 60) label = label.substr(0, 57) + "...";
  std::fprintf(stderr, "\r\033[2K[%s]%s %s", bar.c_str(), figure.c_str(), label.c_str());
  std::fflush(stderr);
  bar_visible_ = true;
}

// An absent argument keeps its previous value. Any call also ends the busy display.
void TerminalReporter::_set_progress(std::optional<double> value, std::optional<double> maximum) {
  std::lock_guard lock(mutex_);
  busy_ = false;
  if (maximum) maximum_ = *maximum;
  if (value) value_ = *value;
  draw_bar(false);
}

// Starting resets the value to 0 and the maximum to 100 unless one is given; a value passed with
// it is ignored. Ending keeps whatever is not given, so a start and an end without numbers leave
// 0%.
void TerminalReporter::_set_progress_indeterminate(bool active, std::optional<double> value,
                                                   std::optional<double> maximum, int, bool) {
  std::lock_guard lock(mutex_);
  busy_ = active;
  maximum_ = maximum.value_or(active ? 100.0 : maximum_);
  value_ = active ? 0.0 : value.value_or(value_);
  draw_bar(true);
}

void TerminalReporter::_set_status_label_text(std::string text) {
  std::lock_guard lock(mutex_);
  step_ = std::move(text);
  draw_bar(true);
}

void TerminalReporter::set_overall_status(std::string_view key, std::string_view default_text, const TextArgs& args) {
  std::lock_guard lock(mutex_);
  overall_ = tr(key, default_text, args);
  draw_bar(true);
}

void TerminalReporter::set_status_message(std::string_view key, std::string_view default_text, const TextArgs& args) {
  std::lock_guard lock(mutex_);
  step_ = tr(key, default_text, args);
  draw_bar(true);
}

void TerminalReporter::log_result(std::string_view message, std::optional<std::string_view> key,
                                  const TextArgs& args) {
  // Quiet hides the progress of the work, never why an input failed.
  const bool problem = key && (key->find("error") != std::string_view::npos ||
                               key->find("fail") != std::string_view::npos);
  // A message without a key never counts as a problem, so quiet drops it.
  if (options_.quiet && !problem) return;
  const std::string line = log_line_text(message, key, args);
  std::lock_guard lock(mutex_);
  clear_bar();
  // In quiet mode the remaining problem lines go to stderr, whichever stream the log normally
  // uses.
  std::FILE* stream = options_.quiet ? stderr : log_stream_;
  std::fprintf(stream, "%s\n", line.c_str());
  // The line is flushed at once, and a refusal's reason is lost with it.
  errno = 0;
  // Only the first refusal is kept; later ones must not replace the original reason.
  if (std::fflush(stream) != 0 && log_write_error_ == 0) log_write_error_ = errno;
  draw_bar(true);
}

void TerminalReporter::show_message_box(MessageBoxKind kind, std::string_view title_key,
                                        std::string_view message_key, std::string_view default_title,
                                        std::string_view default_message, const TextArgs& args) {
  if (kind == MessageBoxKind::info && options_.quiet) return;
  const std::string title = tr(title_key, default_title, args);
  const std::string message = tr(message_key, default_message, args);
  std::lock_guard lock(mutex_);
  clear_bar();
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
}

void TerminalReporter::show_completion_dialog(const std::string& message) {
  if (options_.quiet) return;
  std::lock_guard lock(mutex_);
  clear_bar();
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
}

void TerminalReporter::prompt_intermediate_edit(const std::filesystem::path& output_folder) {
  {
    // The lock ends with this block. Held during the wait below, it would block other threads'
    // reports until Enter is pressed.
    std::lock_guard lock(mutex_);
    clear_bar();
    const std::string message = tr("dialog.intermediate_edit_message",
                                   "GIF/WEBP生成の前に中間ファイル（連番画像）を編集できます。\n"
                                   "必要な編集が完了したら「続行」を押してください。");
    std::fprintf(stderr, "%s\n%s\n[Enter] ", message.c_str(), output_folder.string().c_str());
    std::fflush(stderr);
  }
  int c = 0;
  // Anything typed before Enter is discarded. End of input also ends the wait, or a closed stdin
  // would loop forever; c is an int so that EOF differs from every character.
  while ((c = std::getchar()) != '\n' && c != EOF) {
  }
}

void TerminalReporter::finish() {
  std::lock_guard lock(mutex_);
  clear_bar();
  std::fflush(stderr);
}

}  // namespace vistrel::cli
