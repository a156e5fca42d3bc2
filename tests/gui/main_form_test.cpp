// The main window: its texts, the step buttons from step to step, the language menu, the file browser and its
// engine questions, docking of the preview window, and closing.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

#include <sys/stat.h>

#include "gui/controls/color_edit.h"
#include "gui/controls/ribbon_bar.h"
#include "gui/controls/shell_browser.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/guarded.h"
#include "gui/core/ini_file.h"
#include "gui/core/message_box.h"
#include "tests/gui/support/scratch_dir.h"
#include "gui/core/shell_opener.h"
#include "gui/core/globals.h"
#include "tests/gui/support/main_form_fixture.h"
#include "tests/gui/support/qt_print.h"
#include "tests/gui/support/wait.h"

namespace {

// Tries each control type the form uses, in turn, and the first cast that matches gives the text.
// An unknown type gives a marker that matches no key name, so the comparison fails.
QString CaptionOf(QObject* control) {
  if (auto* button = qobject_cast<TVyrCustomButton*>(control)) return button->Caption();
  if (auto* tool = qobject_cast<QToolButton*>(control)) return tool->text();
  if (auto* group = qobject_cast<TRibbonGroup*>(control)) return group->Caption();
  if (auto* edit = qobject_cast<TRibbonEdit*>(control)) return edit->Caption();
  if (auto* box = qobject_cast<QGroupBox*>(control)) return box->title();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* action = qobject_cast<QAction*>(control)) return action->text();
  return "<no caption>";
}

// Every text of the table set to its key's name, so a control shows which key it took.
void NameEveryText() {
  // Key numbers run from 0 to kKeyCount - 1, and kKeys is indexed in the same order, which is why
  // the cast between index and key is valid here.
  for (int i = 0; i < lang::kKeyCount; ++i) {
    LanguageTable().SetText(static_cast<lang::Key>(i), lang::kKeys[static_cast<size_t>(i)].name);
  }
}

TEST_F(MainFormTest, ApplyLanguagePutsEachKeyIntoItsControl) {
  TMainForm& form = Form();
  NameEveryText();
  form.ApplyLanguage();
  // Pairs of object name and expected key. One key may feed several controls: the Back key goes to
  // both btnBack2 and btnBackTo, and ConvertFile goes to three places.
  const std::pair<const char*, const char*> kCases[] = {
      {"btnPreview", "IDS_MAINFORM_MENU_Button_Preview"},
      {"btnParse", "IDS_MAINFORM_MENU_Button_Parse"},
      {"btnConvertFile", "IDS_MAINFORM_MENU_Button_ConvertFile"},
      {"btnUserManual", "IDS_MAINFORM_MENU_Button_HelpContent"},
      {"btnBack2", "IDS_MAINFORM_MENU_Button_Back"},
      {"btnBackTo", "IDS_MAINFORM_MENU_Button_Back"},
      {"btnSave2", "IDS_MAINFORM_MENU_Button_Save"},
      {"btnExportResTo", "IDS_MAINFORM_MENU_Group_Export"},
      {"ExportFlaBar", "IDS_MAINFORM_MENU_Group_ExportFLA"},
      {"edtFLAFile", "IDS_MAINFORM_MENU_Edit_FLAFile"},
      {"btnExportingFla", "IDS_MAINFORM_MENU_Button_Export"},
      {"btnBrowseFLA", "IDS_MAINFORM_MENU_Button_BrowseDir"},
      {"btnBrowseSwf", "IDS_IMGREPLACEFORM_Button_Browse"},
      {"btnConvert", "IDS_MAINFORM_MENU_Button_ConvertFile"},
      {"ConvertBar", "IDS_MAINFORM_MENU_Group_ConvertFiles"},
      {"edtFlashFile", "IDS_MAINFORM_MENU_Edit_FlashFile"},
      {"btnOpenFLADir", "IDS_EXPORTFORM_CheckBox_Title"},
      {"btnHelpContent", "IDS_MAINFORM_MENU_Button_HelpContent"},
      {"subItemLangs", "IDS_MAINFORM_MENU_SubItems_Languages"},
      {"UserManualBar", "IDS_MAINFORM_MENU_Group_UserManual"},
      {"btnHomePage", "IDS_MAINFORM_MENU_Button_OnlineRes"},
      {"btnAbout", "IDS_MAINFORM_MENU_Button_About"},
      {"SupportBar", "IDS_MAINFORM_MENU_Group_Support"},
      {"mItemViewList", "IDS_DockPanel_PopupMenu_ViewList"},
      {"mItemReport", "IDS_DockPanel_PopupMenu_ViewReport"},
      {"grbResources", "IDS_DockPanel_Resources_Title"},
      {"StatusPanel", "IDS_StatusBar_Status_Ready"},
      {"btnUpLevel", "IDS_DockPanel_Button_UpLevel_Hint"},
      {"btnViewStyle", "IDS_DockPanel_Button_ViewStyle_Hint"},
      {"btnRefresh", "IDS_DockPanel_Button_Refresh_Hint"},
  };
  // The lookup is by objectName, so renaming a control breaks this test, and the ASSERT ends the
  // test at the first control not found.
  for (const auto& [name, key] : kCases) {
    QObject* control = form.findChild<QObject*>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(CaptionOf(control), key) << name;
  }
  // The browse button also carries its key as a tooltip. Ribbon tab captions are read through
  // TabCaption rather than through CaptionOf.
  EXPECT_EQ(form.btnBrowseSwf->toolTip(), "IDS_IMGREPLACEFORM_Button_Browse");
  EXPECT_EQ(form.Ribbon->TabCaption(form.TabHelp), "IDS_MAINFORM_MENU_Help");
  EXPECT_EQ(form.Ribbon->TabCaption(form.TabConvert), "IDS_MAINFORM_MENU_Button_ConvertFile");
  EXPECT_EQ(form.Ribbon->TabCaption(form.TabExport), "IDS_MAINFORM_MENU_Group_Export");
}

