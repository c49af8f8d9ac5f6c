/*
 * Drives whole runs through process_all_videos and checks what they leave behind: the counts and
 * outcomes in the RunSummary, the events the reporter recorded, and the files below dir/out. A
 * test fills in settings first, builds a context from them, runs it and then compares. Conditions
 * that arise in the middle of a run are produced from inside it: reporter hooks fire on a log key
 * or at the editing pause and then set stop, delete images or overwrite frames. Other tests
 * prepare the system beforehand, with pipes, a file size limit or a tiny temporary disk. The
 * folder naming functions are also called directly.
 */
#include "core/pipeline/run.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include "core/crop/crop_selection.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/imaging/animated_image_reader.h"
#include "core/pipeline/output_directory.h"
#include "core/pipeline/process_input.h"
#include "core/platform/paths.h"
#include "core/sites/site_settings.h"
#include "pipeline_fixture.h"
#include "support/animation_files.h"
#include "support/env_guard.h"
#include "support/matroska_video.h"
#include "support/small_disk.h"

namespace vistrel {
namespace {

using testing::PipelineFixture;
using testing::ReportEvent;
namespace fs = std::filesystem;

using ProcessingRun = PipelineFixture;

// Keeps the texts in the order the events were recorded, so comparing the whole list also checks
// their number and order.
std::vector<std::string> texts(const std::vector<ReportEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.text);
  return out;
}

TEST_F(ProcessingRun, EachInputGetsAFreshFolderAndTheRunEndsWithTheDialog) {
  // The two inputs differ only in their extension. Output folders are named after the stem, so the
  // second finds "clip" taken and must get "clip_1".
  settings.video_paths = {video("clip.avi", {.frames = 3}).string(), video("clip.mkv", {.frames = 2}).string()};
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.succeeded, 2);
  EXPECT_FALSE(summary.stopped);
  EXPECT_TRUE(fs::exists(dir / "out" / "clip" / "frame_000002.jpg"));
  EXPECT_TRUE(fs::exists(dir / "out" / "clip_1" / "frame_000001.jpg"));
  const auto lines = reporter.log_lines();
  // The header is one log entry with line breaks inside, so it fills lines[0] completely;
  // splitting it into several entries would break this check.
  EXPECT_EQ(lines[0], "\n==================================================\nProcessing: clip.avi\n"
                      "==================================================");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Existing folder detected. Saving into 'clip_1'."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Completed: saved 3 image(s)."), lines.end());
  EXPECT_EQ(lines.back(), "Processing result: 2 succeeded / 0 failed / 2 total.");
  EXPECT_EQ(texts(reporter.of_kind(ReportEvent::Kind::overall_status)),
            (std::vector<std::string>{"Processing overall: 1/2 file(s).", "Processing overall: 2/2 file(s).",
                                      "Complete! Processed 2 file(s)."}));
  EXPECT_EQ(texts(reporter.of_kind(ReportEvent::Kind::completion_dialog)),
            (std::vector<std::string>{"Processed 2 file(s).\n\nSee the log for details."}));
  EXPECT_EQ(reporter.of_kind(ReportEvent::Kind::output_result).size(), 2u);
  // Nothing follows the dialog: the run's end is its return, and the window's buttons are the window's.
  EXPECT_EQ(reporter.events().back().kind, ReportEvent::Kind::completion_dialog);
  ASSERT_EQ(summary.outcomes.size(), 2u);
  EXPECT_EQ(summary.outcomes[1].output_folder, (dir / "out" / "clip_1").string());
  EXPECT_EQ(summary.outcomes[1].metadata->extracted, 2);
}

TEST_F(ProcessingRun, FolderNamesSkipEveryTakenName) {
  fs::create_directories(dir / "base" / "clip");
  // A plain file takes a name just as a folder does: "clip" is a folder and "clip_1" a file, so
  // the first free name is "clip_2". An empty stem falls back to "output".
  testing::write_file(dir / "base" / "clip_1", "");
  EXPECT_EQ(_resolve_output_directory(dir / "base", "clip").second, "clip_2");
  EXPECT_EQ(_resolve_output_directory(dir / "base", "").second, "output");
  EXPECT_EQ(_resolve_output_directory(dir / "base", "new").first, dir / "base" / "new");
}

