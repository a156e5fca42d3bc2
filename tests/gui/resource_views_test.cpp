// The views of a parsed movie over the fake engine: the tree's texts and its lazy fill, the check boxes, what a
// selected node shows (properties, frame placements, script text, preview) and the image thumbnails.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include "gui/controls/image_list.h"
#include "gui/controls/qel_list_view.h"
#include "gui/controls/qsci.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/features/resource_views.h"
#include "tests/gui/support/movie_fixture.h"

namespace {

// The fake engine m_engine is scripted before a movie is opened. The helpers then read the form's
// tree and the preview's two tables back as text.
class ResourceViewsTest : public MovieFormTest {
 protected:
  CResourceViewsFeature& Views() { return *Form().ResourceViews; }
  // This is the movie's own node, and the categories are its children.
  QTreeWidgetItem* Root() { return Form().tvSwfRes->topLevelItem(0); }
  // The category whose text begins with `name`.
  QTreeWidgetItem* Category(const QString& name) {
    for (int i = 0; i < Root()->childCount(); ++i) {
      if (Root()->child(i)->text(0).startsWith(name + "(")) return Root()->child(i);
    }
    return nullptr;
  }
  // The tests rely on making a node current to run the view's selection handling, which fills
  // categories and updates the preview.
  void Select(QTreeWidgetItem* node) { Form().tvSwfRes->setCurrentItem(node); }
  // The tree as indented lines, "text [state]".
  static void Dump(QTreeWidgetItem* node, int depth, QStringList& lines) {
    // Each line gets two spaces per level and the numeric check state, so one list shows both the
    // structure and the check states.
    lines.push_back(QString(depth * 2, ' ') + node->text(0) + " [" + QString::number(NodeCheckState(node)) + "]");
    for (int i = 0; i < node->childCount(); ++i) Dump(node->child(i), depth + 1, lines);
  }
  QStringList Tree() {
    QStringList lines;
    // A tree with no movie node reads as an empty list.
    if (Root() != nullptr) Dump(Root(), 0, lines);
    return lines;
  }
  QStringList TagRows() {
    QStringList rows;
    QTableWidget* list = Preview().lsvTagInfo;
    // Column 0 holds the caption and column 1 the value, in the same form as Lines in the row
    // tests.
    for (int r = 0; r < list->rowCount(); ++r) rows.push_back(list->item(r, 0)->text() + "=" + list->item(r, 1)->text());
    return rows;
  }
  QStringList FrameRows() {
    QStringList rows;
    QTableWidget* list = Preview().lsvFrameInfo;
    for (int r = 0; r < list->rowCount(); ++r) {
      QStringList cells;
      // Cells that were never set read as empty text instead of being used through a null item.
      for (int c = 0; c < list->columnCount(); ++c) cells.push_back(list->item(r, c) ? list->item(r, c)->text() : "");
      rows.push_back(cells.join('|'));
    }
    return rows;
  }

