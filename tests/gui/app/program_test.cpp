// The vistrel program in a process of its own, ended the way a desktop
// session or `kill` ends it.
#include <signal.h>

#include <QProcess>
#include <QTest>
#include <filesystem>

#include "gui/gui_test_registry.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using vistrel::testing::read_file;
using vistrel::testing::TempDir;
using vistrel::testing::write_file;

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  // Started with a file it cannot take, the program opens an information
  // box; SIGTERM then closes the box and the window, saves the settings and
  // ends the process.
  void sigtermEndsTheProgramWhileAMessageBoxIsOpen() {
    const char* arguments[] = {"notes.txt", "/dev/zero"};
    for (const char* argument : arguments) {
      TempDir dir;
      // Its own copy of the program, so that settings.ini is written beside it.
      const fs::path program = dir / "vistrel";
      std::error_code ec;
      fs::create_hard_link(VISTREL_GUI_PATH, program, ec);
      if (ec) fs::copy_file(VISTREL_GUI_PATH, program);
      write_file(dir / "settings.ini", "[General]\nlanguage = en\n");
      write_file(dir / "notes.txt", "not a video");

      QProcess process;
      process.setWorkingDirectory(QString::fromStdString(dir.path().string()));
      process.start(QString::fromStdString(program.string()), {argument});
      QVERIFY2(process.waitForStarted(), argument);
      // The box opens once the event loop runs, which takes a moment after
      // the window is built; a signal sent before it would test less, not fail.
      QTest::qWait(2000);
      ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
      const bool ended = process.waitForFinished(5000);
      if (!ended) {
        process.kill();
        process.waitForFinished();
      }
      QVERIFY2(ended, argument);
      QCOMPARE(process.exitStatus(), QProcess::NormalExit);
      QVERIFY2(read_file(dir / "settings.ini").find("[Processing]") != std::string::npos, argument);
    }
  }
};

VISTREL_GUI_TEST(ProgramTest)
#include "program_test.moc"
