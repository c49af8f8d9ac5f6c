// Everything one processing run works with: the settings captured at Start,
// where it reports, the stop flag, and the state it builds input by input.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/dispatch/reporter.h"
#include "core/records/input_metadata.h"
#include "core/records/processing_settings.h"
#include "core/platform/thread_pool.h"

namespace vistrel {

struct RunContext {
  RunContext(const ProcessingSettings& run_settings, Reporter& run_reporter, const std::atomic<bool>& stop)
      : settings(run_settings), reporter(run_reporter), stop_requested(stop) {}

  const ProcessingSettings& settings;
  Reporter& reporter;
  const std::atomic<bool>& stop_requested;

  const Translator& translator() const { return reporter.translator(); }
  bool stopping() const { return stop_requested.load(std::memory_order_relaxed); }

  // Workers for per-frame work of the whole run, started on first use.
  ThreadPool& workers() {
    if (!workers_) workers_ = std::make_unique<ThreadPool>();
    return *workers_;
  }

  // The current input's own output folder.
  std::filesystem::path final_output_path;
  // Every record of the run, under the input path (an image sequence under its sorted paths).
  std::map<std::string, InputMetadata> metadata_records;
  // The key of the current input's record, set where the record is stored:
  // the images of a sequence may change on disk while it runs, so the key
  // cannot be worked out again afterwards.
  std::string current_record_key;

 private:
  std::unique_ptr<ThreadPool> workers_;
};

}  // namespace vistrel
