/*
 * Opens a video, an animation and an image sequence through TrimPreviewReader and checks which
 * frame comes back for a place on its axis. Each source is written to a temporary folder with
 * frames that can be told apart by their pixels, so the tests compare decoded pictures and not
 * just reported positions. The reader keeps a current place: frame_at moves it and next_frame
 * continues from there, so the order of the calls matters.
 */
#include "core/trim/trim_preview.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "support/animation_files.h"
#include "support/synthetic_video.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::frame_index;
namespace fs = std::filesystem;

const Translator EN(Language::en);

// The key stays empty because these tests look up nothing by it; the reader gets its file from the
// path list.
ManualCropItem media(const fs::path& path) { return {InputMode::media, "", path.filename().string(), {path.string()}}; }

// The dialog's frame at a place is the first frame a range starting there
// keeps; stepping goes frame by frame, also across a keyframe.
TEST(TrimPreview, VideoFramesByTimeAndStep) {
  testing::TempDir dir;
  const auto path = dir / "clip.mp4";
  testing::write_video(path, {.frames = 90, .fps = 30.0, .fourcc = cv::VideoWriter::fourcc('a', 'v', 'c', '1')});
  TrimPreviewReader reader(media(path), EN);
  EXPECT_FALSE(reader.axis().images);
  EXPECT_DOUBLE_EQ(reader.axis().length, 3.0);
  EXPECT_EQ(reader.axis().fps, 30.0);
  // A constant rate needs no list of frame starts: fps and length describe the axis.
  EXPECT_TRUE(reader.axis().positions.empty());
  // A place between two frames gives the later one: 1.01 s lies after frame 30 (1.0 s), so frame
  // 31 (1.033 s) is shown. Past the last start the last frame stays, as for 10.0.
  const std::pair<double, int> places[] = {{0.0, 0}, {1.0, 30}, {1.01, 31}, {2.95, 89}, {10.0, 89}};
  for (const auto& [place, index] : places) {
    const TrimFrame frame = reader.frame_at(place);
    EXPECT_EQ(frame_index(frame.picture), index) << place;
    EXPECT_NEAR(frame.position, index / 30.0, 1e-6) << place;
    EXPECT_EQ(frame.picture.type(), CV_8UC4);
  }
  // Puts the reader on frame 30, so that the five steps below must give 31 to 35.
  TrimFrame frame = reader.frame_at(1.0);
  for (int index = 31; index <= 35; ++index) {
    const auto next = reader.next_frame();
    ASSERT_TRUE(next);
    EXPECT_EQ(frame_index(next->picture), index);
  }
  EXPECT_EQ(frame_index(reader.frame_before(1.0).picture), 29);
  // There is nothing before the first frame, so the first one is returned again.
  EXPECT_EQ(frame_index(reader.frame_before(0.0).picture), 0);
  reader.frame_at(2.95);
  EXPECT_FALSE(reader.next_frame());
}

// Frames start at 0, 100, 600 and 700 ms (the third delay missing: 100 ms).
TEST(TrimPreview, AnimationFramesByTheirOwnTimes) {
  testing::TempDir dir;
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 4; ++i) frames.emplace_back(8, 8, CV_8UC4, cv::Scalar(40.0 * i, 40.0 * i, 40.0 * i, 255));
  const auto bytes = testing::write_animated_webp(frames, {100, 500, 100, 250});
  testing::write_file(dir / "a.webp", std::string(bytes.begin(), bytes.end()));
  TrimPreviewReader reader(media(dir / "a.webp"), EN);
  EXPECT_EQ(reader.axis().positions, (std::vector<double>{0.0, 0.1, 0.6, 0.7}));
  // The last frame starts at 0.7 s and lasts 250 ms, which gives 0.95.
  EXPECT_DOUBLE_EQ(reader.axis().length, 0.95);
  // Undoes the fill of 40 * i, turning a pixel back into its frame number.
  const auto grey = [](const TrimFrame& f) { return static_cast<int>(f.picture.at<cv::Vec4b>(0, 0)[0]) / 40; };
  EXPECT_EQ(grey(reader.frame_at(0.2)), 2);
  EXPECT_EQ(reader.frame_at(0.6).position, 0.6);
  EXPECT_EQ(grey(*reader.next_frame()), 3);
  EXPECT_FALSE(reader.next_frame());
  EXPECT_EQ(grey(reader.frame_before(0.6)), 1);
  EXPECT_EQ(grey(reader.frame_at(5.0)), 3);
}

TEST(TrimPreview, ImagesAndWhatCannotBeRead) {
  testing::TempDir dir;
  ManualCropItem sequence{InputMode::images, "", "image files (3)", {}};
  for (int i = 1; i <= 3; ++i) {
    // File f1.png carries index 1 but stands at place 0, so place 1.0 below shows index 2.
    sequence.paths.push_back((dir / ("f" + std::to_string(i) + ".png")).string());
    cv::imwrite(sequence.paths.back(), testing::index_frame(i));
  }
  TrimPreviewReader reader(sequence, EN);
  EXPECT_TRUE(reader.axis().images);
  EXPECT_EQ(reader.axis().length, 3.0);
  EXPECT_EQ(frame_index(reader.frame_at(1.0).picture), 2);
  EXPECT_EQ(frame_index(reader.next_frame()->picture), 3);
  EXPECT_EQ(frame_index(reader.frame_before(1.0).picture), 1);

  testing::write_file(dir / "junk.mp4", "not a video");
  try {
    TrimPreviewReader junk(media(dir / "junk.mp4"), EN);
    ADD_FAILURE() << "a file that is no video opened";
  } catch (const CropPreviewError& error) {
    // rfind with position 0 matches at the very beginning or not at all, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(std::string(error.what()).rfind("Error: Could not open video file - ", 0), 0u) << error.what();
  }
  EXPECT_THROW(TrimPreviewReader(media(dir / "missing.mp4"), EN), CropPreviewError);
}

}  // namespace
}  // namespace vistrel
