// A run context over a temporary folder, with a recording reporter.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <opencv2/imgcodecs.hpp>

#include "core/pipeline/run_context.h"
#include "support/recording_reporter.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

namespace vistrel::testing {

// Tests fill in settings first and build a RunContext afterwards. dir is declared first, so it is
// destroyed after the other members.
struct PipelineFixture : ::testing::Test {
  TempDir dir;
  ProcessingSettings settings;
  RecordingReporter reporter{Language::en};
  std::atomic<bool> stop{false};

  PipelineFixture() {
    settings.output_folder = (dir / "out").string();
    settings.input_mode = InputMode::media;
  }

  // Gives the context an output folder that already exists, for code that writes straight into
  // final_output_path. Runs through process_all_videos leave their files below
  // settings.output_folder instead, which the constructor names without creating.
  RunContext make_context() {
    RunContext context(settings, reporter, stop);
    context.final_output_path = dir / "frames";
    std::filesystem::create_directories(context.final_output_path);
    return context;
  }

  std::filesystem::path video(const std::string& name, const VideoRecipe& recipe = {}) {
    const auto path = dir / name;
    write_video(path, recipe);
    return path;
  }

  // Indices of the source frames the written files show, in file order.
  static std::vector<int> indices_of(const std::vector<std::string>& paths) {
    // IMREAD_UNCHANGED hands frame_index the stored channels and depth. A file that cannot be read
    // gives an empty image, not an exception from imread.
    std::vector<int> indices;
    for (const auto& p : paths) indices.push_back(frame_index(cv::imread(p, cv::IMREAD_UNCHANGED)));
    return indices;
  }

  static std::vector<std::string> file_names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    return names;
  }
};

}  // namespace vistrel::testing
