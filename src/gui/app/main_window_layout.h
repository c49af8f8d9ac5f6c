// The main window's widgets: two columns (settings left, log and output right)
// in a 15 px main frame sharing extra width 5 : 3.
#pragma once

#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "core/text/tr.h"
#include "gui/app/fonts.h"
#include "gui/app/ui_reporter.h"

namespace vistrel::gui {

struct MainWindowWidgets {
  ReportingWidgets reporting;
  QPointer<QWidget> main_frame;
  QPointer<QVBoxLayout> left_column;   // option groups go above the action row
  QPointer<QVBoxLayout> right_column;
  QPointer<QGroupBox> log_group;
};

// Builds the window's widgets in their start states.
MainWindowWidgets setup_ui(QMainWindow* root, const FontSet& fonts, const Translator& translator);

QString qt_text(std::string_view text);

}  // namespace vistrel::gui
