// A main window over the fake engine with a movie to open: message boxes and file dialogs answered by the test
// and recorded, and a helper that opens and parses a movie the way the engine reports it.
#pragma once

#include <QFileInfo>
#include <QStringList>

#include "gui/core/file_dialog.h"
#include "gui/core/message_box.h"
#include "gui/core/shell_opener.h"
#include "gui/features/open_parse.h"
#include "tests/gui/support/main_form_fixture.h"
#include "tests/gui/support/qt_print.h"
#include "tests/gui/support/swf_fixture.h"
#include "tests/gui/support/wait.h"

class MovieFormTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    SetMessageBoxHandler([this](MessageKind kind, const QString& text) {
      const char* mark = kind == MessageKind::Question ? "? " : kind == MessageKind::Information ? "i " : "! ";
      messages.push_back(mark + text);
      return answer;
    });
    SetFileDialogHandler([this](FileDialogKind, const QString& filter) {
      dialogs.push_back(filter);
      return dialogAnswer;
    });
    SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url.toLocalFile());
      return true;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    SetFileDialogHandler({});
    SetUrlOpener({});
    MainFormTest::TearDown();
  }

  // A movie file in the browser's folder that the fake engine recognises; its header says `frames` frames.
  QString AddMovie(const QString& name, int frames = 10) {
    const QString path = m_files.Path() + name;
    FixtureMovie movie;
    movie.frames = frames;
    WriteWholeFile(path, BuildMovie(movie));
    m_engine.movies.insert(path);
    m_engine.header.frameCount = frames;
    return path;
  }

  // Opens `path` and lets the engine end its parse with 100 and the ready flag; false when the parse did not end.
  bool OpenParsed(const QString& path) {
    m_engine.fileName = QFileInfo(path).fileName();
    m_engine.ready = false;
    Form().OpenParse->OpenAndParseFile(path);
    if (!Form().OpenParse->Parsing()) return false;
    m_engine.ready = true;
    m_engine.PostParse(100);
    return WaitUntil([&] { return !Form().OpenParse->Parsing(); }, 5000);
  }

  QStringList messages;  // "! text" for a warning, "i text" for an information, "? text" for a question
  bool answer = false;   // the answer to questions
  QStringList dialogs;   // the filters of the open dialogs shown
  QString dialogAnswer;  // the file chosen in them (empty: cancelled)
  QStringList opened;    // what was opened with the desktop's programs
};
