// A main window over the real engine: the engine registered in a scratch registry and reached through COM, the
// window's settings in a scratch program folder, its message boxes recorded, the fake player in its preview.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <memory>

#include "gui/core/globals.h"
#include "gui/core/message_box.h"
#include "gui/core/multi_langs.h"
#include "gui/engine/flash_main.h"
#include "gui/features/open_parse.h"
#include "gui/forms/frm_main.h"
#include "tests/gui/fakes/fake_player.h"
#include "tests/gui/support/qt_print.h"
#include "tests/gui/support/scratch_dir.h"
#include "tests/gui/support/wait.h"
#include "tests/platform/com/test_support.h"

// What `swfprobe ARGUMENTS` prints; empty when it failed.
inline QString Probe(const QStringList& arguments) {
  QProcess probe;
  probe.start(QStringLiteral(SWFPROBE), arguments);
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput());
}

class EngineFormTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0);
    LanguageTable().ResetToEnglish();
    StartupOptions startup;
    startup.appDir = m_app.Path();
    startup.configHome = m_home.Path();
    ASSERT_TRUE(InitializeApplicationSettings(startup, nullptr));
    SetMessageBoxHandler([this](MessageKind, const QString& text) {
      messages.push_back(text);
      return false;
    });
    m_engine = std::make_unique<TFlashMain>();
    MainFormOptions options;
    options.startFolder = m_app.Path();
    options.makePlayer = [](QWidget* parent) { return new CFakePlayer(parent); };
    m_form = std::make_unique<TMainForm>(*m_engine, options);
  }
  void TearDown() override {
    if (m_form) m_form->close();
    m_form.reset();
    m_engine.reset();
    SetMessageBoxHandler({});
  }

  // Opens `movie` in the window and waits until its parse and its thumbnail export have ended.
  void OpenParsed(const QString& movie) {
    ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    m_form->OpenParse->OpenAndParseFile(movie);
    ASSERT_TRUE(m_form->OpenParse->Parsing()) << messages.join("; ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !m_form->OpenParse->Parsing(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return !m_form->State.ThumbnailExportRunning; }, 60000));
    ASSERT_EQ(m_form->State.CurrentFile, movie) << messages.join("; ").toStdString();
  }

  comrt_test::ScratchRegistry m_registry;
  CScratchDir m_app;
  CScratchDir m_home;
  QStringList messages;
  std::unique_ptr<TFlashMain> m_engine;
  std::unique_ptr<TMainForm> m_form;
};