// Runs that start together on inputs of one name must never share a folder:
// every reservation owns a folder of its own.
TEST_F(ProcessingRun, RacingReservationsGetDistinctFolders) {
  constexpr int kRunners = 8;
  for (int round = 0; round < 20; ++round) {
    // The base folder of a round does not exist yet, so the runners also race to create it, and
    // none may fail because another was quicker.
    const fs::path base = dir / ("race" + std::to_string(round));
    // The vector has its full size before any thread starts, and each thread writes its own
    // element, so no lock is needed. The names are read after all threads have been joined.
    std::vector<std::string> names(kRunners);
    std::atomic<int> ready{0};
    std::vector<std::thread> runners;
    for (int r = 0; r < kRunners; ++r)
      runners.emplace_back([&, r] {
        // A starting line: each runner counts itself in and waits until all eight have done so,
        // which brings the reservations close together. Without it the first thread could be
        // finished before the last one starts, and there would be no race to test.
        ++ready;
        while (ready.load() < kRunners) std::this_thread::yield();
        names[r] = _reserve_output_directory(base, "clip").second;
      });
    for (auto& t : runners) t.join();
    // Sorting puts equal names side by side, which is what adjacent_find needs to notice a name
    // given out twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "round " << round;
    // A reservation must leave a real folder behind, not just return a free name; the folder's
    // existence is what tells the other runners that the name is gone.
    for (const auto& name : names) EXPECT_TRUE(fs::is_directory(base / name)) << name;
  }
}

TEST_F(ProcessingRun, AFailedInputLeavesNoEmptyFolderButKeepsOneThatWasThere) {
  testing::write_file(dir / "bad.mp4", "not a video");
  // This folder is empty too, but it was there before the run. It shows that the clean-up goes by
  // what the run itself made, not by what happens to be empty below the output folder.
  fs::create_directories(dir / "out" / "keep");
  // The same bad file is listed twice so that both possible names are covered: if the first folder
  // stayed behind, the second input would get "bad_1".
  settings.video_paths = {(dir / "bad.mp4").string(), (dir / "bad.mp4").string()};
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.failed, 2);
  EXPECT_FALSE(fs::exists(dir / "out" / "bad"));
  EXPECT_FALSE(fs::exists(dir / "out" / "bad_1"));
  EXPECT_TRUE(fs::is_directory(dir / "out" / "keep"));
  // With its folder gone again, the outcome must not name a path that no longer exists.
  EXPECT_EQ(summary.outcomes[0].output_folder, "");
}

TEST_F(ProcessingRun, AFailedInputIsCountedAndTheRunGoesOn) {
  testing::write_file(dir / "broken.mp4", "not a video");
  // The broken file comes first, so the one success can only come from an input handled after the
  // failure.
  settings.video_paths = {(dir / "broken.mp4").string(), video("ok.avi", {.frames = 2}).string()};
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_TRUE(reporter.logged("log.error_video_open_failed"));
  EXPECT_TRUE(reporter.logged("log.no_frames_extracted"));
  EXPECT_TRUE(reporter.of_kind(ReportEvent::Kind::box_error).empty());  // the reason is in the log
  EXPECT_EQ(texts(reporter.of_kind(ReportEvent::Kind::overall_status)).back(), "Finished: 1/2 succeeded, 1 failed.");
  EXPECT_EQ(texts(reporter.of_kind(ReportEvent::Kind::completion_dialog)).front(),
            "Finished processing 2 file(s).\n\nSucceeded: 1\nFailed: 1\n\nSee the log for details.");
}

TEST_F(ProcessingRun, ErrorsBecomeALogLineABoxAndAFailure) {
  testing::write_file(dir / "blocker", "");
  // Nothing can be created below a regular file, so making the output folder itself fails. Unlike
  // an undecodable input, which gives log lines alone, this error must also raise one box.
  settings.output_folder = (dir / "blocker").string();  // a file where the base folder should be
  settings.video_paths = {video("clip.avi", {.frames = 2}).string()};
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_TRUE(reporter.logged("log.error_system"));
  const auto boxes = reporter.of_kind(ReportEvent::Kind::box_error);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].key, "msg.system_error_title|msg.system_error_body");
}