TEST_F(MainFormTest, CreationState) {
  TMainForm& form = Form();
  EXPECT_EQ(form.size(), QSize(448, 611));
  EXPECT_EQ(form.windowTitle(), "Orvanta");
  EXPECT_FALSE(form.isVisible()) << "shown only after the splash";
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  EXPECT_FALSE(form.Ribbon->GroupsVisible());
  EXPECT_TRUE(form.Ribbon->IsTabVisible(form.TabHelp));
  EXPECT_FALSE(form.Ribbon->IsTabVisible(form.TabConvert));
  EXPECT_FALSE(form.Ribbon->IsTabVisible(form.TabExport));
  EXPECT_TRUE(form.grbResources->isHidden());
  EXPECT_TRUE(form.ProgressBar->isHidden());
  EXPECT_EQ(form.StatusText(), "Ready");
  EXPECT_TRUE(form.State.OpenResFolderAfterExport);
  EXPECT_TRUE(form.State.OpenFlaFolderAfterExport);
  EXPECT_FALSE(m_player->menu) << "the player's context menu is off";
  EXPECT_TRUE(form.ShellFileList->ReportStyle());
  EXPECT_TRUE(form.mItemReport->isChecked());
  EXPECT_FALSE(form.mItemViewList->isChecked());
  EXPECT_EQ(form.ShellFileList->RootPath(), QDir::cleanPath(m_files.Path()));
  // The message lists every engine call made, so a failure shows which call happened during
  // construction.
  EXPECT_TRUE(m_engine.calls.isEmpty()) << "creating the window asks the engine nothing: " << m_engine.calls.join(", ").toStdString();
}

// A step button as the step table gives it: "-" hidden, else "action:caption", with "!" when disabled.
QString ButtonState(TMainForm& form, TVyrButton* button) {
  // Gives, for example, "ActBackTo1:Back" for a shown, enabled button bound to ActBackTo1.
  if (button->isHidden()) return "-";
  QAction* action = form.BoundAction(button);
  return (action ? action->objectName() : "none") + ":" + button->Caption() + (button->isEnabled() ? "" : "!");
}

// The four step buttons in a fixed order; every expected list in the step table follows this
// order.
QStringList StepButtons(TMainForm& form) {
  QStringList states;
  for (TVyrButton* button : {form.btnUserManual, form.btnPreview, form.btnParse, form.btnConvertFile}) {
    states.push_back(ButtonState(form, button));
  }
  return states;
}

