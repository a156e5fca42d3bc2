// A main window over the real engine: the engine registered in a scratch registry and reached through COM, the
// settings in scratch folders, the message boxes recorded, and a corpus movie opened and parsed in it.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include "gui/core/globals.h"
#include "gui/core/message_box.h"
#include "gui/core/multi_langs.h"
#include "gui/engine/flash_main.h"
#include "gui/features/open_parse.h"
#include "gui/forms/frm_main.h"
#include "tests/gui/fakes/fake_player.h"
#include "tests/gui/support/scratch_dir.h"
#include "tests/gui/support/wait.h"
#include "tests/platform/com/test_support.h"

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
  }
  void TearDown() override {
    m_form.reset();
    m_engine.reset();
    SetMessageBoxHandler({});
  }

  // The window with `movie` opened, its parse and its thumbnail export ended; null (after a failure) when they
  // did not end.
  TMainForm* OpenParsed(const QString& movie) {
    m_engine = std::make_unique<TFlashMain>();
    MainFormOptions options;
    options.startFolder = m_app.Path();
    options.makePlayer = [](QWidget* parent) { return new CFakePlayer(parent); };
    m_form = std::make_unique<TMainForm>(*m_engine, options);
    TMainForm& form = *m_form;
    form.OpenParse->OpenAndParseFile(movie);
    if (!form.OpenParse->Parsing()) {
      ADD_FAILURE() << "the parse did not start: " << messages.join("; ").toStdString();
      return nullptr;
    }
    if (!WaitUntil([&] { return !form.OpenParse->Parsing() && !form.State.ThumbnailExportRunning; }, 60000)) {
      ADD_FAILURE() << "the parse did not end";
      return nullptr;
    }
    return &form;
  }

  comrt_test::ScratchRegistry m_registry;  // first made, last gone
  CScratchDir m_app;
  CScratchDir m_home;
  std::unique_ptr<TFlashMain> m_engine;
  std::unique_ptr<TMainForm> m_form;
  QStringList messages;
};
