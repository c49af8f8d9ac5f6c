// The trim dialog: the inputs on the left; on the right a large preview of
// the frame shown, the timeline with the range's two handles, the buttons
// that step frame by frame and play the range in a loop, the start and end
// fields with the buttons that set them at the frame shown and a line that
// says why a typed place was refused or moved, and the buttons that store or
// clear the range of the current input or of all of them. A range edited but
// not applied is kept for its input while the dialog is open (its row says
// so), and closing asks what to do with such ranges. Frames are read by
// TrimFrameLoader on a thread of its own; the range's rules are the core's
// (core/trim/trim_range_editor.h, core/trim/range_for_all.h).
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/crop/manual_crop_assignments.h"
#include "core/text/tr.h"
#include "core/trim/trim_range_editor.h"
#include "gui/inputs/input_list_model.h"
#include "gui/trim/trim_frame_loader.h"
#include "gui/trim/trim_timeline.h"
#include "gui/widgets/fonts.h"

class QTimer;

namespace vistrel::gui {

class PictureCanvas;

struct TrimDialogWidgets {
  QPointer<QListWidget> item_list;
  QPointer<PictureCanvas> canvas;
  QPointer<TrimTimeline> timeline;
  QPointer<QPushButton> previous_button;
  QPointer<QPushButton> play_button;
  QPointer<QPushButton> next_button;
  QPointer<QLabel> position_label;
  QPointer<QLabel> start_caption;
  QPointer<QLineEdit> start_field;
  QPointer<QPushButton> set_start_button;
  QPointer<QLabel> end_caption;
  QPointer<QLineEdit> end_field;
  QPointer<QPushButton> set_end_button;
  QPointer<QLabel> notice_label;  // why a typed place was refused or moved
  QPointer<QLabel> length_label;
  QPointer<QPushButton> apply_button;
  QPointer<QPushButton> apply_all_button;
  QPointer<QPushButton> clear_button;
  QPointer<QPushButton> clear_all_button;
  QPointer<QPushButton> close_button;
};

class TrimDialog : public QDialog {
 public:
  static constexpr int START_WIDTH = 1040;
  static constexpr int START_HEIGHT = 760;
  static constexpr int MIN_WIDTH = 900;
  static constexpr int MIN_HEIGHT = 650;
  // The rate an image sequence plays at in the preview.
  static constexpr double IMAGES_PLAY_FPS = 10.0;

  // `items` are the inputs as they were when the dialog opened; ranges are
  // read from and written to `inputs`. It opens on item `first_index`.
  TrimDialog(std::vector<ManualCropItem> items, InputListModel& inputs, const Translator& translator,
             const FontSet& fonts, QWidget* parent, int first_index = 0);
  ~TrimDialog() override;

  const TrimDialogWidgets& widgets() const { return widgets_; }
  const TrimRangeEditor& editor() const { return editor_; }
  int current_index() const { return current_index_; }
  // Reading an input or a frame.
  bool loading() const { return loader_->busy(); }
  bool playing() const { return playing_; }
  // The frame shown: its place on the axis and its full-size BGRA picture.
  std::optional<double> shown_place() const { return shown_place_; }
  const cv::Mat& shown_picture() const { return image_; }

  // The error box for an input that cannot be read; tests put their own here.
  std::function<void(const QString& title, const QString& body)> show_error;
  // The box that says Apply All Files left some inputs as they were.
  std::function<void(const QString& title, const QString& body)> show_info;
  // What closing does with ranges edited but not applied.
  enum class UnappliedAnswer { apply, discard, cancel };
  std::function<UnappliedAnswer(const QString& title, const QString& body)> ask_unapplied;

  // The keys of the inputs whose range was edited and not applied, the one shown included.
  std::vector<std::string> unapplied_keys() const;

  void on_item_select();
  void step_next();
  void step_previous();
  void toggle_play();
  void set_start_here();
  void set_end_here();
  void apply_to_current();
  void apply_to_all();
  void clear_current();
  void clear_all();
  void on_key(TrimKey key);
  // Closing (Close, the window's button, Escape): asks first when a range
  // was edited and not applied, and stays open on Cancel.
  void reject() override;

 private:
  void build();
  void refresh_dialog_list();
  const ManualCropItem& current_item() const { return items_[static_cast<std::size_t>(current_index_)]; }
  void on_opened(TrimOpened opened);
  void on_frame(TrimShown shown);
  // The fields, captions, timeline and range text after the bounds changed.
  void show_bounds();
  void set_controls_enabled(bool enabled);
  // A bound moved by its handle or field: the frame it keeps is shown.
  void move_bound(TrimBound which, double place);
  void on_field_edited(TrimBound which);
  void show_notice(const QString& text);
  // The bounds differ from those applied (or found on opening).
  bool edited() const;
  // Puts the shown input's unapplied edit aside, or drops it when there is none.
  void keep_unapplied();
  // The bounds as applied now: nothing is left to apply for the shown input.
  void mark_applied();
  void request(TrimStep step, double place = 0);
  void stop_playing();
  // How long the frame at `place` stays on screen while the range plays.
  double frame_seconds(double place) const;
  cv::Size canvas_size() const;
  void draw_shown();

  std::vector<ManualCropItem> items_;
  InputListModel& inputs_;
  const Translator& translator_;
  const FontSet& fonts_;
  TrimDialogWidgets widgets_;
  TrimFrameLoader* loader_ = nullptr;

  int current_index_ = 0;
  TrimRangeEditor editor_;
  // The shown input's bounds as applied, to tell an edit.
  double applied_start_ = 0;
  double applied_end_ = 0;
  // Edits not applied, by input key, while another input is shown.
  struct UnappliedRange {
    double start = 0;
    double end = 0;
    std::optional<InputRange> range;  // what Apply would store
  };
  std::map<std::string, UnappliedRange> unapplied_;
  bool focus_timeline_ = true;  // the first input opened gives the keys to the timeline
  std::optional<double> shown_place_;
  cv::Mat image_;
  bool playing_ = false;
  QTimer* play_timer_ = nullptr;
  QElapsedTimer play_clock_;  // since the frame now shown was asked for
  QTimer* redraw_timer_ = nullptr;
};

}  // namespace vistrel::gui
