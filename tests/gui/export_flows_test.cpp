// Export, FLA export, conversion and saving over the fake engine: the format boxes and what an export puts, which
// checked nodes are queued, the folders, the ends of exports that fail, the conversion tab and the saves.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "gui/controls/ribbon_bar.h"
#include "gui/controls/shell_browser.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/ini_file.h"
#include "gui/features/export_flows.h"
#include "gui/features/resource_views.h"
#include "tests/gui/support/movie_fixture.h"

namespace {

// Drives the main window over the fake engine m_engine inherited from MovieFormTest. The fixture
// adds a recorder for save dialogs, helpers that check tree nodes, a filter for the engine's
// export calls, and helpers that start exports and deliver engine events.
class ExportFlowsTest : public MovieFormTest {
 protected:
  void SetUp() override {
    MovieFormTest::SetUp();
    // Each save dialog is recorded as its filter, extension and name joined by single spaces, and
    // is answered with saveAnswer. Tests therefore set saveAnswer before the action that opens the
    // dialog. An empty extension leaves two spaces, as in "...|*.exe|  movie.swf".
    SetSaveDialogHandler([this](const QString& filter, const QString& extension, const QString& name) {
      saveDialogs.push_back(filter + " " + extension + " " + name);
      return saveAnswer;
    });
  }

  CExportFeature& Export() { return *Form().Export; }
  // The resource tree's first top-level item is the movie's root node.
  QTreeWidgetItem* Root() { return Form().tvSwfRes->topLevelItem(0); }
  // The tree node whose texts below the root are the parts of `path` ("Image/Image 4"); a category matches by
  // its name before the count.
  QTreeWidgetItem* Node(const QString& path) {
    QTreeWidgetItem* node = Root();
    for (const QString& part : path.split('/')) {
      // Each node's category items are filled before its children are searched, so items filled
      // only on demand can be found at every level.
      Form().ResourceViews->FillCategoryItems(node);
      QTreeWidgetItem* next = nullptr;
      // The loop stops at the first match. Once a part matches nothing, node becomes null and
      // every later part is skipped, so the whole lookup returns null.
      for (int i = 0; node != nullptr && i < node->childCount() && next == nullptr; ++i) {
        const QString text = node->child(i)->text(0);
        // A category's text carries a count after '(', so "Image(2)" matches the part "Image"; an
        // item node such as "Image 4" must match exactly.
        if (text == part || text.section('(', 0, 0) == part) next = node->child(i);
      }
      node = next;
    }
    return node;
  }
  void Check(const QString& path) {
    // An empty path checks the root, which stands for the whole movie.
    QTreeWidgetItem* node = path.isEmpty() ? Root() : Node(path);
    ASSERT_NE(node, nullptr) << path.toStdString();
    // ToggleNodeChecked flips the check state, so checking the same path twice leaves it unchecked
    // again. The failure-path tests use this to reset.
    Form().ResourceViews->ToggleNodeChecked(node);
  }
  // The calls that choose formats, queue, start or save, in order.
  QStringList ExportCalls() const {
    QStringList picked;
    // The fake engine records each call as a string such as "AddExport(6,1)". Calls are kept in
    // their recorded order.
    for (const QString& call : m_engine.calls) {
      for (const char* member : {"SetExportFormat", "AddExport", "ExportAllRes", "ExportBatch", "ExportFLA", "SWF2EXE",
                                 "EXE2SWF", "SaveFile"}) {
        // Matching is by prefix, so "SaveFileAsSWF(...)" and "SaveFileAsEXE(...)" are picked
        // through "SaveFile". The break keeps a call from being added twice.
        if (call.startsWith(member)) {
          picked.push_back(call);
          break;
        }
      }
    }
    return picked;
  }
  // Opens the export page and starts the export into `folder`.
  void ExportTo(const QString& folder) {
    // ActExportRes opens the export page, page 1 of PageControl, and ActExportResTo starts the
    // export into the typed folder. Without the first step the folder edit is not on screen.
    Form().ActExportRes->trigger();
    Export().txtFilepath->setText(folder);
    Form().ActExportResTo->trigger();
  }
  // Ends the running export with its progress 100.
  bool FinishExport() {
    // Both flags are awaited, because either a resource export or the FLA rebuild may be the one
    // that is running.
    m_engine.PostExport(100);
    return WaitUntil([&] { return !Form().State.ResExportRunning && !Form().State.FlaExportRunning; }, 5000);
  }
  // Raises an engine event and waits until the window has handled it (the window's handlers come first).
  bool Deliver(const std::function<void()>& post) {
    // seen counts emissions of either engine event.
    int seen = 0;
    const auto count = [&seen] { ++seen; };
    const QMetaObject::Connection connections[] = {
        QObject::connect(&m_engine, &IEngine::ErrorEvents, count),
        QObject::connect(&m_engine, &IEngine::ExportProcess, count)};
    post();
    const bool delivered = WaitUntil([&] { return seen > 0; }, 5000);
    // The lambdas capture the local seen by reference. They are disconnected so that later
    // emissions do not write to a variable that no longer exists.
    for (const auto& connection : connections) QObject::disconnect(connection);
    return delivered;
  }
  // A movie of every kind that can be checked: two images, two sprites (two frames and one), two scripts, two
  // frames and an other item.
  void ScriptMovie(int scriptOwnerType = 0) {
    // The last number of each item is the one in its node's text: these items show as "Image 4"
    // and "Image 6", which is how Check paths name them.
    m_engine.items[rkImage] = {{"DefineBitsLossless", 20, 4}, {"DefineBitsJPEG2", 21, 6}};
    m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
    m_engine.items[rkSprite] = {{"DefineSprite", 39, 12}, {"DefineSprite", 39, 13}};
    m_engine.spriteFrames = {{{1, {}}, {2, {}}}, {{1, {}}}};
    // The owner numbers 12 and 0 come back as the first number of each script's AddExport pair,
    // (12,10) and (0,10). scriptOwnerType changes the second number, giving (12,13) in the
    // ActionScript 3 case.
    m_engine.scripts = {{scriptOwnerType, 12, 3, "Sprite 12 Frame 1"}, {scriptOwnerType, 0, 1, "Frame 1"}};
    m_engine.scriptTexts = {"stop();\n", "play();\n"};
    m_engine.frames = {{1, {}}, {2, {}}};
    m_engine.items[rkOther] = {{"ExportAssets", 56, 0}};
  }
  // Opens and parses `name`, with the thumbnail export (when it has images) ended.
  void OpenMovie(const QString& name) {
    ASSERT_TRUE(OpenParsed(AddMovie(name)));
    // A movie with images starts the window's thumbnail export once the parse ends. It is ended
    // here so the test starts with no export running; otherwise the export actions would stay
    // disabled.
    if (Form().State.ThumbnailExportRunning) {
      m_engine.PostExport(100);
      ASSERT_TRUE(WaitUntil([&] { return !Form().State.ThumbnailExportRunning; }, 5000));
    }
    // Clearing the calls and messages leaves only those the test itself causes for its assertions.
    m_engine.calls.clear();
    messages.clear();
  }

