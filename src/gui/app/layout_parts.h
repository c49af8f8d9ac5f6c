// The builders of the window's sections, called by setup_ui in visual order
// (creation order is also the keyboard order).
#pragma once

#include <QGroupBox>
#include <QString>
#include <string_view>

namespace vistrel::gui {

class VideoFrameExtractor;

// A titled group with the 10 px inner margin every section uses.
QGroupBox* section_group(QWidget* parent, const QString& title);

// Shortcut for the translated text of a key.
QString text_of(const VideoFrameExtractor& app, std::string_view key, std::string_view japanese);

QGroupBox* build_file_group(VideoFrameExtractor& app, QWidget* parent);
QGroupBox* build_output_group(VideoFrameExtractor& app, QWidget* parent);
QGroupBox* build_settings_group(VideoFrameExtractor& app, QWidget* parent);
QGroupBox* build_options_group(VideoFrameExtractor& app, QWidget* parent);
QGroupBox* build_output_result_group(VideoFrameExtractor& app, QWidget* parent);

}  // namespace vistrel::gui
