/*
 * Holds the fixed limits, formats and texts of each posting site and looks them up by key. The
 * table is built on first use and stays unchanged until the program ends, so the span and pointers
 * handed out remain valid and callers need not copy.
 */
#include "core/sites/site_presets.h"

namespace vistrel {
namespace {

// The manual preset's limits come from the user's entries; the table leaves them empty.
const std::vector<SitePreset>& table() {
  // Values are positional and follow SitePreset's fields: frame limits (still, animation), size
  // limits in MB (still, animation, single file), then width and height. Neighbours often share a
  // type, so a value in the wrong place still compiles. For x_twitter that reads 350 animation
  // frames, 15 MB per animation and 1280 by 1080.
  static const std::vector<SitePreset> presets = {
      {"pixiv_ugoira", "Pixiv（うごイラ）", "Pixiv (Ugoira)", true, {"jpg", "png"}, {"gif", "webp"}, "jpg",
       PIXIV_STATIC_FRAME_LIMIT, PIXIV_ANIMATION_FRAME_LIMIT, PIXIV_STATIC_SIZE_LIMIT_MB,
       PIXIV_ANIMATION_SIZE_LIMIT_MB, 8, std::nullopt, std::nullopt,
       "静止画: 150枚/30MB/1枚8MB、アニメ: 500フレーム/16MB",
       "Still: 150 frames / 30 MB / 8 MB each, Animation: 500 frames / 16 MB"},
      {"x_twitter", "X (Twitter)", "X (Twitter)", false, {}, {"gif"}, "gif", std::nullopt, 350, std::nullopt, 15,
       std::nullopt, 1280, 1080, "GIF: 15MB/350フレーム/1280×1080以下", "GIF: 15 MB / 350 frames / up to 1280x1080"},
      {"note", "note", "note", false, {}, {"gif"}, "gif", std::nullopt, std::nullopt, std::nullopt, 9, 9, 640,
       std::nullopt, "GIF: 実用推奨9MB/横幅640px以下", "GIF: practical target 9 MB / width up to 640 px"},
      {"mastodon", "Mastodon", "Mastodon", false, {}, {"gif"}, "gif", std::nullopt, std::nullopt, std::nullopt, 16,
       std::nullopt, std::nullopt, std::nullopt, "GIF(GIFV): 16MB", "GIF (GIFV): 16 MB"},
      {"threads", "Threads", "Threads", false, {}, {"gif"}, "gif", std::nullopt, std::nullopt, std::nullopt, 8, 8,
       1080, 1920, "GIF: 8MB/1080×1920推奨", "GIF: 8 MB / recommended 1080x1920"},
      {"zenn", "Zenn", "Zenn", false, {}, {"gif"}, "gif", std::nullopt, std::nullopt, std::nullopt, 3, 3,
       std::nullopt, std::nullopt, "画像: 3MB", "Image: 3 MB"},
      {"qiita", "Qiita", "Qiita", false, {}, {"gif"}, "gif", std::nullopt, std::nullopt, std::nullopt, 10, 10,
       std::nullopt, std::nullopt, "1ファイル10MB", "10 MB per file"},
      {"tumblr", "Tumblr", "Tumblr", false, {}, {"gif"}, "gif", std::nullopt, std::nullopt, std::nullopt, 10,
       std::nullopt, std::nullopt, std::nullopt, "GIF: 10MB以下推奨", "GIF: recommended under 10 MB"},
      {"manual", "マニュアル設定", "Manual Settings", true, {"jpg", "png"}, {"gif", "webp"}, "gif", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "フレーム数・サイズ・最大寸法を手動指定", "Manually set frame, size, and dimension limits"},
  };
  return presets;
}

}  // namespace

std::span<const SitePreset> site_presets() { return table(); }

// The match is exact, without trimming or case folding, and an unknown key gives null. The row for
// DEFAULT_SITE_PRESET_KEY must stay in the table, because _get_site_preset_definition dereferences
// its lookup unchecked.
const SitePreset* find_site_preset(std::string_view key) {
  for (const auto& preset : table())
    if (preset.key == key) return &preset;
  return nullptr;
}

}  // namespace vistrel