  // Path() ends in '/', which is why folders are appended to it directly and why the folders test
  // types it with chopped(1).
  CScratchDir m_out;
  QStringList saveDialogs;  // "filter extension name" of every save dialog
  SaveFileChoice saveAnswer;
};

TEST_F(ExportFlowsTest, ExportPageTexts) {
  TMainForm& form = Form();
  for (int i = 0; i < lang::kKeyCount; ++i) {
    // Every key's text is set to the key's own name, so each label shows which key it was given.
    LanguageTable().SetText(static_cast<lang::Key>(i), lang::kKeys[static_cast<size_t>(i)].name);
  }
  form.ApplyLanguage();
  CExportFeature& page = Export();
  EXPECT_EQ(page.lblDescription->text(), "IDS_EXPORTFORM_Label_Description");
  EXPECT_EQ(page.grbFileFormat->title(), "IDS_EXPORTFORM_Groupbox_Title");
  EXPECT_EQ(page.ckbOpenDir->text(), "IDS_EXPORTFORM_CheckBox_Title");
  EXPECT_EQ(page.lblPath->text(), "IDS_EXPORTFORM_Label_Path");
  EXPECT_EQ(page.btnSelectFolder->text(), "IDS_MAINFORM_MENU_Button_BrowseDir");
  const std::pair<const char*, const char*> kLabels[] = {
      {"lblImage", "Image"}, {"lblShape", "Shape"},   {"lblMorph", "Morph"},   {"lblSound", "Sound"},
      {"lblVideo", "Video"}, {"lblFont", "Font"},     {"lblText", "Text"},     {"lblButton", "Button"},
      {"lblSprite", "Sprite"}, {"lblScript", "Script"}, {"lblFrame", "Frame"}, {"lblOthers", "OtherTags"}};
  for (const auto& [name, suffix] : kLabels) {
    auto* label = form.findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    // The kind labels append ':' to the text of their key.
    EXPECT_EQ(label->text(), QString("IDS_TreeView_Resource_") + suffix + ":") << name;
  }
  // The boxes keep the texts of the language they were filled in.
  EXPECT_EQ(form.findChild<QComboBox*>("cmbImageFormat")->itemText(0), "Image (*.bmp;*.jpg;*.png;*.pcx)");
}

TEST_F(ExportFlowsTest, FormatBoxesChooseWhatAnExportPuts) {
  TMainForm& form = Form();
  const QString flash = "Flash (*.swf)";
  const std::pair<const char*, QStringList> kBoxes[] = {
      {"cmbImageFormat", {"Image (*.bmp;*.jpg;*.png;*.pcx)", flash}},
      {"cmbShapeFormat", {flash}},
      {"cmbMorphFormat", {flash}},
      {"cmbSoundFormat", {"Sound (*.wav;*.mp3)", flash}},
      {"cmbVideoFormat", {"Flash Video (*.flv)", flash}},
      {"cmbFontFormat", {flash}},
      {"cmbTextFormat", {"Text (*.txt)", flash}},
      {"cmbButtonFormat", {flash}},
      {"cmbSpriteFormat", {flash}},
      {"cmbScriptFormat", {"Action Script (*.as)", "Text (*.txt)"}},
      {"cmbFrameFormat", {flash}},
      {"cmbOthers", {flash}},
  };
  for (const auto& [name, items] : kBoxes) {
    auto* box = form.findChild<QComboBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i));
    EXPECT_EQ(texts, items) << name;
    // Every box starts on its first item.
    EXPECT_EQ(box->currentIndex(), 0) << name;
  }

  // One shape gives the tree something to check, so the export page opens.
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  OpenMovie("movie.swf");
  // With the root checked the whole movie is exported: ExportAllRes is called, with no queue.
  Check("");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> choices;
    QStringList puts;
  };
  // The first case keeps every box on item 0. The second case moves each two-item box to item 1,
  // and only the pairs of those boxes change. A box whose only item is Flash always gives 1, and
  // choosing Flash in a two-item box also gives 1; the script box turns (10,7) into (10,6).
  const Case kCases[] = {
      {"first items",
       {},
       {"(1,2)", "(2,1)", "(3,1)", "(4,4)", "(5,5)", "(6,1)", "(7,6)", "(8,1)", "(9,1)", "(10,7)", "(11,1)"}},
      {"second items",
       {{"cmbImageFormat", 1}, {"cmbSoundFormat", 1}, {"cmbVideoFormat", 1}, {"cmbTextFormat", 1}, {"cmbScriptFormat", 1}},
       {"(1,1)", "(2,1)", "(3,1)", "(4,1)", "(5,1)", "(6,1)", "(7,1)", "(8,1)", "(9,1)", "(10,6)", "(11,1)"}},
  };
  for (const Case& c : kCases) {
    // Choices are never reset, so each case starts from the boxes the previous case left.
    for (const auto& [name, index] : c.choices) form.findChild<QComboBox*>(name)->setCurrentIndex(index);
    m_engine.calls.clear();
    ExportTo(m_out.Path());
    QStringList expected;
    for (const QString& put : c.puts) expected.push_back("SetExportFormat" + put);
    // The export folder is the typed folder plus the movie's base name, and ExportAllRes comes
    // after all eleven SetExportFormat calls.
    expected.push_back("ExportAllRes(" + m_out.Path() + "movie)");
    EXPECT_EQ(ExportCalls(), expected) << c.name;
    EXPECT_EQ(Export().ExportType(rkOther), 1) << "kept for the other items, put nowhere";
    EXPECT_TRUE(form.State.ResExportRunning) << c.name;
    EXPECT_FALSE(form.ProgressBar->isHidden()) << c.name;
    EXPECT_EQ(form.StatusText(), "Flash resources exporting...") << c.name;
    ASSERT_TRUE(FinishExport()) << c.name;
    // The count is taken from the files found in the folder. The fake engine writes none here, so
    // it is 0.
    EXPECT_EQ(form.StatusText(), "Export ended: 0 files in " + m_out.Path() + "movie") << c.name;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(ExportFlowsTest, CheckedItemsAreQueuedInTreeOrder) {
  struct Case {
    const char* name;
    int ownerType;
    QStringList checks;
    QStringList queued;  // empty: the whole movie
  };
  // The expected pairs follow the tree's order (image, sprite, scripts, frame, other), not the
  // order the paths are checked in: the other item is checked first but queued last.
  const Case kCases[] = {
      {"one of each kind; a sprite's frame is never queued, a sprite with all its frames is",
       0,
       {"Others/Export assets 1", "Image/Image 6", "Sprite/Sprite 12/Frame 2", "Sprite/Sprite 13", "Action",
        "Frame/Frame 2"},
       {"(6,1)", "(13,9)", "(12,10)", "(0,10)", "(2,11)", "(1,12)"}},
      {"ActionScript 3 scripts go as 13", 13, {"Action"}, {"(12,13)", "(0,13)"}},
      {"every category checked one by one checks the root", 0,
       {"Image", "Shape", "Sprite", "Action", "Frame", "Others"}, {}},
  };
  for (const Case& c : kCases) {
    // The fake engine's lists are refilled and the movie reopened for each case, so no check state
    // carries over.
    ScriptMovie(c.ownerType);
    OpenMovie("queue.swf");
    for (const QString& path : c.checks) Check(path);
    ExportTo(m_out.Path());
    QStringList expected;
    for (const QString& pair : c.queued) expected.push_back("AddExport" + pair);
    // An empty queue means the root ended up checked, so ExportAllRes starts the export. Otherwise
    // ExportBatch follows the AddExport calls.
    expected.push_back(c.queued.isEmpty() ? "ExportAllRes(" + m_out.Path() + "queue)"
                                          : "ExportBatch(" + m_out.Path() + "queue)");
    // The filter leaves out the SetExportFormat calls, which every export makes.
    EXPECT_EQ(ExportCalls().filter(QRegularExpression("^(AddExport|ExportBatch|ExportAllRes)")), expected) << c.name;
    EXPECT_TRUE(messages.isEmpty()) << c.name << ": " << messages.join("; ").toStdString();
    // The export is ended so that the next case can start one; the export action is disabled while
    // one runs.
    ASSERT_TRUE(FinishExport()) << c.name;
  }
}

TEST_F(ExportFlowsTest, NothingCheckedExportsNothing) {
  TMainForm& form = Form();
  ScriptMovie();
  OpenMovie("movie.swf");
  // Nothing checked: the export page does not open.
  form.ActExportRes->trigger();
  EXPECT_EQ(messages, QStringList({"! " + Lang(lang::IDS_MessageBox_NoSelected)}));
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  // Only a sprite's frame checked: the page opens, and the export starts nothing.
  messages.clear();
  Check("Sprite/Sprite 12/Frame 1");
  // A checked sprite frame leaves the root partly checked, which is enough to open the page. At
  // export time, though, nothing can be queued from it.
  ASSERT_EQ(NodeCheckState(Root()), ncsPartlyChecked);
  ExportTo(m_out.Path());
  EXPECT_EQ(form.PageControl->currentIndex(), 1);
  EXPECT_EQ(messages, QStringList({"! " + Lang(lang::IDS_MessageBox_NoSelected)}));
  // The pattern covers AddExport, ExportAllRes, ExportBatch and ExportFLA alike.
  EXPECT_EQ(ExportCalls().filter(QRegularExpression("^(AddExport|Export)")), QStringList());
  EXPECT_FALSE(form.State.ResExportRunning);
  EXPECT_TRUE(form.ProgressBar->isHidden());
  EXPECT_EQ(form.StatusText(), "Ready");
}

TEST_F(ExportFlowsTest, ExportFoldersAndTheirSettings) {
  TMainForm& form = Form();
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  const QString out = m_out.Path().chopped(1);  // typed without its '/'
  ASSERT_TRUE(QDir().mkpath(m_out.Path() + "fla"));
  struct Case {
    QString movie;
    QString resources;
    QString rebuild;
  };
  // The resource folder takes the name before the first dot ("movie.old.swf" gives "movie"),
  // whatever the extension. The rebuild folder takes the same name plus "_FLA", inside the FLA
  // folder.
  const Case kCases[] = {
      {"movie.swf", out + "/movie", m_out.Path() + "fla/movie_FLA"},
      {"movie.old.swf", out + "/movie", m_out.Path() + "fla/movie_FLA"},
      {"clip.exe", out + "/clip", m_out.Path() + "fla/clip_FLA"},
  };
  for (const Case& c : kCases) {
    OpenMovie(c.movie);
    Check("");
    // The folder is typed without its trailing '/'; the window adds '/' before the movie's name.
    ExportTo(out);
    EXPECT_EQ(form.State.ResExportDir, c.resources) << c.movie.toStdString();
    ASSERT_TRUE(FinishExport());
    form.ActExportFLAPanel->trigger();
    form.edtFLAFile->SetText(m_out.Path() + "fla");
    form.ActExporting->trigger();
    EXPECT_EQ(form.State.FlaExportDir, c.rebuild) << c.movie.toStdString();
    ASSERT_TRUE(FinishExport());
    // ActBackTo4 leaves the FLA tab; it is the action the convert button is bound to there.
    form.ActBackTo4->trigger();
  }
  // The folders go into the settings and come back the next time; without one the page takes the folder tree's.
  EXPECT_EQ(ReadProfileString(globals::ConfigFile, "Config", "Export Res", "-"), out);
  EXPECT_EQ(ReadProfileString(globals::ConfigFile, "Config", "Rebuild Dir", "-"), m_out.Path() + "fla");
  Export().txtFilepath->clear();
  form.ActExportRes->trigger();
  // Opening the page again refills the cleared edit from the stored folder.
  EXPECT_EQ(Export().txtFilepath->text(), out);
  ASSERT_TRUE(WriteConfigString(globals::kKeyExportRes, ""));
  ASSERT_TRUE(WriteConfigString(globals::kKeyRebuildDir, ""));
  form.ActExportRes->trigger();
  // With the stored folder empty, both pages take the folder tree's current path.
  EXPECT_EQ(Export().txtFilepath->text(), form.ShellTreeView->Path());
  form.ActExportFLAPanel->trigger();
  EXPECT_EQ(form.edtFLAFile->Text(), form.ShellTreeView->Path());
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(ExportFlowsTest, ExportPageFolderChoiceAndOpening) {
  TMainForm& form = Form();
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  OpenMovie("movie.swf");
  Check("");
  form.ActExportRes->trigger();
  ASSERT_EQ(form.PageControl->currentIndex(), 1);
  // The folder dialog starts at the typed folder; cancelling it keeps that.
  Export().txtFilepath->setText("/start");
  // An empty dialogAnswer stands for a cancelled folder dialog. dialogs records the folder each
  // dialog starts at.
  dialogAnswer.clear();
  dialogs.clear();
  Export().btnSelectFolder->click();
  EXPECT_EQ(dialogs, QStringList({"/start"}));
  EXPECT_EQ(Export().txtFilepath->text(), "/start");
  dialogAnswer = m_out.Path();
  // The action and the button open the same folder dialog.
  form.ActSelectFolder->trigger();
  EXPECT_EQ(Export().txtFilepath->text(), m_out.Path());

  // A folder that is not there: said, nothing exported.
  Export().txtFilepath->setText(m_out.Path() + "gone");
  form.ActExportResTo->trigger();
  // A missing folder is reported as information ("i "), and the export is never started.
  EXPECT_EQ(messages, QStringList({"i " + Lang(lang::IDS_MessageBox_SelectFolder)}));
  EXPECT_EQ(ExportCalls().filter("ExportAllRes"), QStringList());
  EXPECT_FALSE(form.State.ResExportRunning);

  // The option box decides at each start whether the folder opens at the end; the status bar says either way
  // where the export went and how many files it holds.
  for (const bool open : {true, false}) {
    opened.clear();
    Export().ckbOpenDir->setChecked(open);
    ExportTo(m_out.Path());
    // The fake engine writes no files, so the test puts two into a kind subfolder before the end.
    // The count of 2 shows that files in subfolders are counted.
    ASSERT_TRUE(QDir().mkpath(m_out.Path() + "movie/shape"));
    WriteWholeFile(m_out.Path() + "movie/shape/1.svg", "<svg/>");
    WriteWholeFile(m_out.Path() + "movie/shape/2.svg", "<svg/>");
    ASSERT_TRUE(FinishExport());
    // The folder that is opened carries a trailing '/'.
    EXPECT_EQ(opened, open ? QStringList({m_out.Path() + "movie/"}) : QStringList()) << open;
    EXPECT_EQ(form.StatusText(), "Export ended: 2 files in " + m_out.Path() + "movie");
  }
}

TEST_F(ExportFlowsTest, FlaExportTab) {
  TMainForm& form = Form();
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  OpenMovie("movie.swf");
  form.ActExportFLAPanel->trigger();
  EXPECT_TRUE(form.Ribbon->IsTabVisible(form.TabExport));
  EXPECT_EQ(form.Ribbon->CurrentTab(), form.TabExport);
  EXPECT_TRUE(form.Ribbon->GroupsVisible());
  EXPECT_TRUE(form.btnUserManual->isHidden());
  EXPECT_TRUE(form.btnPreview->isHidden());
  EXPECT_TRUE(form.btnParse->isHidden());
  // On this tab the convert button is bound to ActBackTo4.
  EXPECT_EQ(form.BoundAction(form.btnConvertFile), form.ActBackTo4);

  // Browse fills the folder; cancelling keeps it.
  dialogAnswer = m_out.Path() + "picked";
  form.ActBrowseFLA->trigger();
  EXPECT_EQ(form.edtFLAFile->Text(), m_out.Path() + "picked");
  dialogAnswer.clear();
  form.ActBrowseFLA->trigger();
  EXPECT_EQ(form.edtFLAFile->Text(), m_out.Path() + "picked");

  // A folder that is not there.
  form.ActExporting->trigger();
  EXPECT_EQ(messages, QStringList({"! " + Lang(lang::IDS_MessageBox_SelectFolder)}));
  EXPECT_EQ(ExportCalls().filter("ExportFLA"), QStringList());
  EXPECT_FALSE(form.State.FlaExportRunning);

  // The open-folder option toggles with its picture and holds from export to export.
  EXPECT_EQ(form.btnOpenFLADir->property("ImageIndex").toInt(), 2);
  for (const bool open : {false, true}) {
    form.btnOpenFLADir->click();
    EXPECT_EQ(form.State.OpenFlaFolderAfterExport, open);
    EXPECT_EQ(form.btnOpenFLADir->property("ImageIndex").toInt(), open ? 2 : 1);
    opened.clear();
    m_engine.calls.clear();
    // The FLA folder is the typed folder plus the movie's name and "_FLA".
    form.edtFLAFile->SetText(m_out.Path());
    form.ActExporting->trigger();
    EXPECT_EQ(ExportCalls(), QStringList({"ExportFLA(" + m_out.Path() + "movie_FLA,0)"}));
    EXPECT_EQ(form.StatusText(), "Exporting FLA data...");
    EXPECT_FALSE(form.ProgressBar->isHidden());
    ASSERT_TRUE(FinishExport());
    EXPECT_EQ(opened, open ? QStringList({m_out.Path() + "movie_FLA/"}) : QStringList()) << open;
  }
}

TEST_F(ExportFlowsTest, AnExportTheEngineRefusesOrFailsEndsWithoutItsEnd) {
  TMainForm& form = Form();
  ScriptMovie();
  OpenMovie("movie.swf");
  // The FLA cases export into this folder, which exists.
  form.edtFLAFile->SetText(m_out.Path());
  struct Case {
    uint32_t code;
    bool fla;
    bool ends;
  };
  // Each case gives the error code posted while an export runs, whether that export is the FLA
  // rebuild, and whether the window must treat the export as ended. The last two codes must leave
  // the export running.
  const Case kCases[] = {
      {15, false, true}, {16, false, true}, {18, false, true}, {13, false, true}, {24, false, true},
      {19, false, true}, {19, true, true},  {22, true, true},  {4, true, true},   {1, true, true},
      {14, false, false}, {20, true, false},  // errors of other calls
  };
  for (const Case& c : kCases) {
    if (c.fla) {
      form.ActExporting->trigger();
    } else {
      // The image is checked, exported and unchecked again, so every resource case starts with
      // nothing checked.
      Check("Image/Image 4");
      ExportTo(m_out.Path());
      Check("Image/Image 4");
    }
    ASSERT_TRUE(form.State.ResExportRunning || form.State.FlaExportRunning) << c.code;
    EXPECT_FALSE(form.ActExportResTo->isEnabled()) << "the engine runs one export at a time";
    EXPECT_FALSE(form.ActExporting->isEnabled());
    ASSERT_TRUE(Deliver([&] { m_engine.PostError(c.code); }));
    // An export counts as ended only when neither running flag remains set.
    EXPECT_EQ(!form.State.ResExportRunning && !form.State.FlaExportRunning, c.ends) << c.code;
    EXPECT_EQ(form.ProgressBar->isHidden(), c.ends) << c.code;
    EXPECT_EQ(form.StatusText(), c.ends ? "Ready" : (c.fla ? "Exporting FLA data..." : "Flash resources exporting..."))
        << c.code;
    EXPECT_EQ(form.ActExportResTo->isEnabled(), c.ends) << c.code;
    // The next export's 100, the window's own thumbnail export say, opens no folder of the export that ended.
    opened.clear();
    // After an ended export, a later 100 must open no folder. When the error did not end the
    // export, this 100 is that export's own end and opens its folder, which is why the check
    // compares against c.ends.
    ASSERT_TRUE(Deliver([&] { m_engine.PostExport(100); }));
    EXPECT_EQ(opened.isEmpty(), c.ends) << c.code;
    // In every case nothing is left running after the 100.
    EXPECT_FALSE(form.State.ResExportRunning || form.State.FlaExportRunning);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(ExportFlowsTest, AnExportThatLeftFilesOutSaysSoAndOpensNoFolder) {
  TMainForm& form = Form();
  ScriptMovie();
  OpenMovie("movie.swf");
  form.edtFLAFile->SetText(m_out.Path());
  const QString failed = "! " + Lang(lang::IDS_MessageBox_WriteFailed);
  // The export goes on after error 23 and ends with 100 (a resource export) or error 22 (the FLA rebuild).
  for (const bool fla : {false, true}) {
    messages.clear();
    opened.clear();
    if (fla) {
      form.ActExporting->trigger();
    } else {
      Check("Image/Image 4");
      ExportTo(m_out.Path());
      Check("Image/Image 4");
    }
    // This code reports files that could not be written, but the export keeps running, as the next
    // check shows.
    ASSERT_TRUE(Deliver([&] { m_engine.PostError(23); }));
    EXPECT_TRUE(form.State.ResExportRunning || form.State.FlaExportRunning) << fla;
    if (fla) {
      ASSERT_TRUE(Deliver([&] { m_engine.PostError(22); }));
    } else {
      ASSERT_TRUE(FinishExport());
    }
    // The failure message comes only once the export ends, and it comes asynchronously.
    ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 5000)) << fla;
    EXPECT_EQ(messages, QStringList({failed})) << fla;
    EXPECT_TRUE(opened.isEmpty()) << opened.join("; ").toStdString();
    EXPECT_FALSE(form.State.ResExportRunning || form.State.FlaExportRunning);
    EXPECT_EQ(form.StatusText(), "Ready");
  }
  // The next export that writes everything opens its folder again.
  messages.clear();
  opened.clear();
  // The failure does not carry over: a clean export afterwards opens its folder.
  Check("Image/Image 4");
  ExportTo(m_out.Path());
  ASSERT_TRUE(FinishExport());
  EXPECT_FALSE(opened.isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(ExportFlowsTest, NoExportWhileAnotherRuns) {
  TMainForm& form = Form();
  ScriptMovie();
  // The thumbnail export starts with the parse's end: no export is offered until it ends.
  ASSERT_TRUE(OpenParsed(AddMovie("movie.swf")));
  // ScriptMovie has images, so the parse's end starts the thumbnail export, and OpenParsed is used
  // directly so that it is not ended here.
  ASSERT_TRUE(form.State.ThumbnailExportRunning);
  EXPECT_FALSE(form.ActExportResTo->isEnabled());
  EXPECT_FALSE(form.ActExporting->isEnabled());
  m_engine.PostExport(100);
  ASSERT_TRUE(WaitUntil([&] { return form.ActExportResTo->isEnabled() && form.ActExporting->isEnabled(); }, 5000));

  // Another movie opened while an export runs: the engine ended that export with the movie, without its 100.
  m_engine.calls.clear();
  Check("");
  ExportTo(m_out.Path());
  ASSERT_TRUE(form.State.ResExportRunning);
  // The next movie has only a shape, and so no images to start another thumbnail export.
  m_engine.items.clear();
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  ASSERT_TRUE(OpenParsed(AddMovie("other.swf")));
  // Opening another movie clears the running export at once, without waiting for a 100.
  EXPECT_FALSE(form.State.ResExportRunning);
  opened.clear();
  ASSERT_TRUE(Deliver([&] { m_engine.PostExport(100); }));
  // The stale 100 that arrives later is not taken as the ended export's finish.
  EXPECT_TRUE(opened.isEmpty()) << opened.join("; ").toStdString();
  EXPECT_TRUE(form.ActExportResTo->isEnabled());
}

TEST_F(ExportFlowsTest, ConvertTab) {
  TMainForm& form = Form();
  form.ActConvertPanel->trigger();
  EXPECT_TRUE(form.Ribbon->IsTabVisible(form.TabConvert));
  EXPECT_EQ(form.Ribbon->CurrentTab(), form.TabConvert);
  EXPECT_TRUE(form.Ribbon->GroupsVisible());
  EXPECT_TRUE(form.btnUserManual->isHidden() && form.btnPreview->isHidden() && form.btnParse->isHidden());
  // On the convert tab the same button is bound to ActBackTo6.
  EXPECT_EQ(form.BoundAction(form.btnConvertFile), form.ActBackTo6);

  // Browse takes a movie; anything else is said and empties the edit; cancelling changes nothing.
  const QString movie = AddMovie("a.swf");
  // The text file has a .swf name but no movie inside, so the check is on the content and not only
  // the extension.
  const QString text = m_files.File("notes.swf");
  WriteWholeFile(text, "no movie");
  dialogAnswer = movie;
  form.btnBrowseSwf->click();
  EXPECT_EQ(form.edtFlashFile->Text(), movie);
  // The browse dialog takes both movies and projectors.
  EXPECT_EQ(dialogs.value(0), "Flash Files(*.swf;*.exe)|*.swf;*.exe");
  dialogAnswer.clear();
  form.ActBrowse->trigger();
  EXPECT_EQ(form.edtFlashFile->Text(), movie);
  dialogAnswer = text;
  form.ActBrowse->trigger();
  EXPECT_EQ(form.edtFlashFile->Text(), "");
  EXPECT_EQ(messages, QStringList({"! " + Lang(lang::IDS_MessageBox_CorruptedFile)}));
}

TEST_F(ExportFlowsTest, ConversionProposesTheOtherKindAndSaysWhenNothingWasWritten) {
  TMainForm& form = Form();
  const QString swf = AddMovie("a.swf");
  // The upper-case ".EXE" still takes the EXE2SWF path, so the extension is matched regardless of
  // case.
  const QString exe = AddMovie("b.EXE");
  const QString other = m_files.File("c.txt");
  WriteWholeFile(other, "text");
  const QString written = m_out.Path() + "written";
  WriteWholeFile(written, "an older file");
  struct Case {
    const char* name;
    QString file;
    QString chosen;     // the save dialog's answer
    bool writesNothing;  // the engine's conversion writes no file
    QStringList dialogs;
    QStringList calls;
    QStringList messages;
  };
  const QString wrote = Lang(lang::IDS_MessageBox_WriteFailed);
  // The dialog proposes the other kind's extension, with the source's name in the source's folder,
  // whatever is chosen. A wrong extension converts nothing without a dialog or message. A missing
  // file is reported before any dialog, and a cancelled dialog calls nothing.
  const Case kCases[] = {
      {"a swf becomes a projector", swf, m_out.Path() + "a.exe", false,
       {"Flash Files(*.exe)|*.exe .exe " + m_files.Path() + "a.exe"}, {"SWF2EXE(" + swf + "," + m_out.Path() + "a.exe)"}, {}},
      {"a projector becomes a swf", exe, m_out.Path() + "b.swf", false,
       {"Flash Files(*.swf)|*.swf .swf " + m_files.Path() + "b.swf"}, {"EXE2SWF(" + exe + "," + m_out.Path() + "b.swf)"}, {}},
      {"another extension converts nothing", other, m_out.Path() + "c.exe", false, {}, {}, {}},
      {"a file that is not there", m_files.Path() + "gone.swf", m_out.Path() + "x.exe", false, {}, {},
       {"! " + Lang(lang::IDS_MessageBox_FileNotExists)}},
      {"the dialog cancelled", swf, "", false, {"Flash Files(*.exe)|*.exe .exe " + m_files.Path() + "a.exe"}, {}, {}},
      {"nothing written", swf, m_out.Path() + "none.exe", true,
       {"Flash Files(*.exe)|*.exe .exe " + m_files.Path() + "a.exe"}, {"SWF2EXE(" + swf + "," + m_out.Path() + "none.exe)"},
       {"! " + wrote}},
      {"an older file left as it was", exe, written, true,
       {"Flash Files(*.swf)|*.swf .swf " + m_files.Path() + "b.swf"}, {"EXE2SWF(" + exe + "," + written + ")"}, {"! " + wrote}},
      {"an older file written anew", exe, written, false,
       {"Flash Files(*.swf)|*.swf .swf " + m_files.Path() + "b.swf"}, {"EXE2SWF(" + exe + "," + written + ")"}, {}},
  };
  for (const Case& c : kCases) {
    m_engine.calls.clear();
    messages.clear();
    saveDialogs.clear();
    // The fake conversion either writes the target or leaves it untouched, for this case.
    m_engine.exportSwfWritesNothing = c.writesNothing;
    saveAnswer = {c.chosen, 1};
    form.edtFlashFile->SetText(c.file);
    form.btnConvert->click();
    EXPECT_EQ(saveDialogs, c.dialogs) << c.name;
    EXPECT_EQ(ExportCalls(), c.calls) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

TEST_F(ExportFlowsTest, SaveAndSaveAs) {
  TMainForm& form = Form();
  CScratchDir bin;
  // Projector saves need this file to exist, so a stub is written there.
  Export().PlayerStubFile = bin.File("player.dll");
  WriteWholeFile(Export().PlayerStubFile, "stub");
  // Nothing open: neither saves nor asks.
  form.ActSave->trigger();
  form.ActSaveAs->trigger();
  EXPECT_EQ(ExportCalls(), QStringList());
  EXPECT_TRUE(saveDialogs.isEmpty());

  OpenMovie("movie.swf");
  form.btnSave2->Click();
  EXPECT_EQ(ExportCalls(), QStringList()) << "a movie without changes is not saved";
  m_engine.modified = true;
  m_player->commands.clear();
  form.btnSave2->Click();
  EXPECT_EQ(ExportCalls(), QStringList({"SaveFile"}));
  // The preview player is sent Stop before the file is saved.
  EXPECT_EQ(m_player->commands.value(0), "Stop") << "the preview stops first";

  struct Case {
    SaveFileChoice chosen;
    QStringList calls;
  };
  const QString out = m_out.Path();
  // The filter index decides the kind, not the typed extension: index 1 replaces ".exe" with
  // ".swf", and index 2 replaces ".swf" or adds ".exe". An empty path saves nothing.
  const Case kCases[] = {
      {{out + "copy.swf", 1}, {"SaveFileAsSWF(" + out + "copy.swf,5)"}},
      {{out + "copy.exe", 1}, {"SaveFileAsSWF(" + out + "copy.swf,5)"}},
      {{out + "game.swf", 2}, {"SaveFileAsEXE(" + out + "game.exe,5)"}},
      {{out + "game", 2}, {"SaveFileAsEXE(" + out + "game.exe,5)"}},
      {{"", 1}, {}},
  };
  for (const Case& c : kCases) {
    m_engine.calls.clear();
    saveDialogs.clear();
    saveAnswer = c.chosen;
    form.ActSaveAs->trigger();
    // Both filters are offered, with no extension and the movie's own name.
    EXPECT_EQ(saveDialogs, QStringList({"Flash Files(*.swf)|*.swf|Flash Files(*.exe)|*.exe|  movie.swf"}));
    EXPECT_EQ(ExportCalls(), c.calls) << c.chosen.path.toStdString();
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(ExportFlowsTest, ASaveThatFailsIsSaidAndTheChangesStay) {
  TMainForm& form = Form();
  Export().PlayerStubFile = m_out.Path() + "player.dll";  // not there
  OpenMovie("movie.swf");
  m_engine.modified = true;
  m_engine.saveFails = true;
  const QString failed = "! " + Lang(lang::IDS_MessageBox_WriteFailed);
  form.ActSave->trigger();
  EXPECT_EQ(ExportCalls(), QStringList({"SaveFile"}));
  // The failure is reported after the save call returns, so the message is waited for.
  ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 5000));
  EXPECT_EQ(messages, QStringList({failed}));
  EXPECT_TRUE(m_engine.modified) << "the changes are still there to save";
  // After a save that went well, a conversion's failure is the conversion's, said once.
  m_engine.saveFails = false;
  form.ActSave->trigger();
  // A save that succeeds clears the modified flag.
  EXPECT_FALSE(m_engine.modified);
  messages.clear();
  saveAnswer = {m_out.Path() + "x.exe", 1};
  m_engine.exportSwfWritesNothing = true;
  form.edtFlashFile->SetText(m_files.Path() + "movie.swf");
  form.ActConvert->trigger();
  ASSERT_TRUE(Deliver([&] { m_engine.PostError(23); }));  // the conversion's own report
  // Pending events are flushed so that a second message, if any were queued, would show up before
  // the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, QStringList({failed}));

  // A projector is saved with the player beside the program: without it nothing is saved, the question comes
  // again at the close, and answering Yes keeps the window open.
  m_engine.exportSwfWritesNothing = false;
  // A projector cannot be saved without the player file set above.
  OpenMovie("game.exe");
  m_engine.modified = true;
  form.ActSave->trigger();
  EXPECT_EQ(ExportCalls(), QStringList());
  EXPECT_EQ(messages, QStringList({failed}));
  saveAnswer = {m_out.Path() + "copy.exe", 2};
  messages.clear();
  form.ActSaveAs->trigger();
  EXPECT_EQ(ExportCalls(), QStringList());
  EXPECT_EQ(messages, QStringList({failed}));
  form.show();
  // Yes tries the save, which fails for the same reason, and the window stays. No closes it
  // without saving.
  for (const bool yes : {true, false}) {
    messages.clear();
    answer = yes;
    form.close();
    EXPECT_EQ(messages.value(0), "? Save changes to flash <game>?");
    EXPECT_EQ(messages.value(1), yes ? failed : QString());
    EXPECT_EQ(form.isVisible(), yes);
  }
  EXPECT_EQ(ExportCalls(), QStringList());
}

// Closing with Yes to the save question waits for the engine's answer: the window goes once the movie is written,
// and stays with the changes when the engine reports that it could not write it.
TEST_F(ExportFlowsTest, ClosingWaitsForTheSaveAndStaysWhenItFails) {
  TMainForm& form = Form();
  const QString failed = "! " + Lang(lang::IDS_MessageBox_WriteFailed);
  struct Case {
    bool fails;
    bool slow;
  };
  // A save that fails at once, a save that completes later, and a save that completes at once.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "fails " << c.fails << " slow " << c.slow);
    OpenMovie("movie.swf");
    form.show();
    m_engine.modified = true;
    m_engine.saveFails = c.fails;
    // With saveTakesTime the save completes only later, so the close has to wait for it.
    m_engine.saveTakesTime = c.slow;
    messages.clear();
    answer = true;
    form.close();
    EXPECT_EQ(messages.value(0), "? Save changes to flash <movie>?");
    // Exactly one save is made for the close.
    EXPECT_EQ(ExportCalls().count("SaveFile"), 1);
    if (c.fails) {
      EXPECT_TRUE(form.isVisible()) << "the window waits for the save";
      ASSERT_TRUE(WaitUntil([&] { return messages.size() > 1; }, 5000));
      EXPECT_EQ(messages.value(1), failed);
      // Pending events are run so that a close still queued would have taken effect.
      QCoreApplication::processEvents();
      EXPECT_TRUE(form.isVisible());
      EXPECT_TRUE(m_engine.modified) << "the changes are still there to save";
      // Closing again asks again.
      messages.clear();
      answer = false;
      // Answering No closes without saving, which is why the window is gone at the shared check
      // below.
      form.close();
      EXPECT_EQ(messages, QStringList({"? Save changes to flash <movie>?"}));
    } else if (c.slow) {
      EXPECT_TRUE(form.isVisible()) << "the window waits for the save";
      form.close();  // a second close while the save runs asks nothing more
      EXPECT_EQ(messages.size(), 1);
      // The window closes once the slow save completes.
      EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }, 5000));
    }
    // All three cases end with the window closed.
    EXPECT_FALSE(form.isVisible());
    m_engine.calls.clear();
  }
}

}  // namespace
