/*
 * Checks which of a site's limits applies to a still or an animation, and how a limit in megabytes
 * becomes bytes.
 */
#include "core/records/site_limits.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(SiteLimits, AnAnimationFitsItsOwnLimitElseThePerFileLimit) {
  struct Case {
    std::optional<double> animation;
    std::optional<double> per_file;
    std::optional<double> cap;
  };
  // Zero counts as no limit, just like an absent value: an animation limit of 0 falls through to
  // the 8 per file, and with both at 0 there is no cap.
  for (const Case& c : {Case{16.0, 8.0, 16.0}, Case{std::nullopt, 8.0, 8.0}, Case{0.0, 8.0, 8.0},
                        Case{0.0, 0.0, std::nullopt}, Case{std::nullopt, std::nullopt, std::nullopt}}) {
    SiteLimits limits;
    limits.animation_size_limit_mb = c.animation;
    limits.max_file_size_mb = c.per_file;
    EXPECT_EQ(limits.animation_size_cap_mb(), c.cap) << c.animation.value_or(-1) << " " << c.per_file.value_or(-1);
  }
}

TEST(SiteLimits, StillsAndAnimationsReadTheirOwnLimits) {
  SiteLimits limits;
  // The four values all differ, so a getter that read the wrong field would be noticed.
  limits.static_frame_limit = 150;
  limits.animation_frame_limit = 500;
  limits.static_size_limit_mb = 30;
  limits.animation_size_limit_mb = 16;
  EXPECT_EQ(limits.frame_limit_for(false), 150);
  EXPECT_EQ(limits.frame_limit_for(true), 500);
  EXPECT_EQ(limits.size_limit_mb_for(false), 30.0);
  EXPECT_EQ(limits.size_limit_mb_for(true), 16.0);
}

TEST(SiteLimits, BytesOfALimitInMegabytesOfBinarySize) {
  // 1.5 x 1024 x 1024 = 1572864. A limit of 0 gives no value, not a limit of zero bytes.
  EXPECT_EQ(limit_bytes(1.5), 1572864);
  EXPECT_EQ(limit_bytes(0.0), std::nullopt);
  EXPECT_EQ(limit_bytes(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vistrel
