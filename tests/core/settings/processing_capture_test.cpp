/*
 * Puts raw option texts and numbers into OptionSettings, runs resolve_processing_settings and
 * checks the typed values that come out. Numbers outside their range move to the nearest limit,
 * while text that is no whole number gets a default. Most checks change one field of a shared
 * OptionSettings and resolve it again, so fields set earlier stay in force.
 */
#include "core/settings/processing_capture.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(ProcessingCapture, QualitiesAreClampedAndFallBack) {
  OptionSettings o;
  // "30" rises to the floor of 50 and "101" drops to 100; "abc" and "95.5" are no integers, so
  // both give 95.
  const std::pair<const char*, int> jpeg[] = {{"30", 50}, {"abc", 95}, {" 80 ", 80}, {"101", 100}, {"95.5", 95}};
  for (auto [text, quality] : jpeg) {
    o.jpg_quality_value = text;
    EXPECT_EQ(resolve_processing_settings(o, Language::en).jpg_quality, quality) << text;
  }
  o.png_compression_value = "12";
  EXPECT_EQ(resolve_processing_settings(o, Language::en).png_compression, 9);

  // nullopt means that no colour count is fixed. Unreadable text such as "12.5" ends there too,
  // whereas "1" and "300" are numbers and are clamped to 2 and 256.
  const std::pair<const char*, std::optional<int>> colors[] = {
      {" 128 ", 128}, {"1", 2}, {"300", 256}, {"AUTO", std::nullopt}, {"Auto", std::nullopt},
      {"自動", std::nullopt}, {"", std::nullopt}, {"12.5", std::nullopt}};
  for (auto [text, expected] : colors) {
    o.gif_color_choice = text;
    EXPECT_EQ(resolve_processing_settings(o, Language::en).gif_colors, expected) << text;
  }
  o.webp_quality_choice = "40";
  EXPECT_EQ(resolve_processing_settings(o, Language::ja).webp_quality, 50);
  o.webp_quality_choice = "100";
  EXPECT_EQ(resolve_processing_settings(o, Language::ja).webp_quality, 100);

  for (auto [stored, used] : {std::pair{-5, 0}, {0, 0}, {128, 128}, {254, 254}, {255, 254}, {1000, 254}}) {
    // The highest threshold passed on is 254, so a stored 255 is lowered by one.
    o.gif_alpha_threshold = stored;
    EXPECT_EQ(resolve_processing_settings(o, Language::en).gif_alpha_threshold, used) << stored;
  }
}

TEST(ProcessingCapture, CustomFrameRatesOnlyWhenChosen) {
  OptionSettings o;
  o.gif_fps_mode = "custom";
  o.gif_fps_value = 120;
  // The mode must match "custom" exactly: with a capital C the 12 is ignored and WebP gets no
  // override, although the format name "GIF" is accepted in capitals.
  o.webp_fps_mode = "Custom";
  o.webp_fps_value = 12;
  o.output_format = "GIF";
  const ProcessingSettings s = resolve_processing_settings(o, Language::en);
  EXPECT_EQ(s.output_format, OutputFormat::gif);
  // The typed 120 is capped at 50.
  EXPECT_EQ(s.animation_fps_override(OutputFormat::gif), 50);
  EXPECT_EQ(s.animation_fps_override(OutputFormat::webp), std::nullopt);
  EXPECT_EQ(s.animation_fps_override(OutputFormat::jpg), std::nullopt);
}

TEST(ProcessingCapture, ModesAndFormatsBecomeEnums) {
  OptionSettings o;
  o.fps_mode = -2;
  o.interval_unit = "time";
  o.output_format = "webp";
  const ProcessingSettings s = resolve_processing_settings(o, Language::en);
  EXPECT_EQ(s.fps_mode, FPS_MODE_FINAL_FRAME);
  EXPECT_EQ(s.interval_unit, IntervalUnit::time);
  EXPECT_EQ(s.output_format, OutputFormat::webp);
  o.fps_mode = 7;  // not a method: the ordinary one
  // An unknown format falls back to jpg.
  o.output_format = "bmp";
  EXPECT_EQ(resolve_processing_settings(o, Language::en).fps_mode, FPS_MODE_NORMAL);
  EXPECT_EQ(resolve_processing_settings(o, Language::en).output_format, OutputFormat::jpg);
}

}  // namespace
}  // namespace vistrel