TEST_F(MainFormTest, StepButtonsFollowTheSteps) {
  using Step = TMainForm::Step;
  // The browser state is both the start state and the state every way back to the browser must
  // restore. The resource state is the one ActNext enters.
  const QStringList browser = {"ActHelpContent:Help Content", "ActPreview:Preview", "ActOpen:Analyse",
                               "ActConvertPanel:Convert File"};
  const QStringList resource = {"ActBackTo2:Back", "ActEditSwf:Edit Swf", "ActExportRes:Export Resources",
                                "ActExportFLAPanel:Export Data"};
  // Each case runs its steps on a newly built window and compares the four button states.
  struct Case {
    const char* name;
    std::function<void(TMainForm&)> steps;
    QStringList expected;
  };
  // Each back action belongs to one step and returns to the state that step was entered from.
  // ActBackTo4 leaves Fla for the resource state, while ActBackTo6 and ActBackTo5 both leave
  // Convert for the browser. The other-road case shows buttons first, so going back must hide and
  // rebind them whatever their visibility was.
  const Case kCases[] = {
      {"start", [](TMainForm&) {}, browser},
      {"preview", [](TMainForm& f) { f.EnterStep(Step::Preview); },
       {"ActHelpContent:Help Content", "-", "ActBackTo1:Back", "ActOpen:Analyse"}},
      {"preview, back", [](TMainForm& f) { f.EnterStep(Step::Preview); f.ActBackTo1->trigger(); }, browser},
      {"convert", [](TMainForm& f) { f.EnterStep(Step::Convert); }, {"-", "-", "-", "ActBackTo6:Back"}},
      {"convert, back", [](TMainForm& f) { f.EnterStep(Step::Convert); f.ActBackTo6->trigger(); }, browser},
      {"convert, back by the other road",
       [](TMainForm& f) { f.EnterStep(Step::Convert); f.btnUserManual->show(); f.btnParse->show(); f.ActBackTo5->trigger(); },
       browser},
      {"resource", [](TMainForm& f) { f.ActNext->trigger(); }, resource},
      {"resource, back", [](TMainForm& f) { f.ActNext->trigger(); f.ActBackTo2->trigger(); }, browser},
      {"FLA", [](TMainForm& f) { f.ActNext->trigger(); f.EnterStep(Step::Fla); }, {"-", "-", "-", "ActBackTo4:Back"}},
      {"FLA, back", [](TMainForm& f) { f.ActNext->trigger(); f.EnterStep(Step::Fla); f.ActBackTo4->trigger(); },
       resource},
      {"edit", [](TMainForm& f) { f.ActNext->trigger(); f.EnterStep(Step::Edit); },
       {"ActHelpContent:Help Content", "ActBackTo3:Back", "ActEditImage:Images", "ActEditText:Dynamic Texts"}},
      {"edit, back", [](TMainForm& f) { f.ActNext->trigger(); f.EnterStep(Step::Edit); f.ActBackTo3->trigger(); },
       resource},
      {"image edit", [](TMainForm& f) { f.ActNext->trigger(); f.EnterStep(Step::Edit); f.EnterStep(Step::ImageEdit); },
       {"ActHelpContent:Help Content", "ActBackTo7:Back", "ActReplace:OK", "ActSave:Save"}},
  };
  for (const Case& c : kCases) {
    // Dropping the window before calling Form() means no case starts in the step the previous case
    // left.
    m_form.reset();
    TMainForm& fresh = Form();
    c.steps(fresh);
    EXPECT_EQ(StepButtons(fresh), c.expected) << c.name;
  }
}

TEST_F(MainFormTest, ABoundButtonRunsItsActionAndFollowsItsEnabledState) {
  TMainForm& form = Form();
  int opened = 0;
  // Counting triggers shows that clicking the button runs the action bound to it.
  QObject::connect(form.ActOpen, &QAction::triggered, [&] { ++opened; });
  form.ActOpen->setEnabled(true);
  EXPECT_TRUE(form.btnParse->isEnabled()) << "enabling the command enables the button carrying it";
  form.btnParse->Click();
  EXPECT_EQ(opened, 1);
  form.EnterStep(TMainForm::Step::Preview);  // btnParse now carries Back, btnConvertFile carries Analyse
  form.ActOpen->setEnabled(false);
  EXPECT_TRUE(form.btnParse->isEnabled()) << "a command the button no longer carries leaves it alone";
  EXPECT_FALSE(form.btnConvertFile->isEnabled());
}

