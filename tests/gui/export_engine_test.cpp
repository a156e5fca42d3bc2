// The export, FLA export and conversion commands over the real engine on a corpus movie: the whole movie goes
// into one folder per kind of its tree, the FLA rebuild writes its command script, and a movie goes into a
// projector and comes back out unchanged. The engine takes the projector's player from beside the test program,
// where the build puts a stand-in.
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

#include <map>

#include "gui/controls/ribbon_bar.h"
#include "gui/core/file_dialog.h"
#include "gui/core/shell_opener.h"
#include "gui/features/export_flows.h"
#include "gui/features/resource_views.h"
#include "tests/gui/support/engine_form_fixture.h"
#include "tests/gui/support/qt_print.h"

namespace {

const QString kMovie = QStringLiteral(TARNWICK_CORPUS_DIR "/gnash/testsuite/movies.all/tic_tac2.swf");

// The folder the engine writes a kind into, by the tree's category name.
const std::map<QString, QString> kKindFolders = {
    {"Image", "image"}, {"Shape", "shape"}, {"Morph", "morph"}, {"Sound", "sound"},   {"Video", "video"},
    {"Font", "font"},   {"Text", "text"},   {"Button", "button"}, {"Sprite", "sprite"}, {"Action", "actions"},
    {"Frame", "frame"}, {"Others", "other"}};

class ExportOverTheEngine : public EngineFormTest {
 protected:
  void SetUp() override {
    EngineFormTest::SetUp();
    SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url.toLocalFile());
      return true;
    });
    SetSaveDialogHandler([this](const QString&, const QString&, const QString&) { return SaveFileChoice{saveAs, 1}; });
  }
  void TearDown() override {
    EngineFormTest::TearDown();
    SetUrlOpener({});
    SetSaveDialogHandler({});
  }

  QStringList opened;  // the folders opened after an export
  QString saveAs;      // the save dialog's answer
};

TEST_F(ExportOverTheEngine, ExportsRebuildsAndConvertsACorpusMovie) {
  ASSERT_TRUE(QFileInfo::exists(kMovie)) << kMovie.toStdString();
  const QString stub = QCoreApplication::applicationDirPath() + "/player.dll";
  ASSERT_TRUE(QFileInfo::exists(stub)) << stub.toStdString();
  CScratchDir out;
  ASSERT_NO_FATAL_FAILURE(OpenParsed(kMovie));
  TMainForm& form = *m_form;
  ASSERT_TRUE(form.ActExportResTo->isEnabled());

  // The whole movie: a folder for every kind the tree shows.
  QTreeWidgetItem* root = form.tvSwfRes->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  QStringList expected;
  for (int i = 0; i < root->childCount(); ++i) {
    expected.push_back(kKindFolders.at(root->child(i)->text(0).section('(', 0, 0)));
  }
  expected.sort();
  form.ResourceViews->ToggleNodeChecked(root);
  form.ActExportRes->trigger();
  form.Export->txtFilepath->setText(out.Path());
  form.ActExportResTo->trigger();
  ASSERT_TRUE(form.State.ResExportRunning);
  ASSERT_TRUE(WaitUntil([&] { return !form.State.ResExportRunning; }, 120000));
  EXPECT_EQ(QDir(out.Path() + "tic_tac2").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
  EXPECT_EQ(opened, QStringList({out.Path() + "tic_tac2/"}));

  // The FLA rebuild.
  form.ActExportFLAPanel->trigger();
  form.edtFLAFile->SetText(out.Path());
  form.ActExporting->trigger();
  ASSERT_TRUE(form.State.FlaExportRunning);
  ASSERT_TRUE(WaitUntil([&] { return !form.State.FlaExportRunning; }, 120000));
  EXPECT_TRUE(QFileInfo(out.Path() + "tic_tac2_FLA/rebuildcommand.jsfl").isFile());

  // Into a projector and back.
  form.ActConvertPanel->trigger();
  saveAs = out.Path() + "game.exe";
  form.edtFlashFile->SetText(kMovie);
  form.ActConvert->trigger();
  const QByteArray movie = ReadWholeFile(kMovie);
  const qsizetype stubSize = ReadWholeFile(stub).size();
  const QByteArray projector = ReadWholeFile(saveAs);
  ASSERT_EQ(projector.size(), stubSize + movie.size() + 8);
  EXPECT_EQ(projector.mid(stubSize, movie.size()), movie);
  EXPECT_EQ(projector.right(8).left(4), QByteArray("\x56\x34\x12\xFA", 4));
  saveAs = out.Path() + "back.swf";
  form.edtFlashFile->SetText(out.Path() + "game.exe");
  form.ActConvert->trigger();
  EXPECT_EQ(ReadWholeFile(saveAs), movie);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();

  // A conversion into a folder that is not there writes nothing, and says so.
  saveAs = out.Path() + "gone/back.swf";
  form.ActConvert->trigger();
  EXPECT_EQ(messages, QStringList({Lang(lang::IDS_MessageBox_WriteFailed)}));
  form.close();
}

}  // namespace