  // One movie with items of every kind.
  void ScriptEveryKind() {
    // The vectors line up by index with each kind's items. images holds type codes; sounds and
    // texts hold one entry per item; spriteFrames holds one frame list per sprite. scripts holds
    // owner type, owner id, line count and name, with scriptTexts at the same index.
    m_engine.items[rkImage] = {{"DefineBitsLossless", 20, 4}, {"DefineBitsJPEG2", 21, 6}};
    m_engine.images = {{2}, {1}};
    m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
    m_engine.items[rkSound] = {{"DefineSound", 14, 8}, {"SoundStreamHead", 18, 0}};
    m_engine.sounds = {{}, {2, 3, 1, 1, 1152, true}};
    m_engine.items[rkText] = {{"DefineText", 11, 10}, {"DefineEditText", 37, 11}};
    m_engine.texts = {{}, {}};
    m_engine.items[rkSprite] = {{"DefineSprite", 39, 12}, {"DefineSprite", 39, 13}};
    m_engine.spriteFrames = {{{1, {}}, {2, {}}}, {{1, {}}}};
    m_engine.scripts = {{1, 12, 3, "Sprite 12 Frame 1"}, {0, 0, 1, "Frame 1"}};
    m_engine.scriptTexts = {"stop();\n", "play();\n"};
    m_engine.frames = {{1, {}}, {2, {}}};
    m_engine.items[rkOther] = {{"ExportAssets", 56, 0}};
  }
};

// Before any fill, a category shows its count and only its first item. The first sprite already
// lists both of its frames.
TEST_F(ResourceViewsTest, TreeShowsEachCategoryWithItsFirstItem) {
  ScriptEveryKind();
  ASSERT_TRUE(OpenParsed(AddMovie("every.swf")));
  EXPECT_EQ(Tree(), QStringList({
                        "every.swf [1]",
                        "  Image(2) [1]",
                        "    Image 4 [1]",
                        "  Shape(1) [1]",
                        "    Shape 1 [1]",
                        "  Sound(2) [1]",
                        "    Sound 8 [1]",
                        "  Text(2) [1]",
                        "    Static Text 10 [1]",
                        "  Sprite(2) [1]",
                        "    Sprite 12 [1]",
                        "      Frame 1 [1]",
                        "      Frame 2 [1]",
                        "  Action(2) [1]",
                        "    Sprite 12 Frame 1 [1]",
                        "  Frame(2) [1]",
                        "    Frame 1 [1]",
                        "  Others(1) [1]",
                        "    Export assets 1 [1]",
                    }));
  EXPECT_TRUE(Root()->isExpanded());
  // The category's data comes from the first script's owner type 1; owner type 13 gives
  // rkAS3Script, as the next test shows.
  EXPECT_EQ(CResourceViewsFeature::NodeData(Category("Action")), rkScript) << "the first script is no AS3 script";
  // Filled: the later items, named as the first sprite's frames are not.
  for (const char* name : {"Sound", "Text", "Sprite", "Action", "Frame"}) Views().FillCategoryItems(Category(name));
  const QStringList filled = Tree();
  for (const char* line : {"    Streaming Sound 0 [1]", "    Dynamic Text 11 [1]", "    Sprite 13 [1]", "      Frame 1 [1]",
                           "    Frame 1 [1]", "    Frame 2 [1]"}) {
    EXPECT_TRUE(filled.contains(line)) << line << "\n" << filled.join('\n').toStdString();
  }
  EXPECT_EQ(CResourceViewsFeature::NodeData(Category("Action")->child(1)), 0) << "a script's Data is its owner";
  EXPECT_EQ(CResourceViewsFeature::NodeData(Category("Frame")->child(1)), 2) << "a frame's Data is its index";
}

TEST_F(ResourceViewsTest, AnAS3MovieHasTheScriptCategory13) {
  m_engine.scripts = {{13, 0, 10, "Main"}};
  ASSERT_TRUE(OpenParsed(AddMovie("as3.swf")));
  ASSERT_NE(Category("Action"), nullptr);
  EXPECT_EQ(CResourceViewsFeature::NodeData(Category("Action")), rkAS3Script);
}

// Two categories hold 500 items each. This checks that a category is filled by selecting it, by
// expanding it, or by checking the root, and only once.
TEST_F(ResourceViewsTest, ACategoryIsFilledWhenSelectedExpandedOrItsRootChecked) {
  std::vector<CharacterInfo> shapes;
  for (uint32_t id = 1; id <= 500; ++id) shapes.push_back({"DefineShape", 2, id});
  m_engine.items[rkShape] = shapes;
  m_engine.items[rkButton] = shapes;
  m_engine.items[rkFont] = {{"DefineFont2", 48, 1}};
  m_engine.fonts.resize(1);
  m_engine.fonts[0].fontName = "Arial";
  ASSERT_TRUE(OpenParsed(AddMovie("many.swf")));
  QTreeWidgetItem* shapeCategory = Category("Shape");
  QTreeWidgetItem* buttonCategory = Category("Button");
  QTreeWidgetItem* fontCategory = Category("Font");
  EXPECT_EQ(shapeCategory->childCount(), 1);
  Select(fontCategory);
  EXPECT_EQ(fontCategory->childCount(), 1) << "a category of one item stays as it is";
  Select(shapeCategory);
  ASSERT_EQ(shapeCategory->childCount(), 500);
  // The names follow the character ids 1 to 500 in order.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(shapeCategory->child(i)->text(0), "Shape " + QString::number(i + 1));
  // The label joins the movie's name without .swf and the category text.
  EXPECT_EQ(Preview().lblSwfName->text(), "many :: Shape(500)");
  Select(shapeCategory->child(0));  // a category filled once is not filled again
  Select(shapeCategory);
  EXPECT_EQ(shapeCategory->childCount(), 500);
  buttonCategory->setExpanded(true);
  EXPECT_EQ(buttonCategory->childCount(), 500);

  // The root's check box takes every item, filled first.
  ASSERT_TRUE(OpenParsed(AddMovie("again.swf")));
  Views().ToggleNodeChecked(Root());
  EXPECT_EQ(Category("Shape")->childCount(), 500);
  EXPECT_EQ(NodeCheckState(Category("Shape")->child(499)), ncsChecked);
  EXPECT_EQ(NodeCheckState(Root()), ncsChecked);
}

TEST_F(ResourceViewsTest, CheckingACategoryTakesTheItemsItDoesNotShowYet) {
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}, {"DefineShape", 2, 2}, {"DefineShape", 2, 3}};
  m_engine.items[rkFont] = {{"DefineFont2", 48, 4}, {"DefineFont2", 48, 5}};
  m_engine.fonts = {{}, {}};
  ASSERT_TRUE(OpenParsed(AddMovie("check.swf")));
  QTreeWidgetItem* shapes = Category("Shape");
  // Checking a category fills it first, so all three shapes come out checked. The root is only
  // partly checked because the fonts are not.
  Views().ToggleNodeChecked(shapes);
  ASSERT_EQ(shapes->childCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NodeCheckState(shapes->child(i)), ncsChecked);
  EXPECT_EQ(NodeCheckState(Root()), ncsPartlyChecked);

  // The one item shown checked, then the others come: the category is only partly checked.
  QTreeWidgetItem* fonts = Category("Font");
  // With one font shown, checking it makes its category checked. Expanding then adds the second
  // font unchecked, which brings the category down to partly checked.
  Views().ToggleNodeChecked(fonts->child(0));
  EXPECT_EQ(NodeCheckState(fonts), ncsChecked);
  fonts->setExpanded(true);
  ASSERT_EQ(fonts->childCount(), 2);
  EXPECT_EQ(NodeCheckState(fonts), ncsPartlyChecked);
  EXPECT_EQ(NodeCheckState(fonts->child(1)), ncsUnchecked);
}

