// The window started with files on its command line (`vistrel FILE...`, "Open
// with" in a file manager): they reach the input list and the log as a drop
// of the same files would.
#include <QDir>
#include <QTest>
#include <optional>

#include "gui/app/launch_files.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;
using Paths = std::vector<std::string>;

class LaunchFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void argumentsAreAddedAsADropWouldBe() {
    struct Case {
      const char* name;
      std::vector<std::string> arguments;  // relative to the temporary folder, which is the current folder
      Paths expected_list;                 // the same
      std::optional<InputMode> expected_mode;
      QString expected_log;
    };
    const std::vector<Case> cases = {
        {"two videos and an image are refused together", {"a.mp4", "b.mkv", "still.png"}, {}, std::nullopt,
         "Cannot mix video/animation files and image files. Clear the list first.\n"},
        {"videos in the given order; missing and other files left out",
         {"b.mkv", "notes.txt", "gone.mov", "a.mp4"}, {"b.mkv", "a.mp4"}, InputMode::media,
         "Skipped 1 missing path(s) from drag and drop.\nAdded 2 video file(s)\nAdded 2 file(s) from drag and drop.\n"},
        {"a folder of images becomes one sequence in natural order", {"frames"}, {"frames/f2.png", "frames/f10.png"},
         InputMode::images,
         "Added 2 image file(s)\nImage sequence input supports GIF or WebP output only; switched to GIF.\n"
         "Added 2 file(s) from drag and drop.\n"},
        {"only unsupported files", {"notes.txt"}, {}, std::nullopt,
         "Only video, animation, or image files are allowed.\n"},
        {"no files: nothing happens", {}, {}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
      AppUnderTest t;
      for (const char* name : {"a.mp4", "b.mkv", "still.png", "notes.txt", "frames/f10.png", "frames/f2.png"})
        t.file(name);
      const QString previous = QDir::currentPath();
      QDir::setCurrent(QString::fromStdString(t.path("")));
      QStringList arguments{"vistrel"};
      for (const std::string& argument : c.arguments) arguments << QString::fromStdString(argument);
      // An information box answers files of no supported kind, as for a drop.
      if (c.expected_log.startsWith("Only")) testing::on_next_modal([](QWidget* box) { box->close(); });
      open_launch_files(t->app(), arguments);
      QDir::setCurrent(previous);

      Paths expected;
      for (const std::string& name : c.expected_list) expected.push_back(t.path(name));
      QVERIFY2(t->input_list().video_paths() == expected, c.name);
      QVERIFY2(t->input_list().input_mode() == c.expected_mode, c.name);
      QCOMPARE(t.log(), c.expected_log);
      QCOMPARE(t.files().video_listbox->count(), static_cast<int>(expected.size()));
    }
  }

  void relativePathsBecomeAbsolute() {
    const Paths paths = launch_file_paths({"vistrel", "/videos/a.mp4", "clips/../b.mkv", ""});
    QCOMPARE(paths.size(), std::size_t{2});
    QCOMPARE(paths[0], std::string("/videos/a.mp4"));
    QCOMPARE(paths[1], (std::filesystem::current_path() / "b.mkv").string());
  }
};

VISTREL_GUI_TEST(LaunchFilesTest)
#include "launch_files_test.moc"
