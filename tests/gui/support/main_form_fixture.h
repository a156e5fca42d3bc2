// A main window over the fake engine and fake player, with its settings in a scratch program folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "gui/core/file_dialog.h"
#include "gui/core/globals.h"
#include "gui/core/multi_langs.h"
#include "gui/forms/frm_main.h"
#include "tests/gui/fakes/fake_engine.h"
#include "tests/gui/fakes/fake_player.h"
#include "tests/gui/support/scratch_dir.h"

class MainFormTest : public testing::Test {
 protected:
  void SetUp() override {
    LanguageTable().ResetToEnglish();
    StartupOptions options;
    options.appDir = m_app.Path();
    options.configHome = m_home.Path();
    ASSERT_TRUE(InitializeApplicationSettings(options, nullptr));
    // No test waits on a real dialog: the file dialogs are cancelled unless a test answers them.
    SetFileDialogHandler([](FileDialogKind, const QString&) { return QString(); });
    SetSaveDialogHandler([](const QString&, const QString&, const QString&) { return SaveFileChoice{}; });
  }
  void TearDown() override {
    m_form.reset();
    SetFileDialogHandler({});
    SetSaveDialogHandler({});
    LanguageTable().ResetToEnglish();
  }

  // The window, made once; `capabilities` are the fake player's.
  TMainForm& Form(PlayerCapabilities capabilities = {}) {
    if (!m_form) {
      MainFormOptions options;
      options.startFolder = m_files.Path();
      options.makePlayer = [this, capabilities](QWidget* parent) {
        m_player = new CFakePlayer(parent, capabilities);
        return m_player;
      };
      m_form = std::make_unique<TMainForm>(m_engine, options);
    }
    return *m_form;
  }
  TPreSwfForm& Preview() { return *Form().PreSwfForm; }

  CScratchDir m_app;
  CScratchDir m_home;
  CScratchDir m_files;  // the folder the file browser starts in
  CFakeEngine m_engine;
  CFakePlayer* m_player = nullptr;
  std::unique_ptr<TMainForm> m_form;
};