TEST_F(ResourceViewsTest, APressOnACheckBoxTogglesItAndOnlyThere) {
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  ASSERT_TRUE(OpenParsed(AddMovie("press.swf")));
  TMainForm& form = Form();
  // The form is shown and sized so that CheckBoxRect gives a real on-screen rectangle for the
  // clicks.
  form.show();
  form.tvSwfRes->resize(300, 300);
  QTreeWidgetItem* shape = Category("Shape")->child(0);
  Category("Shape")->setExpanded(true);
  const QRect box = Views().CheckBoxRect(shape);
  ASSERT_TRUE(box.isValid());
  QTest::mouseClick(form.tvSwfRes->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(NodeCheckState(shape), ncsChecked);
  EXPECT_EQ(shape->data(0, Qt::CheckStateRole).toInt(), Qt::Checked) << "the box shows the state";
  EXPECT_EQ(NodeCheckState(Root()), ncsChecked);
  // A click 40 pixels right of the box lands on the node's text.
  QTest::mouseClick(form.tvSwfRes->viewport(), Qt::LeftButton, {}, QPoint(box.right() + 40, box.center().y()));
  EXPECT_EQ(NodeCheckState(shape), ncsChecked) << "a press on the text selects";
  EXPECT_EQ(form.tvSwfRes->currentItem(), shape);
}

TEST_F(ResourceViewsTest, SelectingAnItemShowsItsRowsAndPlaysItsMovie) {
  ScriptEveryKind();
  m_engine.items[rkImage][0].dataSize = 10;
  // Image type code 2 reads PNG, and these bounds, taken as pixels, give 40 * 81.
  m_engine.items[rkImage][0].boundXmax = 40;  // a lossless bitmap's bounds come in pixels
  m_engine.items[rkImage][0].boundYmax = 81;
  ASSERT_TRUE(OpenParsed(AddMovie("items.swf")));
  TPreSwfForm& preview = Preview();
  m_engine.calls.clear();
  m_player->commands.clear();
  Select(Category("Image")->child(0));
  EXPECT_EQ(TagRows(), QStringList({"Tag Type=DefineBitsLossless(20)", "Character ID=4", "Data Size=10(0xA)",
                                    "Offset=0", "Bounds=(0, 0)-[40 * 81]", "Image Type=PNG"}));
  EXPECT_EQ(preview.lblSwfName->text(), "items :: Image(2) :: Image 4");
  EXPECT_EQ(preview.grbFileInfo->title(), "Tag Information");
  // The recorded call holds kind 1, the item's index 0 and -1 for no sprite frame. It writes the
  // temporary movie that the player then plays.
  EXPECT_TRUE(m_engine.calls.contains("ExportSWF(1,0,-1," + globals::TempSwfFile + ")"));
  EXPECT_TRUE(m_player->commands.contains("Play"));
  EXPECT_TRUE(preview.FlashPlayer->View()->isVisibleTo(&preview));
  EXPECT_EQ(Form().State.LastImageNodeIndex, 0);

  // An edit text is remembered for the text page.
  Views().FillCategoryItems(Category("Text"));
  Select(Category("Text")->child(1));
  EXPECT_EQ(Form().State.SelectedTextIndex, 1);
  // That is five character rows plus the fifteen rows TextRows builds for an edit text.
  EXPECT_EQ(TagRows().size(), 5 + 15);
  EXPECT_TRUE(TagRows().contains("Is Password=NO"));

  // A script shows its text, not a movie.
  m_engine.calls.clear();
  Select(Category("Action")->child(0));
  // The rows come from the script's owner type 1, owner id 12 and line count 3. The text comes
  // from scriptTexts at the same index.
  EXPECT_EQ(TagRows(), QStringList({"Owner Type=1", "Owner ID=12", "Line Count=3"}));
  EXPECT_EQ(preview.EditScriptText->text(), "stop();\n");
  EXPECT_TRUE(preview.EditScriptText->isVisibleTo(&preview));
  EXPECT_FALSE(preview.FlashPlayer->View()->isVisibleTo(&preview));
  EXPECT_EQ(m_engine.CallCount("ExportSWF(10,0,-1," + globals::TempSwfFile + ")"), 0);

  // The others have no movie.
  Select(Category("Others")->child(0));
  // There are five character rows only and no rows for a type.
  EXPECT_EQ(TagRows().size(), 5);
  EXPECT_FALSE(preview.FlashPlayer->View()->isVisibleTo(&preview));
}

// A placement's translation of 206 and -10, divided by 20, reads 10.3 and -0.5. An rkOther
// placement is labelled Import assets with its id.
TEST_F(ResourceViewsTest, AFrameShowsWhatItPlaces) {
  Placement shape;
  shape.depth = 1;
  shape.characterType = rkShape;
  shape.characterId = 3;
  shape.characterName = "ball";
  shape.translateX = 206;
  shape.translateY = -10;
  shape.scaleX = 1;
  shape.scaleY = 0.5;
  shape.rotateSkew1 = 0.3;
  shape.colorTransform = "[r:1]";
  Placement removed;  // id 0: not listed
  removed.depth = 2;
  Placement imported = shape;
  imported.characterType = rkOther;
  imported.characterId = 9;
  // Frame 2 places only the id-0 placement, so it has no rows.
  m_engine.frames = {{1, {shape, removed, imported}}, {2, {removed}}};
  m_engine.items[rkSprite] = {{"DefineSprite", 39, 5}};
  m_engine.spriteFrames = {{{1, {shape}}}};
  ASSERT_TRUE(OpenParsed(AddMovie("frames.swf")));
  TPreSwfForm& preview = Preview();
  Select(Category("Frame")->child(0));
  EXPECT_EQ(FrameRows(), QStringList({"1|Shape(3)|ball|10.3, -0.5|1.000, 0.500|0.3, 0.0|[r:1]",
                                      "1|Import assets(9)|ball|10.3, -0.5|1.000, 0.500|0.3, 0.0|[r:1]"}));
  EXPECT_TRUE(preview.lsvFrameInfo->isVisibleTo(&preview));
  EXPECT_FALSE(preview.lsvTagInfo->isVisibleTo(&preview));
  EXPECT_EQ(preview.grbFileInfo->title(), "Frame Information");

  // A frame that places nothing is still played.
  Views().FillCategoryItems(Category("Frame"));
  m_engine.calls.clear();
  Select(Category("Frame")->child(1));
  EXPECT_TRUE(FrameRows().isEmpty());
  // The export is still made for the frame with no rows: kind 11, index 1.
  EXPECT_EQ(m_engine.CallCount("ExportSWF(11,1,-1," + globals::TempSwfFile + ")"), 1);

  // A sprite's frame.
  m_engine.calls.clear();
  Select(Category("Sprite")->child(0)->child(0));
  EXPECT_EQ(FrameRows().size(), 1);
  // For a frame inside a sprite, the call holds sprite index 0 and frame 0 in the third place
  // instead of -1.
  EXPECT_EQ(m_engine.CallCount("ExportSWF(9,0,0," + globals::TempSwfFile + ")"), 1);
  EXPECT_EQ(preview.lblSwfName->text(), "frames :: Sprite(1) :: Sprite 5 :: Frame 1");
}

// When an export writes no file, the preview must not play the previous item's movie.
TEST_F(ResourceViewsTest, AnItemWhoseExportWritesNothingShowsNoMovie) {
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}, {"DefineShape", 2, 2}};
  ASSERT_TRUE(OpenParsed(AddMovie("stale.swf")));
  Views().FillCategoryItems(Category("Shape"));
  Select(Category("Shape")->child(0));
  // The first selection writes TempSwfFile, so the second can show that the old file was removed.
  ASSERT_TRUE(QFileInfo::exists(globals::TempSwfFile));
  m_engine.exportSwfWritesNothing = true;
  m_player->commands.clear();
  Select(Category("Shape")->child(1));
  EXPECT_FALSE(QFileInfo::exists(globals::TempSwfFile)) << "the previous item's movie is gone";
  EXPECT_EQ(m_player->commands.filter("Load").size(), 0);
  EXPECT_FALSE(Preview().FlashPlayer->View()->isVisibleTo(&Preview()));
  EXPECT_EQ(TagRows().size(), 5) << "the rows are still shown";
}