// ActNext swaps the browser for the resource group. Going back must also hide panels shown inside
// the step, like pnlEditImages, which is shown by hand here.
TEST_F(MainFormTest, ResourceStepShowsTheResourcesInPlaceOfTheBrowser) {
  TMainForm& form = Form();
  form.ActNext->trigger();
  EXPECT_TRUE(form.ShellFileList->isHidden());
  EXPECT_TRUE(form.ShellTreeView->isHidden());
  EXPECT_TRUE(form.pnlAddressBar->isHidden());
  EXPECT_FALSE(form.grbResources->isHidden());
  form.pnlEditImages->show();
  form.ActBackTo2->trigger();
  EXPECT_FALSE(form.ShellFileList->isHidden());
  EXPECT_FALSE(form.pnlAddressBar->isHidden());
  EXPECT_TRUE(form.grbResources->isHidden());
  EXPECT_TRUE(form.pnlEditImages->isHidden());
  // Page 2 is set directly so that ActBack2 is seen bringing the page control back to page 0.
  form.PageControl->setCurrentIndex(2);
  form.ActBack2->trigger();
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
}

TEST_F(MainFormTest, LanguageMenu) {
  // The file sets only two keys, so after the switch every other key must keep its English text.
  CIniFile german(globals::LangDir + "Deutsch.lng");
  german.WriteString(lang::kSection, "IDS_MAINFORM_MENU_Button_Preview", "Vorschau");
  german.WriteString(lang::kSection, "IDS_MAINFORM_MENU_Button_Back", "Zurück");
  ASSERT_TRUE(german.Save());
  ASSERT_TRUE(WriteWholeFile(globals::LangDir + "Old.v2.lng", "[Language]\n"));
  ASSERT_TRUE(QDir().mkpath(globals::LangDir + "Folder.lng"));
  TMainForm& form = Form();
  m_engine.movies.clear();

  // Entries are keyed by their text, so two entries with the same text would collapse, and the
  // size check would catch it.
  std::map<QString, QAction*> entries;
  for (QAction* entry : form.subItemLangsMenu->actions()) entries[entry->text()] = entry;
  ASSERT_EQ(entries.size(), 3u) << "folders are skipped";
  ASSERT_TRUE(entries.count("Deutsch") && entries.count("English") && entries.count("Old"));
  EXPECT_TRUE(entries["English"]->isChecked());
  EXPECT_FALSE(entries["Deutsch"]->isChecked());

  // A movie is open and the resource step shows: the switch shows the header again and returns to the browser.
  form.State.CurrentFile = m_files.Path() + "a.swf";
  form.State.PreviewedFile = m_files.Path() + "b.swf";
  form.ActNext->trigger();
  entries["Deutsch"]->trigger();
  // The choice updates the global path and is stored in the config file as a bare file name under
  // Config/LanguageFile.
  EXPECT_EQ(globals::LanguageFilePath, globals::LangDir + "Deutsch.lng");
  CIniFile config(globals::ConfigFile);
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(config.ReadString("Config", "LanguageFile", ""), "Deutsch.lng");
  EXPECT_TRUE(entries["Deutsch"]->isChecked());
  EXPECT_FALSE(entries["English"]->isChecked());
  EXPECT_EQ(m_engine.CallCount("ReadHeaderInfo(" + m_files.Path() + "b.swf)"), 1);
  EXPECT_EQ(form.btnPreview->Caption(), "Vorschau");
  EXPECT_EQ(form.btnParse->Caption(), "Analyse") << "a key the file lacks keeps its text";
  EXPECT_EQ(form.BoundAction(form.btnUserManual), form.ActHelpContent) << "back in the browser step";
  EXPECT_TRUE(form.grbResources->isHidden());
  // The switch stops the player even though the preview window was never shown.
  EXPECT_TRUE(m_player->commands.contains("StopPlay"));
  EXPECT_FALSE(m_player->playing) << "a hidden preview does not start playing";

  // "Old.v2.lng" is listed as "Old", whose file Old.lng does not exist: nothing happens.
  entries["Old"]->trigger();
  EXPECT_EQ(globals::LanguageFilePath, globals::LangDir + "Deutsch.lng");
  EXPECT_TRUE(entries["Deutsch"]->isChecked());
  EXPECT_FALSE(entries["Old"]->isChecked());
}

class FileBrowserTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(m_files.Path() + "sub.swf"));
    for (const char* name : {"a.swf", "b.swf", "C.EXE", "d.txt", "e.SWF"}) {
      ASSERT_TRUE(WriteWholeFile(m_files.Path() + name, "FWS"));
    }
    m_engine.movies = {m_files.Path() + "a.swf", m_files.Path() + "C.EXE", m_files.Path() + "d.txt",
                       m_files.Path() + "e.SWF"};
  }
  // File names only, in list order, for comparisons and readable failure messages.
  QStringList Listed() {
    QStringList names;
    for (const QString& path : Form().ShellFileList->ListedPaths()) names.push_back(QFileInfo(path).fileName());
    return names;
  }
  // The list fills after the window is built, so tests poll for the expected count for up to five
  // seconds before checking order or calls.
  bool WaitListed(int count) {
    return WaitUntil([&] { return Form().ShellFileList->ListedPaths().size() == count; }, 5000);
  }
};

TEST_F(FileBrowserTest, ListsFoldersAndTheMoviesTheEngineRecognises) {
  ASSERT_TRUE(WaitListed(4)) << Listed().join(", ").toStdString();
  // a.swf sorts before C.EXE, and C.EXE before e.SWF, so the name order ignores case.
  EXPECT_EQ(Listed(), QStringList({"sub.swf", "a.swf", "C.EXE", "e.SWF"})) << "folders first, then by name";
  EXPECT_EQ(m_engine.CallCount("IsFlashFile(" + m_files.Path() + "d.txt)"), 0) << "only .swf and .exe are asked about";
  EXPECT_EQ(m_engine.CallCount("IsFlashFile(" + m_files.Path() + "sub.swf)"), 0) << "a folder is always listed";
}

// A FIFO named like a movie is no file the list shows (nor are sockets and devices), so the engine is never asked
// to open one; the rest of its folder is listed as ever.
TEST_F(FileBrowserTest, AFolderHoldingAFifoIsListedWithoutIt) {
  const QString fifo = m_files.Path() + "f.swf";
  // Needs a real FIFO with owner read and write, so the test fails outright if one cannot be made.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  m_engine.movies.insert(fifo);
  ASSERT_TRUE(WaitListed(4)) << Listed().join(", ").toStdString();
  // A second listing pass after a short wait must leave the FIFO out too.
  Form().ShellFileList->Refresh();
  QTest::qWait(50);
  EXPECT_EQ(Listed(), QStringList({"sub.swf", "a.swf", "C.EXE", "e.SWF"}));
  EXPECT_EQ(m_engine.CallCount("IsFlashFile(" + fifo + ")"), 0);
}

TEST_F(FileBrowserTest, WithoutAnEngineItSaysSoOnce) {
  // The fake engine fails to start, and the error sink collects messages instead of showing a box.
  m_engine.activationFails = true;
  QStringList shown;
  SetErrorSink([&](QWidget*, const QString& message) { shown.push_back(message); });
  Form();
  // Waits for both the engine call and the message, since either may come after the window is
  // built.
  ASSERT_TRUE(WaitUntil([&] { return !m_engine.calls.isEmpty() && !shown.isEmpty(); }, 5000));
  ASSERT_TRUE(WaitListed(1));
  Form().ShellFileList->Refresh();
  QTest::qWait(50);
  // Only the folder remains, because no file can be checked without an engine.
  EXPECT_EQ(Listed(), QStringList({"sub.swf"}));
  EXPECT_EQ(m_engine.calls.size(), 1) << "after the first failure the list stops asking";
  EXPECT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("cannot be started"));

  // Refresh asks again, and finds the engine there now.
  m_engine.activationFails = false;
  // ActRefresh asks the engine again, unlike the list's own Refresh above, which left the call
  // count at one.
  Form().ActRefresh->trigger();
  ASSERT_TRUE(WaitListed(4));
  EXPECT_EQ(shown.size(), 1);
  // Resets the sink so its lambda, which refers to this test's local list, is not called after the
  // test returns.
  SetErrorSink({});
}

