/*
 * Settles one input's crop and logs the choice; `detect` is called only when there is no manual
 * crop and the option is on.
 */
#include "core/pipeline/crop_choice.h"

#include "core/crop/manual_crop.h"
#include "core/dispatch/reporter.h"

namespace vistrel {
namespace {

// Four zeros when nothing was found.
CropInfo detect_and_report_letterbox(Reporter& reporter, const std::function<CropInfo()>& detect) {
  reporter.log_message("log.letterbox_detecting", "黒帯を検出中...");
  const CropInfo crop = detect();
  if (_has_crop_info(crop)) {
    reporter.log_message("log.letterbox_removed",
                         "黒帯を削除します（上:{top:.1%}, 下:{bottom:.1%}, 左:{left:.1%}, 右:{right:.1%}）",
                         {{"top", crop.top}, {"bottom", crop.bottom}, {"left", crop.left}, {"right", crop.right}});
  } else {
    reporter.log_message("log.letterbox_not_found", "黒帯は検出されませんでした");
  }
  return crop;
}

}  // namespace

AppliedCrop choose_crop(Reporter& reporter, const CropChoice& choice, const std::function<CropInfo()>& detect) {
  if (choice.manual) {
    _log_manual_crop_applied(reporter, *choice.manual);
    return {*choice.manual, CropRounding::as_drawn};
  }
  // Returned even when detection found nothing, so `otherwise` is not consulted once the option is
  // on. The bare CropInfo converts to an AppliedCrop with the default each_edge rounding.
  if (choice.detect_letterbox) return detect_and_report_letterbox(reporter, detect);
  return choice.otherwise;
}

}  // namespace vistrel
