/*
 * Checks the perceptual hash against stored reference values and pins which inputs it takes. For
 * each row of a table the first test loads the named picture, prepares it in the way the row's
 * kind asks for and compares the hash as hex text. The second covers gray input, refused layouts
 * and the distance between two hashes.
 */
#include "core/analysis/phash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/analysis/duplicate_detection.h"
#include "core/imaging/alpha.h"
#include "core/imaging/image_file.h"

namespace vistrel {
namespace {

const std::string DATA = std::string(VISTREL_TEST_DATA_DIR) + "/phash/";

// Zero padding gives sixteen digits for every value, so text compares like the 64 bits themselves;
// the 17th byte holds the terminator.
std::string hex(PerceptualHash h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The reference hashes were computed with the usual Python stack (see
// tests/data/phash/make_reference.py); ours must agree on every bit, or
// duplicate thresholds would mean something else than users expect.
TEST(PerceptualHash, BitIdenticalToTheReference) {
  std::ifstream table(DATA + "reference.tsv");
  ASSERT_TRUE(table) << "missing reference.tsv";
  std::string line;
  int checked = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string file, kind, expected;
    fields >> file >> kind >> expected;
    SCOPED_TRACE(file + " as " + kind);
    const cv::Mat image = read_image_file(DATA + file);
    const cv::Mat picture =
        kind == "frame" ? _flatten_cv_alpha_to_bgr(image) : image_for_perceptual_hash(image);
    EXPECT_EQ(hex(compute_phash(picture)), expected);
    ++checked;
  }
  // A table cut short or left empty would otherwise pass with few or no comparisons.
  EXPECT_GT(checked, 20);
}

TEST(PerceptualHash, GrayInputIsItsOwnLumaAndOtherLayoutsAreRefused) {
  const cv::Mat gray = read_image_file(DATA + "gray_123x77.png");
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{gray, gray, gray}, bgr);
  EXPECT_EQ(compute_phash(gray), compute_phash(bgr));
  EXPECT_THROW(compute_phash(cv::Mat(4, 4, CV_8UC4)), std::invalid_argument);
  EXPECT_THROW(compute_phash(cv::Mat()), std::invalid_argument);
  EXPECT_EQ(hamming_distance(0, ~PerceptualHash{0}), 64);
  // 1011 and 0001 differ in 1010, which has two bits set.
  EXPECT_EQ(hamming_distance(0b1011, 0b0001), 2);
}

}  // namespace
}  // namespace vistrel
