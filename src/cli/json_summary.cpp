/*
 * Builds the records that --json prints and turns a record into text. run_summary_json makes one
 * item for each outcome of the run and nests metadata_json in it when the outcome has metadata;
 * the small helpers before them map absent optionals to null and handle ranges. Building and
 * printing are separate steps: json_output_text takes a finished record, the update check's as
 * well as a run's. Keys with nothing to say hold null or an empty list, except `range` and the two
 * kept-clip keys, which are left out altogether, so a reader must test for those.
 */
#include "cli/json_summary.h"

#include <cmath>

#include "core/platform/app_identity.h"
#include "core/platform/paths.h"

namespace vistrel::cli {
namespace {

// An absent value becomes null while its key stays in the record. Both arms are spelled as
// nlohmann::json because a plain number and nullptr have no common type for the conditional.
template <class T>
nlohmann::json optional_json(const std::optional<T>& value) {
  // The optional is tested, not the value in it: a present 0 or false is written as such and does
  // not turn into null.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Frame times to the microsecond: a time scaled from a container's time
// base carries noise in its last digits (2.4000000000000004).
nlohmann::json seconds_json(const std::optional<double>& seconds) {
  // 2.4000000000000004 is scaled to about 2400000, rounded to a whole number of microseconds and
  // divided back to 2.4. An absent time gives null.
  return seconds ? nlohmann::json(std::round(*seconds * 1e6) / 1e6) : nlohmann::json(nullptr);
}

// Present only for an input given a range, so that a run without one
// summarises exactly as before ranges existed.
nlohmann::json range_json(const RangeUsed& range) {
  // The images really read: one left out at either end is not the range's.
  if (range.image_sequence)
    return {{"first_image", std::llround(range.first_frame.value_or(range.start)) + 1},
            {"last_image", range.last_frame ? std::llround(*range.last_frame) + 1 : std::llround(range.end)}};
  // The range's own bounds go out unrounded; only the frame times pass through seconds_json, and
  // they are null when no frame was recorded. The image branch numbers from 1 instead: a
  // last_frame of 9 gives last_image 10, and so does an end of 10 without a last_frame, which is
  // why only the former adds 1.
  return {{"start_seconds", range.start},
          {"end_seconds", range.end},
          {"first_frame_seconds", seconds_json(range.first_frame)},
          {"last_frame_seconds", seconds_json(range.last_frame)}};
}

}  // namespace

// Flattens one input's record into a JSON object. The nested parts (limit sources, animation
// quality, search steps) are built first, because each needs a loop or a test, and are then placed
// in the big initializer as finished values.
nlohmann::json metadata_json(const InputMetadata& r) {
  // Made an array explicitly: a default json value is null, so an input without limit sources
  // would otherwise show null instead of [].
  nlohmann::json sources = nlohmann::json::array();
  for (const auto& source : r.limit_sources) sources.push_back({{"label", source.label}, {"value", source.value}});
  // Stays null unless the record carries an animation quality. Inside that object, colors and
  // quality can each be null on their own.
  nlohmann::json quality = nullptr;
  if (r.animation_quality) {
    quality = {{"colors", optional_json(r.animation_quality->colors)},
               {"quality", optional_json(r.animation_quality->quality)},
               {"scale", r.animation_quality->scale},
               {"frame_count", r.animation_quality->frame_count}};
  }
  // How each step of the size search was judged: saved in full, or
  // measured from exact frame sizes (all of them, or enough to pass the
  // limit; then `size_bytes` is what the file is known to exceed).
  nlohmann::json steps = nlohmann::json::array();
  // Indexed by the number behind step.evidence, so the words must stand in the order of that enum,
  // and a new enumerator needs its word here, or the lookup runs past the array.
  static constexpr const char* EVIDENCE[] = {"saved", "measured", "failed"};
  // The same step.step is filed under "quality" for WebP and under "colors" for other formats, so
  // a reader has to know the output format before looking for the key.
  for (const AnimationStep& step : r.animation_steps)
    steps.push_back({{"frame_count", step.frame_count},
                     {"scale_percent", step.scale_percent},
                     {r.output_format == OutputFormat::webp ? "quality" : "colors", step.step},
                     {"evidence", EVIDENCE[static_cast<int>(step.evidence)]},
                     {"size_bytes", optional_json(step.size_bytes)},
                     {"size_exact", step.size_exact}});
  // The library reads a list of pairs that each start with a string as an object. It also keeps
  // object keys sorted by name, so moving a row here does not change the printed order, while
  // renaming a key changes what scripts find.
  nlohmann::json metadata = {
      {"paths", r.paths},
      {"source_fps", optional_json(r.source_fps)},
      {"total_frames", optional_json(r.total_frames)},
      {"frame_interval", optional_json(r.frame_interval)},
      {"extracted", r.extracted},
      {"estimated", optional_json(r.estimated)},
      {"frame_limit", optional_json(r.frame_limit)},
      {"explicit_frame_limit", optional_json(r.explicit_frame_limit)},
      {"duration", optional_json(r.duration)},
      {"site_optimize_mode", r.site_optimize_mode},
      {"pixiv_mode", r.pixiv_mode},
      {"site_preset_key", optional_json(r.site_preset_key)},
      {"site_preset_label", optional_json(r.site_preset_label)},
      {"size_limit_mb", optional_json(r.size_limit_mb)},
      {"static_size_limit_mb", optional_json(r.static_size_limit_mb)},
      {"animation_size_limit_mb", optional_json(r.animation_size_limit_mb)},
      {"max_file_size_mb", optional_json(r.max_file_size_mb)},
      {"max_width", optional_json(r.max_width)},
      {"max_height", optional_json(r.max_height)},
      {"limit_sources", sources},
      {"binding_limit_labels", r.binding_limit_labels},
      {"is_animation_output", r.is_animation_output},
      {"output_format", std::string(output_format_name(r.output_format))},
      {"reached_limit", r.reached_limit},
      {"inline_duplicate_checked", r.inline_duplicate_checked},
      {"inline_duplicate_removed", r.inline_duplicate_removed},
      {"animation_path", optional_json(r.animation_path)},
      {"animation_aborted", r.animation_aborted},
      {"animation_error", optional_json(r.animation_error)},
      {"animation_fps_override", optional_json(r.animation_fps_override)},
      {"animation_fps", optional_json(r.animation_fps)},
      {"animation_frame_count", optional_json(r.animation_frame_count)},
      {"animation_frame_duration_ms", optional_json(r.animation_frame_duration_ms)},
      {"animation_quality", quality},
      {"animation_steps", steps},
      {"frames_total_size_bytes", optional_json(r.frames_total_size_bytes)},
      {"animation_size_bytes", optional_json(r.animation_size_bytes)},
      {"animation_size_mb", optional_json(r.animation_size_mb)},
  };
  // Only an animation that kept its clip's length says so, and how long it
  // plays; without the setting the summary is what it always was.
  if (r.kept_clip_seconds) {
    metadata["kept_clip_seconds"] = *r.kept_clip_seconds;
    // Once the clip's length was kept this key is present too, but it is null when the record has
    // no duration.
    metadata["animation_duration_seconds"] = optional_json(r.animation_duration_seconds);
  }
  return metadata;
}

// Gives each outcome an item with a fixed set of keys, then overwrites the null ones from the
// metadata if there is any. An outcome without metadata thus still has its status and summary,
// with an empty `files` list.
nlohmann::json run_summary_json(const RunSummary& summary) {
  nlohmann::json inputs = nlohmann::json::array();
  for (const auto& outcome : summary.outcomes) {
    // One outcome can cover several inputs. A single path is written as a plain string, two or
    // more as an array, and none as an empty array.
    nlohmann::json input_texts = nlohmann::json::array();
    for (const auto& input : outcome.inputs) input_texts.push_back(path_text(input));
    // The stopped flag outranks the result's own status. The three nulls further down hold the
    // place of values that are only known from metadata.
    nlohmann::json item = {
        {"input", input_texts.size() == 1 ? input_texts.front() : input_texts},
        {"status", outcome.stopped ? std::string_view("stopped") : process_status_name(outcome.result.status)},
        {"summary", outcome.result.summary},
        {"output_folder",
         outcome.output_folder.empty() ? nlohmann::json(nullptr) : nlohmann::json(path_text(outcome.output_folder))},
        {"files", outcome.metadata ? nlohmann::json(outcome.metadata->paths) : nlohmann::json::array()},
        {"animation", nullptr},
        {"frames_read", nullptr},
        {"images_skipped", nullptr},
        {"metadata", outcome.metadata ? metadata_json(*outcome.metadata) : nlohmann::json(nullptr)},
    };
    if (outcome.metadata) {
      const InputMetadata& r = *outcome.metadata;
      // These counts stand beside the metadata in the item because metadata_json does not include
      // them.
      item["frames_read"] = optional_json(r.frames_read);
      item["images_skipped"] = optional_json(r.images_skipped);
      // Made, but without some of its images: no plain success.
      if (outcome.result.status == PROCESS_RESULT_SUCCESS && lost_images(r)) item["status"] = "warning";
      // Added only for an input with a range, so the key's absence means that no range was
      // recorded.
      if (r.range) item["range"] = range_json(*r.range);
      // Needs both the path and the size: a path without a known size leaves `animation` null
      // here, although the metadata still names the path.
      if (r.animation_path && r.animation_size_bytes)
        item["animation"] = {{"path", *r.animation_path}, {"size_bytes", *r.animation_size_bytes},
                             {"size_mb", optional_json(r.animation_size_mb)}};
    }
    inputs.push_back(std::move(item));
  }
  // The counts are taken from the run as they are, not recounted from the items. A change to what
  // makes an item a "warning" above therefore does not move `warnings`.
  return {{"version", std::string(APP_VERSION)}, {"total", summary.total},       {"succeeded", summary.succeeded},
          {"failed", summary.failed},            {"warnings", summary.warned}, {"stopped", summary.stopped},
          {"inputs", inputs}};
}

std::string json_output_text(const nlohmann::json& record) {
  return record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vistrel::cli
