// vistrel-cli: the processing run from a terminal, over the same core as the window.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/cli_inputs.h"
#include "cli/cli_options.h"
#include "cli/json_summary.h"
#include "cli/terminal_reporter.h"
#include "cli/update_check.h"
#include "core/platform/memory_allocator.h"
#include "core/imaging/decoder_log.h"
#include "core/pipeline/run.h"
#include "core/pipeline/run_context.h"
#include "core/platform/app_identity.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"
#include "core/settings/app_paths.h"
#include "core/settings/config_readers.h"
#include "core/text/strings.h"

namespace {

std::atomic<bool> g_stop_requested{false};
volatile std::sig_atomic_t g_stop_signal = 0;

// The exit status of a program ended by `signal`, as shells report it.
int signal_status(int signal) { return 128 + signal; }

// The first Ctrl+C or SIGTERM asks the run to stop as the Stop button would;
// a second one ends the program at once. Only a terminal user can press
// Ctrl+C again, so only SIGINT says so.
void on_stop_signal(int signal) {
  if (g_stop_requested.exchange(true)) ::_exit(signal_status(signal));
  g_stop_signal = signal;
  if (signal == SIGINT) {
    constexpr char notice[] = "\nStopping... (press Ctrl+C again to quit at once)\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, notice, sizeof notice - 1);
  } else {
    constexpr char notice[] = "\nStopping...\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, notice, sizeof notice - 1);
  }
}

// The language the application would use: the one stored in its settings,
// else the system's. Nothing is written.
vistrel::Language application_language() {
  const auto paths = vistrel::resolve_app_paths(vistrel::platform::executable_path());
  const vistrel::IniDocument doc = vistrel::_read_settings_config(paths.settings_path);
  if (const auto* general = doc.section("General"))
    if (const auto* stored = general->get("Language"))
      if (auto language = vistrel::parse_language(*stored)) return *language;
  return vistrel::detect_default_language();
}

// Why stdout first refused a text (errno); 0 while it took them all.
int g_output_error = 0;

// The C library drops what it could not write and forgets why, so the
// reason is taken at once (its count of bytes written is not to be trusted
// then; the error flag is).
void print(std::string_view text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::ferror(stdout) && g_output_error == 0) g_output_error = errno;
}

// Everything the program says on stdout must reach its reader: a summary
// lost to a full disk or /dev/full would otherwise end as a success that
// scripts trust. Gives the exit status to end with.
int with_output_checked(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flush_error = errno;
  std::cout.flush();  // its writes went through stdout, so this only reports them
  if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
  const int reason = !flushed && flush_error ? flush_error : g_output_error;
  std::fprintf(stderr, "vistrel-cli: cannot write the output%s%s\n", reason ? ": " : "",
               reason ? std::strerror(reason) : "");
  return status == 0 ? 1 : status;
}

int run(int argc, char** argv) {
  using namespace vistrel;
  ::setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
  configure_decoder_log();
  platform::keep_large_blocks_for_reuse();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const cli::ParseOutcome parsed = cli::parse_command_line(arguments);
  if (!parsed.options) {
    std::fprintf(stderr, "vistrel-cli: %s\nTry 'vistrel-cli --help' for more information.\n", parsed.error.c_str());
    return 2;
  }
  cli::CliOptions options = *parsed.options;
  if (options.show_help) {
    print(cli::usage_text());
    return 0;
  }
  if (options.show_version) {
    print(std::string(APP_NAME) + " " + std::string(APP_VERSION) + "\n");
    return 0;
  }

  if (options.check_update) {
    update::UpdateCheckerParams params;
    params.settings_file = resolve_app_paths(platform::executable_path()).settings_path;
    // Printed in one piece through print(), so that a refused write is
    // noticed with its reason.
    std::ostringstream out;
    const int status = cli::run_update_check(std::move(params), options.json, out, std::cerr);
    print(out.str());
    return status;
  }

  const Language language = options.language.value_or(application_language());
  ProcessingSettings& settings = options.settings;
  settings.output_folder = absolute_normal_path(settings.output_folder);

  cli::TerminalOptions terminal;
  terminal.log_to_stderr = options.json;
  terminal.quiet = options.quiet;
  terminal.progress_bar = options.progress && ::isatty(STDERR_FILENO);
  cli::TerminalReporter reporter(Translator(language), terminal);

  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  for (const std::string& folder : cli::resolve_cli_inputs(options, reporter))
    std::fprintf(stderr, "vistrel-cli: no supported %s in %s\n",
                 settings.input_mode == InputMode::images ? "images" : "videos or animations", folder.c_str());
  if (settings.video_paths.empty()) {
    std::fprintf(stderr, "vistrel-cli: no input to process\n");
    return 2;
  }
  if (const auto outside = cli::range_outside_inputs(options)) {
    std::fprintf(stderr, "vistrel-cli: %s\nTry 'vistrel-cli --help' for more information.\n", outside->c_str());
    return 2;
  }

  RunContext context(settings, reporter, g_stop_requested);
  const RunSummary summary = process_all_videos(context);
  reporter.finish();
  if (g_output_error == 0) g_output_error = reporter.log_write_error();
  if (options.json) print(cli::json_output_text(cli::run_summary_json(summary)));
  if (summary.stopped) return signal_status(g_stop_signal ? static_cast<int>(g_stop_signal) : SIGINT);
  if (summary.failed > 0) return 1;
  return summary.warned > 0 && !options.allow_unreadable_images ? cli::EXIT_IMAGES_SKIPPED : 0;
}

}  // namespace

// Whatever goes wrong, the program says so and ends with a status of its
// own rather than an abort.
int main(int argc, char** argv) {
  int status = 1;
  try {
    status = run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vistrel-cli: unexpected error (%s): %s\n", vistrel::platform::error_type_name(error).c_str(),
                 error.what());
  } catch (...) {
    std::fprintf(stderr, "vistrel-cli: unexpected error\n");
  }
  return with_output_checked(status);
}