TEST_F(FileBrowserTest, ToolbarStylesAndUpLevel) {
  TMainForm& form = Form();
  // List, report, then list again, so the switch is checked in both directions. The stored column
  // is the Report View value the config file must hold after each step.
  const std::tuple<QAction*, bool, const char*> kCases[] = {
      {form.ActViewList, false, "0"}, {form.ActViewReport, true, "1"}, {form.ActViewList, false, "0"}};
  for (const auto& [action, report, stored] : kCases) {
    action->trigger();
    EXPECT_EQ(form.ShellFileList->ReportStyle(), report);
    EXPECT_EQ(form.mItemReport->isChecked(), report);
    EXPECT_EQ(form.mItemViewList->isChecked(), !report);
    CIniFile config(globals::ConfigFile);
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.ReadString("Config", "Report View", ""), stored);
  }
  // A double click on a folder only opens it in the list.
  int doubleClicks = 0;
  QObject::connect(form.ShellFileList, &TShellListView::DblClick, [&] { ++doubleClicks; });
  ASSERT_TRUE(WaitListed(4));
  QListView* list = form.ShellFileList->ListStyleView();
  // The first row is the sub.swf folder, because folders sort first; a double click on it opens it
  // in place without raising DblClick.
  Q_EMIT list->doubleClicked(list->model()->index(0, 0, list->rootIndex()));
  EXPECT_EQ(form.ShellFileList->RootPath(), m_files.Path() + "sub.swf");
  EXPECT_EQ(doubleClicks, 0);
  form.ActUpLevel->trigger();
  // m_files.Path() ends in a slash, so cleanPath is needed to compare it with the parent folder
  // ActUpLevel returns to.
  EXPECT_EQ(form.ShellFileList->RootPath(), QDir::cleanPath(m_files.Path()));
}

TEST_F(MainFormTest, ListStyleFromTheSetting) {
  // Set before Form() because the window reads the setting when it is built.
  globals::ReportView = false;
  TMainForm& form = Form();
  EXPECT_FALSE(form.ShellFileList->ReportStyle());
  EXPECT_TRUE(form.mItemViewList->isChecked());
  EXPECT_FALSE(form.mItemReport->isChecked());
}

TEST_F(MainFormTest, ThePreviewWindowFollowsTheMainWindow) {
  TMainForm& form = Form();
  form.show();
  Preview().show();
  // Two positions show that the preview follows each move, not just the first placement: its
  // top-left must sit on the main frame's right edge, level with the frame's top.
  for (const QPoint place : {QPoint(40, 30), QPoint(200, 120)}) {
    form.move(place);
    const QRect frame = form.frameGeometry();
    EXPECT_EQ(Preview().pos(), QPoint(frame.x() + frame.width(), frame.y()));
  }
}

// Help Content opens the help file, else the README installed with the program; with neither it says where help is.
TEST_F(MainFormTest, HelpContentOpensWhatHelpThereIs) {
  QStringList said, opened;
  SetMessageBoxHandler([&](MessageKind, const QString& text) {
    said.push_back(text);
    return false;
  });
  // The opener records local paths and reports success, so no real program is launched.
  SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url.toLocalFile());
    return true;
  });
  CScratchDir folder;
  const QString help = folder.Path() + "Help.Chm";
  const QString readme = folder.Path() + "README.md";
  // The help paths are globals shared with other tests, so they are saved here and put back at the
  // end.
  const QString savedHelp = globals::HelpFile, savedReadme = globals::ReadmeFile;
  globals::HelpFile = help;
  globals::ReadmeFile = readme;
  TMainForm& form = Form();
  // Neither file exists yet, so the only result is the message.
  form.ActHelpContent->trigger();
  EXPECT_EQ(said, QStringList({"No help is installed with the program: see https://orvanta.example.org/"}));
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_TRUE(WriteWholeFile(readme, "# help\n"));
  // With only the README present, the README opens. Once the help file exists it is preferred,
  // which gives the order readme, then help.
  form.ActHelpContent->trigger();
  ASSERT_TRUE(WriteWholeFile(help, "help"));
  form.ActHelpContent->trigger();
  EXPECT_EQ(opened, QStringList({readme, help}));
  EXPECT_EQ(said.size(), 1);
  globals::HelpFile = savedHelp;
  globals::ReadmeFile = savedReadme;
  SetMessageBoxHandler({});
  SetUrlOpener({});
}