// Inputs that are not plain files fail at once with a line that says why;
// a pipe would otherwise block the decoder's open for ever.
TEST_F(ProcessingRun, InputsThatAreNotRegularFilesAreRefusedBeforeOpening) {
  // Nobody ever opens these pipes for writing, so an ordinary open for reading would wait without
  // end and hang the test. The .mp4 and .gif names cover a video input and an animation input.
  ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir / "sock.webm").string();
  // sun_path is a short fixed array. A size strictly below its own leaves room for the terminating
  // zero that strcpy adds; a long temporary folder stops the test here instead of writing past the
  // array.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding is what creates the socket's entry in the folder; no listener is needed, since the
  // path merely has to exist as a socket.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Each link names the other, so resolving either one never arrives at a file and the system
  // reports an error. That is different from a missing file, and the cases below expect a
  // different log key for it.
  fs::create_symlink(dir / "loop_b.mp4", dir / "loop_a.mp4");
  fs::create_symlink(dir / "loop_a.mp4", dir / "loop_b.mp4");
  struct Case {
    std::string path;
    std::string logged;
  };
  const Case cases[] = {
      {(dir / "pipe.mp4").string(), "log.error_not_regular_file"},
      {(dir / "pipe.gif").string(), "log.error_not_regular_file"},
      {socket_path, "log.error_not_regular_file"},
      {"/dev/null", "log.error_not_regular_file"},
      {(dir / "missing.mp4").string(), "log.error_file_not_found"},
      {(dir / "loop_a.mp4").string(), "log.error_system"},
  };
  for (const auto& c : cases) {
    // One reporter serves all the cases, so it is emptied first; three different keys are
    // expected, and one left from an earlier case could hide a wrong one.
    reporter.clear();
    settings.video_paths = {c.path};
    auto context = make_context();
    const RunSummary summary = process_all_videos(context);
    EXPECT_EQ(summary.failed, 1) << c.path;
    EXPECT_TRUE(reporter.logged(c.logged)) << c.path;
  }
  ::close(sock);
}

