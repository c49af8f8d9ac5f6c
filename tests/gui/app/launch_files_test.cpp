// The window started with files on its command line (`vistrel FILE...`, "Open
// with" in a file manager): they reach the input list as a drop of the same
// files would; the log says where they came from.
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
  // The log says in one line what the command line added, in the words of
  // the drop hint, and names every path it skipped or could not mix ({dir}
  // stands for the temporary folder).
  void argumentsAreAddedAsADropWouldBeAndAnnouncedAsTheCommandLines() {
    struct Case {
      const char* name;
      std::string language;
      std::vector<std::string> arguments;  // relative to the temporary folder, which is the current folder
      Paths expected_list;                 // the same
      std::optional<InputMode> expected_mode;
      QString expected_log;
    };
    const std::vector<Case> cases = {
        {"videos and images are refused together, each named", "en", {"a.mp4", "frames", "b.mkv", "still.png"}, {},
         std::nullopt,
         "Nothing was added: videos/animations and images cannot share the list (videos/animations: {dir}/a.mp4, "
         "{dir}/b.mkv; images: {dir}/frames, {dir}/still.png).\n"},
        {"videos in the given order; missing and other files left out and named", "en",
         {"b.mkv", "notes.txt", "gone.mov", "a.mp4", "empty"}, {"b.mkv", "a.mp4"}, InputMode::media,
         "Warning: Skipped, it does not exist: {dir}/gone.mov\n"
         "Warning: Skipped, not a supported video, animation, or image: {dir}/notes.txt\n"
         "Warning: Skipped, not a supported video, animation, or image: {dir}/empty\n"
         "Added 2 video/animation file(s) from the command line.\n"},
        {"an animated GIF counts as an animation", "en", {"anim.gif"}, {"anim.gif"}, InputMode::media,
         "Added 1 video/animation file(s) from the command line.\n"},
        {"the same in Japanese", "ja", {"b.mkv", "notes.txt", "gone.mov", "a.mp4"}, {"b.mkv", "a.mp4"},
         InputMode::media,
         QString::fromUtf8("警告: 存在しないためスキップしました: {dir}/gone.mov\n"
                           "警告: 対応している動画・アニメーション・画像ではないためスキップしました: {dir}/notes.txt\n"
                           "コマンドラインから2個の動画・アニメーションファイルを追加しました\n")},
        {"a folder of images becomes one sequence in natural order", "en", {"frames"},
         {"frames/f2.png", "frames/f10.png"}, InputMode::images,
         "Image sequence input supports GIF or WebP output only; switched to GIF.\n"
         "Added 2 image file(s) from the command line.\n"},
        {"only unsupported files", "en", {"notes.txt"}, {}, std::nullopt,
         "Warning: Skipped, not a supported video, animation, or image: {dir}/notes.txt\n"
         "Only video, animation, or image files are allowed.\n"},
        {"only a missing file", "en", {"gone.mov"}, {}, std::nullopt,
         "Warning: Skipped, it does not exist: {dir}/gone.mov\nNo valid files were given on the command line.\n"},
        {"no files: nothing happens", "en", {}, {}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
      AppUnderTest t("", c.language);
      for (const char* name : {"a.mp4", "b.mkv", "anim.gif", "still.png", "notes.txt", "frames/f10.png", "frames/f2.png"})
        t.file(name);
      std::filesystem::create_directories(t.path("empty"));
      const QString previous = QDir::currentPath();
      QDir::setCurrent(QString::fromStdString(t.path("")));
      QStringList arguments{"vistrel"};
      for (const std::string& argument : c.arguments) arguments << QString::fromStdString(argument);
      // An information box answers files of no supported kind, as for a drop.
      if (c.expected_log.contains("Only")) testing::on_next_modal([](QWidget* box) { box->close(); });
      open_launch_files(t->app(), arguments);
      QDir::setCurrent(previous);

      Paths expected;
      for (const std::string& name : c.expected_list) expected.push_back(t.path(name));
      QVERIFY2(t->input_list().video_paths() == expected, c.name);
      QVERIFY2(t->input_list().input_mode() == c.expected_mode, c.name);
      QString expected_log = c.expected_log;
      expected_log.replace("{dir}/", QString::fromStdString(t.path("")));
      QCOMPARE(t.log(), expected_log);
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