TEST_F(MainFormTest, ClosingOffersToSaveAModifiedMovie) {
  QStringList asked;
  bool answer = false;
  // Every message while closing must be a question. The answer variable is set for each case
  // before the window closes.
  SetMessageBoxHandler([&](MessageKind kind, const QString& text) {
    EXPECT_EQ(kind, MessageKind::Question);
    asked.push_back(text);
    return answer;
  });
  struct Case {
    QString fileName;
    bool modified;
    bool answer;
    int questions;
    int saves;
  };
  // Columns: open file name, modified flag, answer, questions expected, SaveFile calls expected. A
  // yes saves, while a no or an unmodified movie does not, and an empty file name means nothing is
  // asked.
  const Case kCases[] = {
      {"movie.swf", true, true, 1, 1},
      {"movie.swf", true, false, 1, 0},
      {"movie.swf", false, true, 0, 0},
      {"", true, true, 0, 0},  // nothing open
  };
  for (const Case& c : kCases) {
    // Each case builds a new window after setting the engine's state, and clears the call log so
    // SaveFile counts only this close.
    m_form.reset();
    m_engine.calls.clear();
    asked.clear();
    m_engine.fileName = c.fileName;
    m_engine.modified = c.modified;
    answer = c.answer;
    TMainForm& form = Form();
    // MovieShortName supplies the name that appears between the angle brackets of the question.
    form.State.MovieShortName = "movie";
    form.show();
    Preview().show();
    form.close();
    EXPECT_EQ(asked.size(), c.questions) << c.fileName.toStdString() << c.modified;
    if (!asked.isEmpty()) {
      EXPECT_EQ(asked[0], "Save changes to flash <movie>?");
    }
    EXPECT_EQ(m_engine.CallCount("SaveFile"), c.saves);
    // In every case, whether a question was asked or not, closing the main window also hides the
    // preview.
    EXPECT_FALSE(Preview().isVisible());
  }
  SetMessageBoxHandler({});
}

TEST_F(MainFormTest, DestroyingTheWindowClosesTheMovieAndDeletesTheWorkFiles) {
  Form();
  ASSERT_TRUE(WriteWholeFile(globals::TempSwfFile, "FWS"));
  ASSERT_TRUE(QDir().mkpath(globals::TempImageDir + "image"));
  ASSERT_TRUE(WriteWholeFile(globals::TempImageDir + "image/image1.png", "png"));
  // Destroying the window must close the movie exactly once and delete both the temporary SWF and
  // the whole image folder, subfolders included.
  m_form.reset();
  EXPECT_EQ(m_engine.CallCount("CloseFile"), 1);
  EXPECT_FALSE(QFileInfo::exists(globals::TempSwfFile));
  EXPECT_FALSE(QFileInfo::exists(globals::TempImageDir));
}

// Leftovers in the image folder from an earlier run are removed as soon as the window is built.
TEST_F(MainFormTest, ThumbnailFolderLeftFromBeforeIsDeletedAtCreation) {
  ASSERT_TRUE(QDir().mkpath(globals::TempImageDir + "image"));
  ASSERT_TRUE(WriteWholeFile(globals::TempImageDir + "image/image7.png", "png"));
  Form();
  EXPECT_FALSE(QFileInfo::exists(globals::TempImageDir));
}

TEST_F(MainFormTest, ABackgroundColourChangesTheMovieOnlyWhenThePreviewShowsIt) {
  TMainForm& form = Form();
  struct Case {
    const char* name;
    QString current;
    QString previewed;
    bool ready;
    bool written;
  };
  const QString movie = m_files.Path() + "a.swf";
  const Case kCases[] = {
      {"the parsed open movie", movie, movie, true, true},
      {"another file previewed", movie, m_files.Path() + "b.swf", true, false},
      {"nothing open", "", movie, true, false},
      {"the parse has not ended", movie, movie, false, false},
  };
  // One window serves every case, so the logs are cleared and each case's counts stand alone.
  for (const Case& c : kCases) {
    m_engine.calls.clear();
    m_player->commands.clear();
    form.State.CurrentFile = c.current;
    form.State.PreviewedFile = c.previewed;
    m_engine.ready = c.ready;
    // The player always gets the colour in RGB order, 0x56 0x34 0x12 as 563412. The engine gets
    // the same bytes reversed, 123456, and only when the open, fully parsed file is the one being
    // previewed.
    Preview().ColorEditBG->PickColor(QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(m_player->commands, QStringList({"Background(563412)"})) << c.name;
    EXPECT_EQ(m_engine.CallCount("SetBackgroundColor(123456)"), c.written ? 1 : 0) << c.name;
  }
  // A colour the program puts into the box is no choice of the user's.
  m_engine.calls.clear();
  m_player->commands.clear();
  // SetColor, unlike PickColor, must reach neither the player nor the engine.
  Preview().ColorEditBG->SetColor(Qt::red);
  EXPECT_TRUE(m_engine.calls.isEmpty());
  EXPECT_TRUE(m_player->commands.isEmpty());
}

}  // namespace