// Stems as long as a name may be still give outputs: the stem is shortened at
// a character boundary so that every name made from it fits.
TEST_F(ProcessingRun, LongInputNamesAreShortenedToFit) {
  std::string japanese;
  // The character takes 3 bytes in UTF-8 and 82 of them make 246. With ".avi" that is 250 bytes,
  // still within the usual limit of 255 for a name, but the longer endings of the output names no
  // longer fit.
  for (int i = 0; i < 82; ++i) japanese += "動";  // 246 bytes
  const std::string stems[] = {std::string(245, 'a'), japanese};
  // Puts the stem into the file names as well as the folder name, so both have to be shortened.
  settings.use_video_name = true;
  for (const auto& format : {OutputFormat::jpg, OutputFormat::gif}) {
    settings.output_format = format;
    for (const auto& stem : stems) {
      SCOPED_TRACE(stem.substr(0, 6) + (format == OutputFormat::gif ? " gif" : " jpg"));
      reporter.clear();
      settings.video_paths = {video(stem + ".avi", {.frames = 3, .fps = 10.0}).string()};
      auto context = make_context();
      const RunSummary summary = process_all_videos(context);
      ASSERT_EQ(summary.succeeded, 1);
      const fs::path folder = summary.outcomes[0].output_folder;
      const std::string kept = folder.filename().string();
      EXPECT_LT(kept.size(), stem.size());
      // What is kept must be an unchanged beginning of the stem, so a shortened name can still be
      // matched to its input.
      EXPECT_EQ(stem.compare(0, kept.size(), kept), 0);
      // Looks at the first byte cut off. In UTF-8 a byte of the form 10xxxxxx continues a
      // character, and & 0xC0 turns it into 0x80. The character used here is E5 8B 95: a cut
      // before E5 gives 0xC0 and passes, a cut before 8B gives 0x80 and fails.
      EXPECT_NE(static_cast<unsigned char>(stem[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
      std::size_t files = 0;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.rfind(kept, 0), 0u) << name;
        ++files;
      }
      // A GIF run leaves just the animation, a JPEG run the three stills.
      EXPECT_EQ(files, format == OutputFormat::gif ? 1u : 3u);
      // The next format uses the same stems. With this folder still there, the new one would get a
      // numbered suffix, and its name would no longer be a plain beginning of the stem.
      fs::remove_all(folder);
    }
  }
}

// A Matroska file whose only frame and length were blanked out opens as a
// video without a frame count and without a single packet: the line says the count is
// unknown instead of showing the container's sentinel.
TEST_F(ProcessingRun, AnUnknownFrameCountIsNeverShownAsANumber) {
  testing::write_matroska_mjpeg(dir / "whole.mkv", {cv::Mat(32, 48, CV_8UC3, cv::Scalar(10, 200, 30))}, {0}, 40);
  std::string bytes = testing::read_file(dir / "whole.mkv");
  // The block becomes a Void element of the same size, the length an element no reader knows.
  bytes[bytes.find(std::string("\xA3\x01\x00\x00\x00\x00\x00", 7), bytes.find("\x1F\x43\xB6\x75"))] = '\xEC';
  bytes[bytes.find("\x44\x89") + 1] = '\x80';
  testing::write_file(dir / "blanked.mkv", bytes);
  settings.video_paths = {(dir / "blanked.mkv").string()};
  auto context = make_context();
  EXPECT_EQ(process_all_videos(context).failed, 1);
  bool said = false;
  for (const auto& line : reporter.log_lines()) {
    // This is the smallest 64-bit integer, the value a reader would see if the container's "no
    // value" marker were printed as a count.
    EXPECT_EQ(line.find("-9223372036854775808"), std::string::npos) << line;
    if (line.rfind("Error: Invalid video metadata", 0) == 0) {
      said = true;
      EXPECT_NE(line.find("frames: unknown"), std::string::npos) << line;
    }
  }
  // Without this flag the test would pass when no metadata line was logged at all, because the
  // checks in the loop would not run.
  EXPECT_TRUE(said) << ::testing::PrintToString(reporter.log_lines());
}

TEST_F(ProcessingRun, StopBeforeTheFirstInput) {
  settings.video_paths = {video("a.avi", {.frames = 2}).string(), video("b.avi", {.frames = 2}).string()};
  // Set before the run begins, so the loop has to look at the flag before it starts an input, not
  // just between two of them. The comparison of the complete key list below shows that not even a
  // header was logged.
  stop = true;
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(reporter.log_keys(), (std::vector<std::string>{"log.process_aborted"}));
  EXPECT_EQ(texts(reporter.of_kind(ReportEvent::Kind::overall_status)),
            (std::vector<std::string>{"Stopped: processed 0/2 file(s)."}));
  // A box event carries its title and its body in one text, joined by a bar.
  EXPECT_EQ(texts(reporter.of_kind(ReportEvent::Kind::box_info)),
            (std::vector<std::string>{"Processing Interrupted|Processing stopped after 0 file(s)."}));
  EXPECT_TRUE(reporter.of_kind(ReportEvent::Kind::completion_dialog).empty());
}

TEST_F(ProcessingRun, StopDuringTheSecondOfThreeInputs) {
  // Sets the stop from inside the run, on the thread that logs, so the moment does not depend on
  // timing. A local class cannot reach the fixture's members, hence the pointer, which has to be
  // set before the run.
  struct StopOnSecondInput : testing::RecordingReporter {
    std::atomic<bool>* stop;
    int headers = 0;
    void log_result(std::string_view message, std::optional<std::string_view> key, const TextArgs& args) override {
      // Recording comes first, so the second header is already in the log when the stop takes
      // effect.
      RecordingReporter::log_result(message, key, args);
      // The order of the conditions matters: headers goes up only when the key is a header, so
      // other log lines do not count. The stop falls at the start of b.avi, whose 40 frames leave
      // extraction plenty still to do.
      if (key && *key == "log.video_processing_header" && ++headers == 2) *stop = true;
    }
  } stopping;
  stopping.stop = &stop;
  settings.video_paths = {video("a.avi", {.frames = 2}).string(), video("b.avi", {.frames = 40}).string(),
                          video("c.avi", {.frames = 2}).string()};
  // make_context would pass the fixture's own reporter, so this context is built by hand with the
  // one that stops the run; the flag is still the fixture's.
  RunContext context(settings, stopping, stop);
  const RunSummary summary = process_all_videos(context);
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_TRUE(stopping.logged("log.frame_extraction_stopped"));
  EXPECT_FALSE(stopping.logged("log.process_result_summary"));
  EXPECT_FALSE(fs::exists(dir / "out" / "c"));
  EXPECT_EQ(texts(stopping.of_kind(ReportEvent::Kind::overall_status)).back(), "Stopped: processed 1/3 file(s).");
  EXPECT_TRUE(stopping.of_kind(ReportEvent::Kind::completion_dialog).empty());
}

TEST_F(ProcessingRun, AnAnimationReplacesTheIntermediateFrames) {
  settings.output_format = OutputFormat::gif;
  settings.video_paths = {video("clip.avi", {.frames = 3}).string()};
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_TRUE(reporter.logged("log.animation_output_complete_size"));
  EXPECT_TRUE(reporter.logged("log.removed_temp_frames"));
  EXPECT_TRUE(fs::exists(dir / "out" / "clip" / "animation.gif"));
  // An animation run writes its intermediate frames as PNG, so the extension to look for is .png
  // and not the .jpg of the other runs.
  EXPECT_FALSE(fs::exists(dir / "out" / "clip" / "frame_000002.png"));
}

// The run's summary describes the animation that was written even when a
// source image disappears while the sequence is being made.
TEST_F(ProcessingRun, ASequenceKeepsItsRecordWhenASourceImageIsDeletedMidRun) {
  fs::create_directories(dir / "seq");
  for (int i = 0; i < 3; ++i) {
    settings.video_paths.push_back((dir / "seq" / ("f" + std::to_string(i) + ".png")).string());
    cv::imwrite(settings.video_paths.back(), testing::index_frame(i, {48, 16}));
  }
  settings.input_mode = InputMode::images;
  settings.output_format = OutputFormat::gif;
  reporter.on_log = [&](std::string_view key) {
    // The hook runs inside the logging call. At this point the sequence's frames have been
    // prepared, so the animation must still have all three; anything that went back to the source
    // images for the summary would miss one.
    if (key == "log.image_sequence_prepared") fs::remove(settings.video_paths[1]);
  };
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  ASSERT_EQ(summary.succeeded, 1);
  ASSERT_TRUE(summary.outcomes[0].metadata);
  const InputMetadata& record = *summary.outcomes[0].metadata;
  ASSERT_TRUE(record.animation_path);
  EXPECT_TRUE(fs::exists(path_from_text(*record.animation_path)));
  EXPECT_EQ(record.animation_frame_count, 3);
}

// Images of a sequence deleted after the list was taken are left out and
// counted: the animation is made from the others, but the input is no plain
// success, and the range names the images really read, not its bounds.
TEST_F(ProcessingRun, ASequenceThatLosesImagesSaysSo) {
  fs::create_directories(dir / "seq");
  std::vector<std::string> images;
  for (int i = 1; i <= 12; ++i) {
    images.push_back((dir / "seq" / ("f" + std::to_string(i) + ".png")).string());
    cv::imwrite(images.back(), testing::index_frame(i, {48, 16}));
  }
  settings.video_paths.assign(images.begin(), images.end());
  settings.input_mode = InputMode::images;
  settings.output_format = OutputFormat::gif;
  // Image n stands at n - 1, so 2.0 is image 3, and the end 12.0 lies after image 12 at 11.0. Ten
  // images are inside.
  settings.input_ranges[_manual_crop_key_for_images(images)] = {2.0, 12.0};  // images 3 to 12
  reporter.on_log = [&](std::string_view key) {
    // The images go when the start of the sequence is announced: after the list was taken, but
    // before they are read. Images 5, 6 and 12 all lie inside the range, so 7 of the 10 are left.
    if (key != "log.image_sequence_start") return;
    for (int gone : {5, 6, 12}) fs::remove(images[gone - 1]);
  };
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.succeeded, 1);
  // An input with a warning is counted among the successes as well; warned is not a third group
  // beside succeeded and failed.
  EXPECT_EQ(summary.warned, 1);
  ASSERT_TRUE(summary.outcomes[0].metadata);
  const InputMetadata& record = *summary.outcomes[0].metadata;
  EXPECT_TRUE(lost_images(record));
  EXPECT_EQ(record.images_skipped, 3);
  EXPECT_EQ(record.frames_read, 7);
  EXPECT_EQ(record.animation_frame_count, 7);
  ASSERT_TRUE(record.range && record.range->first_frame && record.range->last_frame);
  EXPECT_EQ(*record.range->first_frame, 2.0);  // image 3
  EXPECT_EQ(*record.range->last_frame, 10.0);  // image 11: image 12 was never read
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Warning: 3 of 10 image(s) could not be read and were left out; the animation is made from "
                      "the other 7."),
            lines.end());
}