TEST_F(ResourceViewsTest, AnItemTheEngineNoLongerHasShowsNothing) {
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}, {"DefineShape", 2, 2}};
  // The category is labelled with the count the engine reports, while the fill only makes nodes
  // for items the engine actually returns.
  m_engine.counts[rkShape] = 5;  // the collection says more than it gives
  ASSERT_TRUE(OpenParsed(AddMovie("gone.swf")));
  QTreeWidgetItem* shapes = Category("Shape");
  EXPECT_EQ(shapes->text(0), "Shape(5)");
  Views().FillCategoryItems(shapes);
  EXPECT_EQ(shapes->childCount(), 2) << "the fill stops at the first item that is not there";
  Select(shapes->child(1));
  // The second item is removed after its node is made. Selecting away and back looks it up again,
  // finds nothing, and clears the rows and the player.
  m_engine.items[rkShape].pop_back();  // gone while its node is shown
  Select(shapes->child(0));
  Select(shapes->child(1));
  EXPECT_TRUE(TagRows().isEmpty());
  EXPECT_FALSE(Preview().FlashPlayer->View()->isVisibleTo(&Preview()));
}

// Selecting the root reloads the movie's original file and its header rows.
TEST_F(ResourceViewsTest, TheRootShowsTheMovieAgain) {
  m_engine.items[rkShape] = {{"DefineShape", 2, 1}};
  m_engine.header.frameRate = 29.96875;
  m_engine.header.dataSize = 1234;
  m_engine.backgroundColor = 0x0000FF;
  m_engine.header.backgroundColor = 0x0000FF;
  const QString movie = AddMovie("root.swf");
  ASSERT_TRUE(OpenParsed(movie));
  Select(Category("Shape")->child(0));
  m_player->commands.clear();
  Select(Root());
  // The player records Load with the byte count of the data it was given. Finding its position
  // lets the test check that Play comes right after.
  const qsizetype load = m_player->commands.indexOf("Load(" + QString::number(QFileInfo(movie).size()) + ")");
  ASSERT_GE(load, 0) << m_player->commands.join(", ").toStdString();
  EXPECT_EQ(m_player->commands.value(load + 1), "Play");
  // For the root, the label is the full path, while items use the name without .swf.
  EXPECT_EQ(Preview().lblSwfName->text(), movie);
  EXPECT_EQ(Preview().grbFileInfo->title(), "Movie Information");
  const QStringList rows = TagRows();
  ASSERT_EQ(rows.size(), 9);
  EXPECT_EQ(rows[0], "File Name=root.swf");
  // The file's own size, not the 1234 bytes its header claims.
  EXPECT_EQ(rows[1], "File Size=" + QString::number(QFileInfo(movie).size()) + " bytes");
  EXPECT_EQ(rows[5], "Frame Rate=29.96875");
  EXPECT_EQ(rows[8], "Background color=0000FF");
}

