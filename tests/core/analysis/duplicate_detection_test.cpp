/*
 * Exercises duplicate detection from single keys up to files on disk. A frame is reduced to a key
 * and registered in a DuplicateContext: at threshold 0 the key is a digest that must be equal,
 * above that a 64-bit perceptual hash compared by Hamming distance through a BK-tree. Registering
 * returns true for a duplicate and counts it in removed, while a kept key becomes a reference for
 * those after it, so the order of calls inside a test decides the expected results.
 */
#include "core/analysis/duplicate_detection.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

cv::Mat noise(int w, int h, int type, unsigned seed) {
  cv::Mat m(h, w, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

// Returns a hash exactly bits away from h, for up to 64 bits: 7 and 64 share no factor, so the
// positions 0, 7, 14 and so on do not repeat and no flip undoes an earlier one.
PerceptualHash flip(PerceptualHash h, int bits) {
  for (int i = 0; i < bits; ++i) h ^= PerceptualHash{1} << (i * 7 % 64);
  return h;
}

TEST(ExactKey, DigestOfShapeTypeAndBytes) {
  const cv::Mat frame = noise(3, 2, CV_8UC3, 1);
  // The shape is rows, columns, channels, while noise takes the width first. The 6 pixels of 3
  // bytes then add 18 bytes after the text.
  std::string message = "(2, 3, 3)|uint8";
  message.append(reinterpret_cast<const char*>(frame.data), frame.total() * frame.elemSize());
  ExactKey expected{};
  crypto_generichash(expected.data(), expected.size(), reinterpret_cast<const unsigned char*>(message.data()),
                     message.size(), nullptr, 0);
  EXPECT_EQ(_hash_exact_frame_array(frame), expected);

  // A view that is not stored contiguously hashes like its copy.
  const cv::Mat big = noise(10, 10, CV_8UC3, 2);
  // Each row of the view is 12 bytes inside a 30-byte row of big, so hashing 60 bytes in one run
  // would take in pixels outside the rectangle.
  const cv::Mat view = big(cv::Rect(2, 3, 4, 5));
  ASSERT_FALSE(view.isContinuous());
  EXPECT_EQ(_hash_exact_frame_array(view), _hash_exact_frame_array(view.clone()));
}

// Every kept frame stays in the context, so each variant has to differ from all those kept before
// it, not just from the first.
TEST(ExactMode, SameBytesInAnotherShapeOrTypeAreNotDuplicates) {
  const cv::Mat bgr = noise(4, 6, CV_8UC3, 3);
  DuplicateContext context = _create_duplicate_context(0);
  EXPECT_FALSE(_register_duplicate_frame_bgr(bgr, context));
  EXPECT_TRUE(_register_duplicate_frame_bgr(bgr.clone(), context));
  EXPECT_FALSE(_register_duplicate_frame_bgr(bgr.reshape(3, 4), context));      // 6 x 4, same bytes
  EXPECT_FALSE(_register_duplicate_frame_bgr(bgr.reshape(4, 6), context));      // BGRA reading of the bytes
  EXPECT_FALSE(_register_duplicate_frame_bgr(bgr.reshape(1, 6), context));      // one channel
  cv::Mat as16(6, 6, CV_16UC1, bgr.data);                                       // same 72 bytes as uint16
  EXPECT_FALSE(_register_duplicate_frame_bgr(as16, context));
  cv::Mat changed = bgr.clone();
  // This is the lowest bit of the last of the 72 bytes, so a digest that missed the end of the
  // data would report a duplicate.
  changed.at<cv::Vec3b>(5, 3)[2] ^= 1;
  EXPECT_FALSE(_register_duplicate_frame_bgr(changed, context));
  EXPECT_EQ(context.removed, 1);
  EXPECT_TRUE(context.phash_tree.empty());
}

TEST(PerceptualMode, ThresholdIsInclusive) {
  const PerceptualHash a = 0x0123456789abcdefULL;
  DuplicateContext context = _create_duplicate_context(5);
  EXPECT_FALSE(_register_duplicate_key(context, a));
  EXPECT_TRUE(_register_duplicate_key(context, a));
  EXPECT_TRUE(_register_duplicate_key(context, flip(a, 5)));
  // This is only 1 bit from flip(a, 5), but that one was removed and is no reference; the distance
  // that counts is the 6 to a.
  EXPECT_FALSE(_register_duplicate_key(context, flip(a, 6)));
  EXPECT_EQ(context.removed, 2);
  EXPECT_THROW(_register_duplicate_key(context, ExactKey{}), std::invalid_argument);
  DuplicateContext exact = _create_duplicate_context(0);
  EXPECT_THROW(_register_duplicate_key(exact, a), std::invalid_argument);
}

TEST(PerceptualMode, ComparesWithEveryKeptFrameButNeverWithRemovedOnes) {
  const PerceptualHash a = 0;
  // A, B, A': A' is within 5 of A only, and is still found.
  {
    DuplicateContext c = _create_duplicate_context(5);
    EXPECT_FALSE(_register_duplicate_key(c, a));
    EXPECT_FALSE(_register_duplicate_key(c, ~a));
    EXPECT_TRUE(_register_duplicate_key(c, flip(a, 4)));
  }
  // A, A', A'': A' is within 5 of A and removed; A'' is within 5 of A' but 8
  // from A, and is kept because A' never became a reference.
  {
    const PerceptualHash a1 = a | 0x0F;   // 4 bits from A
    const PerceptualHash a2 = a1 | 0xF0;  // 4 bits from A', 8 from A
    DuplicateContext c = _create_duplicate_context(5);
    EXPECT_FALSE(_register_duplicate_key(c, a));
    EXPECT_TRUE(_register_duplicate_key(c, a1));
    EXPECT_FALSE(_register_duplicate_key(c, a2));
    EXPECT_EQ(c.removed, 1);
    EXPECT_EQ(c.phash_tree.nodes.size(), 2u);
  }
}

TEST(PerceptualMode, ThresholdEdges) {
  // Negative thresholds mean exact mode; 64 or more makes everything after the first a duplicate.
  EXPECT_EQ(_create_duplicate_context(-3).threshold, 0);
  ProcessingSettings settings;
  settings.similarity_threshold = -1;
  EXPECT_EQ(_get_duplicate_threshold(settings), 0);
  settings.similarity_threshold = 64;
  DuplicateContext c = _create_duplicate_context(settings);
  EXPECT_FALSE(_register_duplicate_key(c, PerceptualHash{0}));
  // The complement differs in all 64 bits, the largest distance there is, and the inclusive
  // threshold still accepts it.
  EXPECT_TRUE(_register_duplicate_key(c, ~PerceptualHash{0}));
}

// An edge carries the distance between parent and child, so by the triangle inequality a search at
// distance d from a node needs only the edges d - threshold to d + threshold. The linear scan
// takes no such shortcut and shows whether pruning loses a match.
TEST(BkTree, AgreesWithALinearScan) {
  std::mt19937_64 rng(99);
  // Clustered hashes make many close pairs, so pruning is exercised at every distance.
  std::vector<PerceptualHash> centres(8);
  for (auto& c : centres) c = rng();
  // Flips 0 to 11 random positions of a random centre. A position may come up twice and cancel,
  // and equal hashes can be stored more than once.
  auto near = [&] {
    PerceptualHash h = centres[rng() % centres.size()];
    for (int i = 0, n = static_cast<int>(rng() % 12); i < n; ++i) h ^= PerceptualHash{1} << (rng() % 64);
    return h;
  };
  BkTree tree;
  std::vector<PerceptualHash> stored;
  for (int i = 0; i < 400; ++i) {
    const PerceptualHash h = near();
    _bk_tree_add(tree, h);
    stored.push_back(h);
  }
  for (int q = 0; q < 2000; ++q) {
    // Two of three keys come from the clusters; every third is uniform and usually far from all
    // stored hashes, which covers the negative answer.
    const PerceptualHash key = q % 3 ? near() : rng();
    const int threshold = static_cast<int>(rng() % 10);
    bool expected = false;
    for (PerceptualHash h : stored) expected = expected || hamming_distance(h, key) <= threshold;
    ASSERT_EQ(_bk_tree_contains_within(tree, key, threshold), expected) << q;
  }
  // Every child sits at its edge distance from its parent.
  for (const auto& node : tree.nodes)
    for (const auto& [k, child] : node.children) EXPECT_EQ(hamming_distance(node.hash, tree.nodes[child].hash), k);
  // Without a root nothing can match, even at threshold 64, which would accept any stored hash.
  EXPECT_FALSE(_bk_tree_contains_within(BkTree{}, 0, 64));
}

TEST(PerceptualMode, FramesAndLibraryImages) {
  DuplicateContext c = _create_duplicate_context(5);
  const cv::Mat white(40, 40, CV_8UC3, cv::Scalar::all(255));
  EXPECT_FALSE(_register_duplicate_frame_bgr(white, c));
  // Fully transparent frames hash like white ones, both ways of registering.
  EXPECT_TRUE(_register_duplicate_frame_bgr(cv::Mat(30, 50, CV_8UC4, cv::Scalar(9, 9, 9, 0)), c));
  // The colour (9, 9, 9) is nearly black, so this matches white only if the alpha of 0 is applied
  // before hashing.
  EXPECT_TRUE(_register_duplicate_image(cv::Mat(30, 50, CV_8UC4, cv::Scalar(9, 9, 9, 0)), c));
  const cv::Mat picture = noise(64, 48, CV_8UC3, 5);
  EXPECT_FALSE(_register_duplicate_frame_bgr(picture, c));
  EXPECT_FALSE(_register_duplicate_image(noise(64, 48, CV_8UC1, 6), c));
  EXPECT_THROW(_register_duplicate_frame_bgr(cv::Mat(), c), std::exception);
  EXPECT_EQ(c.removed, 2);
}

struct Summary {
  bool inline_duplicate_checked = true;
  int inline_duplicate_removed = -1;
};

TEST(DuplicateContext, InlineSummary) {
  Summary s;
  EXPECT_FALSE(_attach_inline_duplicate_summary(s, nullptr).inline_duplicate_checked);
  EXPECT_EQ(s.inline_duplicate_removed, 0);
  DuplicateContext c = _create_duplicate_context(0);
  c.removed = 4;
  _attach_inline_duplicate_summary(s, &c);
  EXPECT_TRUE(s.inline_duplicate_checked);
  EXPECT_EQ(s.inline_duplicate_removed, 4);
}

TEST(RemoveDuplicateImages, DeletesDuplicatesKeepsUnreadableFilesAndReports) {
  testing::TempDir dir;
  const cv::Mat a = noise(32, 24, CV_8UC3, 7);
  const cv::Mat b = noise(32, 24, CV_8UC3, 8);
  cv::imwrite((dir / "f0.png").string(), a);
  cv::imwrite((dir / "f1.png").string(), a);
  testing::write_file(dir / "f2.png", "not an image");
  cv::imwrite((dir / "f3.png").string(), b);
  cv::imwrite((dir / "f4.png").string(), a, {cv::IMWRITE_PNG_COMPRESSION, 9});  // other bytes, same pixels
  std::vector<std::filesystem::path> paths;
  // Order matters: the first file of a group of equals survives, so f0 stays while f1 and f4 go.
  for (const char* n : {"f0.png", "f1.png", "f2.png", "f3.png", "f4.png"}) paths.push_back(dir / n);

  testing::RecordingReporter reporter;
  // The return value is the number of paths left, not of files removed, and paths itself is
  // shortened to match.
  EXPECT_EQ(remove_duplicate_images(paths, 0, reporter), 3u);
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{dir / "f0.png", dir / "f2.png", dir / "f3.png"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "f1.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "f4.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "f2.png"));
  ASSERT_EQ(reporter.log_keys(), std::vector<std::string>{"log.duplicate_check_error"});
  EXPECT_EQ(reporter.log_lines()[0].rfind("Warning: Duplicate check error f2.png - ", 0), 0u);

  std::vector<std::pair<std::optional<double>, std::optional<double>>> progress;
  for (const auto& e : reporter.events())
    if (e.kind == testing::ReportEvent::Kind::progress) progress.emplace_back(e.value, e.maximum);
  // The first event announces the maximum of 5 files, and later ones carry a value alone. Files 2
  // to 4 get no event of their own.
  const std::vector<std::pair<std::optional<double>, std::optional<double>>> expected{
      {0.0, 5.0}, {1.0, std::nullopt}, {5.0, std::nullopt}, {5.0, std::nullopt}};
  EXPECT_EQ(progress, expected);

  std::vector<std::filesystem::path> none;
  testing::RecordingReporter quiet;
  EXPECT_EQ(remove_duplicate_images(none, 5, quiet), 0u);
  EXPECT_TRUE(quiet.events().empty());
}

TEST(RemoveDuplicateImages, PerceptualModeReadsFilesInTheirOwnLayout) {
  testing::TempDir dir;
  cv::Mat picture = noise(8, 6, CV_8UC3, 11);
  // Enlarging 8 x 6 noise gives smooth blobs, whose perceptual hash barely changes under JPEG
  // loss; noise at full size would lose far more detail.
  cv::resize(picture, picture, cv::Size(160, 120), 0, 0, cv::INTER_CUBIC);
  cv::imwrite((dir / "a.png").string(), picture);
  cv::imwrite((dir / "b.jpg").string(), picture, {cv::IMWRITE_JPEG_QUALITY, 90});  // near copy
  cv::Mat bgra;
  cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
  cv::imwrite((dir / "c.png").string(), bgra);
  std::vector<std::filesystem::path> paths{dir / "a.png", dir / "b.jpg", dir / "c.png"};
  testing::RecordingReporter reporter;
  EXPECT_EQ(remove_duplicate_images(paths, 5, reporter), 1u);
  EXPECT_TRUE(reporter.log_keys().empty());
}

}  // namespace
}  // namespace vistrel