// A stop while the animation is being made ends the input as stopped: the
// intermediate frames were only a step toward the animation and go with it;
// nothing is left in the input's folder.
TEST_F(ProcessingRun, AStopWhileTheAnimationIsMadeRemovesTheIntermediateFrames) {
  settings.output_format = OutputFormat::gif;
  settings.video_paths = {video("clip.avi", {.frames = 5}).string()};
  reporter.on_log = [&](std::string_view key) {
    // When this key is logged the intermediate frames are already written, so the stop meets the
    // animation step and not the extraction.
    if (key == "log.animation_start_auto") stop = true;
  };
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_TRUE(summary.stopped);
  // The stopped input still gets an outcome, marked as stopped, so the summary does not lose it.
  ASSERT_EQ(summary.outcomes.size(), 1u);
  EXPECT_TRUE(summary.outcomes[0].stopped);
  EXPECT_TRUE(reporter.logged("log.removed_frames_on_abort"));
  EXPECT_FALSE(fs::exists(dir / "out" / "clip"));  // emptied, then removed as a folder the run made
}

TEST_F(ProcessingRun, EditingPauseKeepsTheFramesThatAreLeft) {
  settings.output_format = OutputFormat::webp;
  // With this set, the run hands over the folder between writing the intermediate frames and
  // making the animation; the hook below stands in for a user who edits it during that pause.
  settings.pause_after_animation = true;
  settings.video_paths = {video("a.avi", {.frames = 10}).string(), video("b.avi", {.frames = 4}).string()};
  // The "user" deletes frames 3 and 7 of the first input and everything of the second.
  reporter.on_intermediate_edit = [](const fs::path& folder) {
    if (folder.filename() == "a") {
      fs::remove(folder / "frame_000003.png");
      fs::remove(folder / "frame_000007.png");
    } else {
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }
  };
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.failed, 1);
  // Ten frames less the two deleted ones. The gaps in the numbering must neither end the animation
  // early nor count as frames.
  EXPECT_EQ(summary.outcomes[0].metadata->animation_frame_count, 8);
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning: 2 intermediate file(s) missing. Skipping them."),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning: 4 intermediate file(s) missing. Skipping them."),
            lines.end());
  // Exactly one: the first input is missing files too, but has eight left to animate. The second
  // has none, which makes it the failed one.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning: No intermediate files; skipping animation generation."), 1);
}