TEST_F(ResourceViewsTest, ThumbnailsOfTheExportedImages) {
  m_engine.items[rkImage] = {{"DefineBitsLossless", 20, 4}, {"DefineBits", 6, 6}, {"DefineBitsJPEG2", 21, 8}};
  // The type codes 2, 1 and 0 give the .png, .jpg and .bmp names of ThumbnailFileName.
  m_engine.images = {{2}, {1}, {0}};
  QImage tall(40, 80, QImage::Format_RGB32);
  tall.fill(Qt::blue);
  QImage square(95, 95, QImage::Format_RGB32);
  square.fill(Qt::green);
  m_engine.pictures = {{4, tall}, {8, square}};  // image 6 has no file
  m_engine.backgroundColor = 0x0000FF;           // red
  ASSERT_TRUE(OpenParsed(AddMovie("images.swf")));
  // The export of thumbnails is posted and then awaited through the running flag that the form
  // clears.
  m_engine.PostExport(100);
  ASSERT_TRUE(WaitUntil([&] { return !Form().State.ThumbnailExportRunning; }, 5000));
  EXPECT_TRUE(QFileInfo::exists(globals::TempImageDir + "image/image4.png"));

  Select(Category("Image"));
  TPreSwfForm& preview = Preview();
  EXPECT_TRUE(preview.lsvImage->isVisibleTo(&preview));
  EXPECT_FALSE(preview.FlashPlayer->View()->isVisibleTo(&preview));
  // Only images that have a picture get a thumbnail. Positions keep each one's item index, 0 and
  // 2, and skip image 6.
  EXPECT_EQ(Form().State.ThumbnailNames, QStringList({"image4.png", "image8.bmp"}));
  EXPECT_EQ(Form().State.ThumbnailPositions, QList<int>({0, 2}));
  EXPECT_EQ(preview.lsvImage->model()->rowCount(), 2);
  TImageList& thumbnails = *Views().ilThumb;
  ASSERT_EQ(thumbnails.Count(), 2);
  const QImage first = thumbnails.Image(0).toImage();
  // A 40 by 80 picture fits as 48 by 95. Centring leaves (95 - 48) / 2 = 23.5, so it starts at x
  // 23, fills columns 23 to 70, and shows the background beside it.
  EXPECT_EQ(first.size(), QSize(95, 95));
  // 40 by 80 becomes 48 by 95 at x 23, on the movie's background.
  EXPECT_EQ(first.pixelColor(22, 50), QColor(Qt::red));
  EXPECT_EQ(first.pixelColor(23, 50), QColor(Qt::blue));
  EXPECT_EQ(first.pixelColor(70, 50), QColor(Qt::blue));
  EXPECT_EQ(first.pixelColor(71, 50), QColor(Qt::red));
  // A 95 by 95 picture fills its thumbnail completely.
  EXPECT_EQ(thumbnails.Image(1).toImage().pixelColor(0, 0), QColor(Qt::green));

  // Selecting an image selects its own thumbnail, also past one that is missing.
  Views().FillCategoryItems(Category("Image"));
  // Item index 2 is found in ThumbnailPositions at row 1, which is the row that gets selected.
  Select(Category("Image")->child(2));
  EXPECT_EQ(preview.lsvImage->currentIndex().row(), 1);
}

}  // namespace
