#include "core/pipeline/crop_choice.h"

#include "core/dispatch/reporter.h"

namespace vistrel {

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

}  // namespace vistrel