TEST_F(ProcessingRun, UnloadableFramesLeaveNoAnimationAndKeepTheFrames) {
  settings.output_format = OutputFormat::gif;
  settings.pause_after_animation = true;
  settings.video_paths = {video("clip.avi", {.frames = 3}).string()};
  reporter.on_intermediate_edit = [](const fs::path& folder) {
    // The files keep their names and lose their contents, so a check for missing files finds
    // nothing wrong, and the failure has to come from loading them.
    for (const auto& entry : fs::directory_iterator(folder)) testing::write_file(entry.path(), "not an image");
  };
  auto context = make_context();
  EXPECT_EQ(process_all_videos(context).failed, 1);
  EXPECT_TRUE(reporter.logged("log.animation_frames_load_failed"));
  EXPECT_TRUE(reporter.logged("log.animation_file_missing"));
  EXPECT_TRUE(reporter.logged("log.animation_failed_frames_kept"));
  // When no animation comes out, the intermediate frames are the only result of the input, so they
  // must not be removed as they are after a success.
  EXPECT_TRUE(fs::exists(dir / "out" / "clip" / "frame_000002.png"));
  EXPECT_FALSE(fs::exists(dir / "out" / "clip" / "animation.gif"));
}

TEST_F(ProcessingRun, StaticVideoWithDuplicateRemovalGivesOneStill) {
  settings.remove_duplicates_var = true;
  // The frame function ignores its index and draws the same picture 12 times, so the first frame
  // is kept and the other 11 are removed.
  settings.video_paths = {video("static.avi", {.frames = 12, .frame = [](int) { return testing::index_frame(5); }})
                              .string()};
  auto context = make_context();
  EXPECT_EQ(process_all_videos(context).succeeded, 1);
  EXPECT_TRUE(fs::exists(dir / "out" / "static" / "frame_000000.jpg"));
  EXPECT_FALSE(fs::exists(dir / "out" / "static" / "frame_000001.jpg"));
  const auto lines = reporter.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "✓ Duplicate removal finished: removed 11, kept 1"), lines.end());
}

