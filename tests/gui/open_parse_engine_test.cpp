// Opening and parsing a corpus movie in the main window over the real engine (registered in a scratch registry,
// reached through COM): the tree shows every kind with the count the document's own catalogue reports
// (swfprobe items), thumbnails come from the engine's image files, and items show their texts.
#include <QTableWidget>
#include <QTreeWidget>

#include <map>

#include "gui/controls/image_list.h"
#include "gui/controls/qsci.h"
#include "gui/features/resource_views.h"
#include "tests/gui/support/engine_form_fixture.h"

namespace {

const QString kMovie = QStringLiteral(TARNWICK_CORPUS_DIR "/gnash/testsuite/movies.all/tic_tac2.swf");

using OpenParseOverTheEngine = EngineFormTest;

// The number of items of each kind in the movie's catalogue, by the tree's category name; main-timeline frames
// only (a sprite's frames print as frame blocks of their sprite).
std::map<QString, int> CatalogueCounts(const QString& movie) {
  const QString items = Probe({"items", movie});
  const std::map<QString, QString> names = {
      {"image", "Image"}, {"shape", "Shape"}, {"morph", "Morph"}, {"sound", "Sound"}, {"video", "Video"},
      {"font", "Font"},   {"text", "Text"},   {"button", "Button"}, {"sprite", "Sprite"}, {"script", "Action"},
      {"frame", "Frame"}, {"other", "Others"}};
  std::map<QString, int> counts;
  bool blockStart = true;
  for (const QString& line : items.split('\n')) {
    if (line.isEmpty()) {
      blockStart = true;
      continue;
    }
    if (!blockStart) continue;
    blockStart = false;
    const QStringList words = line.split(' ');
    if (words[0] == "frame" && words.value(1) != "0") continue;
    if (const auto name = names.find(words[0]); name != names.end()) ++counts[name->second];
  }
  return counts;
}

TEST_F(OpenParseOverTheEngine, ACorpusMovieShowsItsCatalogue) {
  ASSERT_TRUE(QFileInfo::exists(kMovie)) << kMovie.toStdString();
  const std::map<QString, int> expected = CatalogueCounts(kMovie);
  ASSERT_FALSE(expected.empty()) << "swfprobe items gave nothing";
  ASSERT_GT(expected.count("Image"), 0u);
  ASSERT_NO_FATAL_FAILURE(OpenParsed(kMovie));
  TMainForm& form = *m_form;
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
  EXPECT_EQ(form.State.MovieShortName, "tic_tac2");

  QTreeWidgetItem* root = form.tvSwfRes->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "tic_tac2.swf");
  std::map<QString, int> shown;
  std::map<QString, QTreeWidgetItem*> categories;
  for (int i = 0; i < root->childCount(); ++i) {
    const QString text = root->child(i)->text(0);
    const QString name = text.section('(', 0, 0);
    shown[name] = text.section('(', 1).chopped(1).toInt();
    categories[name] = root->child(i);
  }
  EXPECT_EQ(shown, expected);

  // Every image has its thumbnail, read from the file the engine wrote.
  form.tvSwfRes->setCurrentItem(categories["Image"]);
  EXPECT_EQ(form.ResourceViews->ilThumb->Count(), expected.at("Image"));
  EXPECT_EQ(form.State.ThumbnailNames.size(), expected.at("Image"));

  // A script shows its decompiled text; every text item shows all fifteen text rows, a static one 0s and NOs.
  QTreeWidgetItem* scripts = categories["Action"];
  ASSERT_NE(scripts, nullptr);
  form.tvSwfRes->setCurrentItem(scripts->child(0));
  EXPECT_FALSE(form.PreSwfForm->EditScriptText->text().trimmed().isEmpty());
  QTreeWidgetItem* texts = categories["Text"];
  ASSERT_NE(texts, nullptr);
  form.ResourceViews->FillCategoryItems(texts);
  ASSERT_EQ(texts->childCount(), expected.at("Text"));
  for (int i = 0; i < texts->childCount(); ++i) {
    form.tvSwfRes->setCurrentItem(texts->child(i));
    QTableWidget* rows = form.PreSwfForm->lsvTagInfo;
    ASSERT_EQ(rows->rowCount(), 5 + 15) << texts->child(i)->text(0).toStdString();
    if (texts->child(i)->text(0).startsWith("Static Text")) {
      EXPECT_EQ(rows->item(5 + 12, 1)->text(), "NO") << "a static text has no password flag";
      EXPECT_EQ(rows->item(5 + 6, 1)->text(), "0") << "nor a margin";
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

}  // namespace