TEST_F(ProcessingRun, LetterboxBarsAreRemovedUnlessAManualCropIsSet) {
  const auto boxed = [](int i) {
    cv::Mat frame(108, 192, CV_8UC3, cv::Scalar(0, 0, 0));
    // This is a view into frame, not a copy, so the noise and the number written to it land in the
    // full picture. It covers rows 14 to 93 and leaves a black bar of 14 rows above and below.
    cv::Mat picture = frame(cv::Rect(0, 14, 192, 80));
    cv::randu(picture, 40, 220);
    cv::putText(picture, std::to_string(i), {20, 50}, cv::FONT_HERSHEY_SIMPLEX, 1.0, {255, 255, 255}, 2);
    return frame;
  };
  // FFV1 is a lossless codec, so the bars carry no compression noise that could make their edges
  // uncertain.
  const auto path = video("boxed.avi", {.frames = 30, .size = {192, 108}, .fourcc = cv::VideoWriter::fourcc('F', 'F', 'V', '1'), .frame = boxed});
  settings.auto_crop_letterbox = true;
  settings.video_paths = {path.string()};
  auto context = make_context();
  process_all_videos(context);
  EXPECT_TRUE(reporter.logged("log.letterbox_removed"));
  const cv::Mat still = cv::imread((dir / "out" / "boxed" / "frame_000000.jpg").string());
  // The picture is 80 of the 108 rows high. The check leaves a few rows of slack for where
  // detection places the edges, but the width has to stay whole because there are no bars at the
  // sides.
  EXPECT_LT(still.rows, 90);
  EXPECT_EQ(still.cols, 192);

  // A manual crop wins, without any detection.
  testing::RecordingReporter manual_reporter(Language::en);
  // The copy still has automatic cropping switched on, so the missing detection below is due to
  // the manual crop and not to a setting.
  ProcessingSettings manual = settings;
  manual.manual_crop_settings[_manual_crop_key_for_media(path.string())] = CropInfo{0.5, 0.0, 0.0, 0.0};
  RunContext manual_context(manual, manual_reporter, stop);
  process_all_videos(manual_context);
  EXPECT_FALSE(manual_reporter.logged("log.letterbox_detecting"));
  EXPECT_TRUE(manual_reporter.logged("log.manual_crop_applied"));
  // The first run already owns "boxed", so this one writes to "boxed_1". The crop is a fraction of
  // the height: 0.5 of 108 rows leaves 54.
  EXPECT_EQ(cv::imread((dir / "out" / "boxed_1" / "frame_000000.jpg").string()).rows, 54);
}

// A 1:1 crop drawn on a frame of odd size gives square files of the size the
// crop dialog showed, for videos, animations and image sequences alike; each
// edge truncated on its own would keep 52 x 51.
TEST_F(ProcessingRun, ASquareCropOfOddSizedFramesGivesSquareFiles) {
  const cv::Size odd(127, 73);
  const CropRect drawn = fit_ratio_inside_selection(odd, {10.8, 5.2, 61.1, 55.5}, 1.0);
  // Asserted before anything is written: this text is the size the user was shown, and the 50 x 50
  // checked in the files below is taken from it.
  ASSERT_EQ(crop_selection_size_text(odd, drawn, Translator(Language::en)), "Selection: 50 x 50px / Source: 127 x 73px");
  const CropInfo crop = *selection_to_crop_info(odd, drawn);
  const auto frame = [&](int i) { return testing::index_frame(i, odd); };

  const fs::path clip = video("odd.avi", {.frames = 3, .size = odd, .fourcc = cv::VideoWriter::fourcc('F', 'F', 'V', '1'),
                                          .frame = frame});
  testing::GifRecipe gif{odd.width, odd.height, {{0, 0, 0}, {250, 250, 250}}, 0, {}};
  for (int i = 0; i < 3; ++i) {
    testing::GifFrameRecipe f;
    f.width = odd.width;
    f.height = odd.height;
    f.delay_cs = 10;
    // The two colours change every 7 pixels, running on from row to row because 7 does not divide
    // 127. Adding i swaps them from one frame to the next, so neighbouring frames are never alike.
    for (int p = 0; p < odd.area(); ++p) f.pixels.push_back(static_cast<std::uint8_t>((p / 7 + i) % 2));
    gif.frames.push_back(f);
  }
  const auto gif_bytes = testing::write_gif(gif);
  testing::write_file(dir / "odd.gif", std::string(gif_bytes.begin(), gif_bytes.end()));
  settings.video_paths = {clip, dir / "odd.gif"};
  // Crops are stored by input, so the same crop is entered once under each file's key.
  for (const auto& path : settings.video_paths)
    settings.manual_crop_settings[_manual_crop_key_for_media(path_text(path))] = crop;
  settings.output_format = OutputFormat::png;
  auto context = make_context();
  ASSERT_EQ(process_all_videos(context).succeeded, 2);
  // Both inputs have the stem "odd", so the video gets the first folder and the animation the
  // numbered one.
  for (const char* folder : {"odd", "odd_1"})
    EXPECT_EQ(cv::imread((dir / "out" / folder / "frame_000000.png").string()).size(), cv::Size(50, 50)) << folder;

  // The copy keeps the other settings, but its paths and crops are cleared: a sequence looks up
  // its crop under one key made from the complete list of images, not from a single file.
  ProcessingSettings sequence = settings;
  sequence.video_paths.clear();
  fs::create_directories(dir / "seq");
  std::vector<std::string> images;
  for (int i = 0; i < 3; ++i) {
    images.push_back((dir / "seq" / ("f" + std::to_string(i) + ".png")).string());
    cv::imwrite(images.back(), frame(i));
    sequence.video_paths.push_back(images.back());
  }
  sequence.input_mode = InputMode::images;
  sequence.output_format = OutputFormat::gif;
  sequence.manual_crop_settings.clear();
  sequence.manual_crop_settings[_manual_crop_key_for_images(images)] = crop;
  testing::RecordingReporter sequence_reporter(Language::en);
  RunContext sequence_context(sequence, sequence_reporter, stop);
  const RunSummary summary = process_all_videos(sequence_context);
  ASSERT_EQ(summary.succeeded, 1);
  EXPECT_EQ(open_animated_image(path_from_text(*summary.outcomes[0].metadata->animation_path))->canvas_size(),
            cv::Size(50, 50));
}

// A disk that fills up mid-run: the frames written so far stay, but the input
// is reported as failed, not as a success with frames silently missing.
TEST_F(ProcessingRun, FramesLostToAFullDiskFailTheInput) {
  const auto noisy = [](int i) {
    cv::Mat frame(64, 96, CV_8UC3, cv::Scalar(90, 90, 90));
    // Frames 0 and 1 are a flat grey and compress to very little; random pixels hardly compress at
    // all. That puts the file size limit set below between the second and the third frame.
    if (i >= 2) cv::randu(frame, 0, 255);  // large JPEG files from here on
    return frame;
  };
  settings.video_paths = {video("clip.avi", {.frames = 4, .fourcc = cv::VideoWriter::fourcc('F', 'F', 'V', '1'),
                                             .frame = noisy}).string()};
  // The source video and the context are made before the limit is lowered, since the limit would
  // apply to writing the video as well.
  auto context = make_context();
  // By default a write beyond the size limit ends the process with this signal. With the signal
  // ignored the write fails with an error instead, which is what the code under test has to
  // handle.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The soft limit alone is lowered; the hard limit stays, so the old value can be put back after
  // the run. The limit holds for the whole process, which is why it is restored before any check.
  small.rlim_cur = 4000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const RunSummary summary = process_all_videos(context);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_TRUE(reporter.logged("log.image_save_error"));
  EXPECT_TRUE(fs::exists(dir / "out" / "clip" / "frame_000001.jpg"));
  // Frame 2 did not fit, and no truncated file may be left under its name.
  EXPECT_FALSE(fs::exists(dir / "out" / "clip" / "frame_000002.jpg"));
}

// Site optimisation backs the stills up in the temporary folder: when that
// one is full, the failure sends the user there, not to the output folder,
// which had room.
TEST_F(ProcessingRun, AFullTemporaryFolderIsNamedInsteadOfTheOutputFolder) {
  testing::SmallDisk disk(dir / "tmp", 16 * 1024);
  VISTREL_REQUIRE_SMALL_DISK(disk);
  testing::EnvGuard env;
  // On POSIX systems the standard library takes the temporary folder from TMPDIR, so this sends
  // temporary files to the small disk while the output folder stays on the ordinary one.
  env.set("TMPDIR", disk.path().string());
  const auto noise = [](int i) {
    cv::Mat frame(240, 320, CV_8UC3);
    // The generator is seeded from the frame number, so the pictures differ from one another but
    // are the same in every run. Noise keeps the stills large: three of them at 320 x 240 do not
    // fit into 16 KiB.
    cv::RNG(static_cast<std::uint64_t>(i) + 1).fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
  };
  settings.video_paths = {video("clip.avi", {.frames = 3, .size = {320, 240},
                                            .fourcc = cv::VideoWriter::fourcc('F', 'F', 'V', '1'), .frame = noise})
                              .string()};
  settings.fps_mode = FPS_MODE_SITE_OPTIMIZE;
  settings.site_preset_key = "manual";
  // The frames are 320 pixels wide, so a limit of 100 forces the stills to be rewritten, and that
  // is what calls for a backup of them.
  settings.manual_limits = parse_manual_limits({.max_width = "100"});
  auto context = make_context();
  const RunSummary summary = process_all_videos(context);

  EXPECT_EQ(summary.failed, 1);
  EXPECT_TRUE(reporter.logged("log.site_backup_failed"));
  EXPECT_FALSE(reporter.logged("log.input_stopped_write_error"));  // which names the output folder
  // The still has its full width: without a backup the resizing must not have touched it, and the
  // failure must not have removed it.
  EXPECT_EQ(cv::imread((dir / "out" / "clip" / "frame_000002.jpg").string()).cols, 320);
}

}  // namespace
}  // namespace vistrel
