// Editing over the fake engine: what the edit step enables, the image edit step (the image to replace, browsing,
// OK and the thumbnails exported again, leaving the step) and the text page (its rows, fonts and values, choosing
// a row, and every change the user makes sent to the engine as one replacement of text, font, colour and alpha).
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "gui/controls/color_edit.h"
#include "gui/controls/image_list.h"
#include "gui/controls/picture_box.h"
#include "gui/controls/qel_list_view.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/globals.h"
#include "gui/features/resource_views.h"
#include "tests/gui/support/movie_fixture.h"

namespace {

class EditFlowsTest : public MovieFormTest {
 protected:
  template <class Control>
  Control* Find(const char* name) {
    auto* control = Form().findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QTreeWidgetItem* Category(const QString& name) {
    QTreeWidgetItem* root = Form().tvSwfRes->topLevelItem(0);
    for (int i = 0; root != nullptr && i < root->childCount(); ++i) {
      if (root->child(i)->text(0).startsWith(name + "(")) return root->child(i);
    }
    return nullptr;
  }
  // The image node or the text node at `position`, its category filled.
  QTreeWidgetItem* Node(const QString& category, int position) {
    Form().ResourceViews->FillCategoryItems(Category(category));
    return Category(category)->child(position);
  }
  // "action:caption" of each step button, "!" when disabled, "-" when hidden.
  QStringList StepButtons() {
    QStringList states;
    for (TVyrButton* button : {Form().btnUserManual, Form().btnPreview, Form().btnParse, Form().btnConvertFile}) {
      QAction* action = Form().BoundAction(button);
      states.push_back(button->isHidden() ? "-"
                                          : (action ? action->objectName() : "none") + ":" + button->Caption() +
                                                (button->isEnabled() ? "" : "!"));
    }
    return states;
  }
  QStringList TextRows() {
    QStringList rows;
    auto* list = Find<QListWidget>("lsvTextList");
    for (int r = 0; r < list->count(); ++r) {
      rows.push_back(list->item(r)->text() + "=" + list->item(r)->data(Qt::UserRole).toString() +
                     (list->item(r)->isSelected() ? " *" : ""));
    }
    return rows;
  }
  QStringList Calls(const QString& member) { return m_engine.calls.filter(QRegularExpression("^" + member + "\\(")); }

  // Three images, the middle one without a picture (so it has no thumbnail), two edit texts after static ones,
  // two fonts.
  void ScriptMovie() {
    m_engine.items[rkImage] = {{"DefineBitsLossless", 20, 4}, {"DefineBits", 6, 6}, {"DefineBitsLossless", 20, 9}};
    m_engine.images = {{2}, {1}, {2}};
    m_engine.pictures = {{4, Filled(30, 20, Qt::blue)}, {9, Filled(40, 10, Qt::green)}};
    m_engine.items[rkText] = {{"DefineText", 11, 10}, {"DefineEditText", 37, 11}, {"DefineText", 11, 12},
                              {"DefineEditText", 37, 13}};
    m_engine.texts.resize(4);
    m_engine.texts[1] = EditText("first", 2, 0x10, 0x20, 0x30, 128);
    m_engine.texts[3] = EditText("second", 3, 0xFF, 0, 0, 200);
    m_engine.items[rkFont] = {{"DefineFont2", 48, 2}, {"DefineFont2", 48, 3}};
    m_engine.fonts.resize(2);
    m_engine.fonts[0].fontName = "Arial";
    m_engine.fonts[1].fontName = "Courier";
  }
  static QImage Filled(int width, int height, Qt::GlobalColor color) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
  }
  static TextInfo EditText(const QString& text, uint32_t font, int r, int g, int b, int a) {
    TextInfo info;
    info.textString = text;
    info.usingFontId = font;
    info.colorR = r;
    info.colorG = g;
    info.colorB = b;
    info.colorA = a;
    return info;
  }
  // Opens the scripted movie and lets its thumbnail export end.
  bool OpenMovie(const QString& name = "edit.swf") {
    if (!OpenParsed(AddMovie(name))) return false;
    m_engine.PostExport(100);
    return WaitUntil([&] { return !Form().State.ThumbnailExportRunning; }, 5000);
  }
};

TEST_F(EditFlowsTest, TheEditStepEnablesWhatTheMovieHas) {
  struct Case {
    const char* name;
    bool images;
    bool editText;
    QStringList expected;
  };
  const Case kCases[] = {
      {"images, static texts only", true, false,
       {"ActHelpContent:Help Content", "ActBackTo3:Back", "ActEditImage:Images", "ActEditText:Dynamic Texts!"}},
      {"an edit text, no images", false, true,
       {"ActHelpContent:Help Content", "ActBackTo3:Back", "ActEditImage:Images!", "ActEditText:Dynamic Texts"}},
  };
  for (const Case& c : kCases) {
    m_engine.items.clear();
    if (c.images) m_engine.items[rkImage] = {{"DefineBits", 6, 1}};
    m_engine.items[rkText] = {{"DefineText", 11, 2}};
    if (c.editText) m_engine.items[rkText].push_back({"DefineEditText", 37, 3});
    ASSERT_TRUE(OpenParsed(AddMovie(QString(c.name).replace(' ', '_') + ".swf")));
    EXPECT_FALSE(Form().State.HasDynamicText) << c.name << ": cleared by the open";
    Form().ActEditSwf->trigger();
    EXPECT_EQ(StepButtons(), c.expected) << c.name;
    EXPECT_EQ(Form().State.HasDynamicText, c.editText) << c.name;
  }
}

TEST_F(EditFlowsTest, TheImageToReplaceIsTheImageItsThumbnailOrNodeStandsFor) {
  ScriptMovie();
  ASSERT_TRUE(OpenMovie());
  TMainForm& form = Form();
  CMainState& state = form.State;
  form.tvSwfRes->setCurrentItem(Category("Image"));  // builds the thumbnails: images 0 and 2
  ASSERT_EQ(state.ThumbnailPositions, QList<int>({0, 2}));
  form.ActEditSwf->trigger();

  // No thumbnail chosen: the first.
  form.ActEditImage->trigger();
  EXPECT_FALSE(form.pnlEditImages->isHidden());
  EXPECT_EQ(form.grbResources->title(), "Replace Images");
  EXPECT_TRUE(Preview().lsvImage->isVisibleTo(&Preview()));
  EXPECT_EQ(StepButtons(), QStringList({"ActHelpContent:Help Content", "ActBackTo7:Back", "ActReplace:OK!",
                                        "ActSave:Save!"}));
  EXPECT_EQ(state.SelectedImageIndex, 0);
  EXPECT_EQ(Find<QGroupBox>("grbOldImage")->title(), "image4.png(30 * 20)");
  EXPECT_EQ(Find<TPictureBox>("ImageOld")->Picture().pixelColor(0, 0), QColor(Qt::blue));

  // The second thumbnail is the third image.
  TQelListView* thumbnails = Preview().lsvImage;
  const QModelIndex second = thumbnails->model()->index(1, 0);
  thumbnails->setCurrentIndex(second);
  Q_EMIT thumbnails->clicked(second);
  EXPECT_EQ(state.SelectedImageIndex, 2);
  EXPECT_EQ(state.SelectedImageFile, globals::TempImageDir + "image/image9.png");
  EXPECT_EQ(Find<QGroupBox>("grbOldImage")->title(), "image9.png(40 * 10)");

  // Leaving the step and coming back takes the thumbnail chosen in the list.
  form.ActBackTo7->trigger();
  form.ActEditImage->trigger();
  EXPECT_EQ(state.SelectedImageIndex, 2);

  // A tree node: the image without a thumbnail shows no old picture; the third image its own thumbnail.
  form.tvSwfRes->setCurrentItem(Node("Image", 1));
  EXPECT_EQ(state.SelectedImageIndex, 1);
  EXPECT_EQ(state.SelectedImageFile, "");
  EXPECT_TRUE(Find<TPictureBox>("ImageOld")->Picture().isNull());
  EXPECT_EQ(Find<QGroupBox>("grbOldImage")->title(), "");
  form.tvSwfRes->setCurrentItem(Node("Image", 2));
  EXPECT_EQ(state.SelectedImageIndex, 2);
  EXPECT_EQ(Find<QGroupBox>("grbOldImage")->title(), "image9.png(40 * 10)");
}

TEST_F(EditFlowsTest, WithoutThumbnailsTheImageLastSelectedInTheTreeIsTaken) {
  ScriptMovie();
  ASSERT_TRUE(OpenMovie());
  TMainForm& form = Form();
  form.tvSwfRes->setCurrentItem(Node("Image", 2));
  ASSERT_TRUE(form.State.ThumbnailNames.isEmpty()) << "no thumbnails until the image category is shown";
  form.ActEditSwf->trigger();
  form.ActEditImage->trigger();
  EXPECT_EQ(form.State.ThumbnailNames.size(), 2) << "built by the step";
  EXPECT_EQ(form.State.SelectedImageIndex, 2);
  EXPECT_EQ(Find<QGroupBox>("grbOldImage")->title(), "image9.png(40 * 10)");
}

TEST_F(EditFlowsTest, OkReplacesTheChosenImageAndTheThumbnailsComeAgain) {
  ScriptMovie();
  ASSERT_TRUE(OpenMovie());
  TMainForm& form = Form();
  form.tvSwfRes->setCurrentItem(Category("Image"));
  form.ActEditSwf->trigger();
  form.ActEditImage->trigger();
  TQelListView* thumbnails = Preview().lsvImage;
  Q_EMIT thumbnails->clicked(thumbnails->model()->index(1, 0));

  // Browsing: only existing files; a cancelled dialog changes nothing.
  form.ActBrowseImage->trigger();
  EXPECT_EQ(dialogs, QStringList({"Image Files|*.jpg; *.bmp; *.png; *.gif; *.pcx"}));
  EXPECT_EQ(StepButtons()[2], "ActReplace:OK!");
  const QString picture = m_files.Path() + "red.png";
  ASSERT_TRUE(Filled(12, 34, Qt::red).save(picture));
  dialogAnswer = picture;
  form.ActBrowseImage->trigger();
  EXPECT_EQ(Find<QLineEdit>("txtImageFile")->text(), picture);
  EXPECT_EQ(Find<QGroupBox>("grbNewImage")->title(), "red.png(12 * 34)");
  EXPECT_EQ(StepButtons(), QStringList({"ActHelpContent:Help Content", "ActBackTo7:Back", "ActReplace:OK",
                                        "ActSave:Save"}));

  m_engine.calls.clear();
  form.btnParse->Click();
  EXPECT_EQ(Calls("ReplaceImage"), QStringList({"ReplaceImage(2," + picture + ")"})) << "the third image";
  EXPECT_EQ(Calls("AddExport"), QStringList({"AddExport(4,1)", "AddExport(6,1)", "AddExport(9,1)"}));
  EXPECT_EQ(Calls("ExportBatch"), QStringList({"ExportBatch(" + globals::TempImageDir + ")"}));
  EXPECT_FALSE(QFileInfo::exists(globals::TempImageDir + "image/image9.png")) << "the old thumbnails are gone";
  EXPECT_EQ(StepButtons()[2], "ActReplace:OK!") << "no second replacement while the export runs";

  m_engine.PostExport(100);
  ASSERT_TRUE(WaitUntil([&] { return !form.State.ThumbnailExportRunning; }, 5000));
  EXPECT_EQ(form.State.ThumbnailNames, QStringList({"image4.png", "image9.jpg"}));
  const QColor middle = form.ResourceViews->ilThumb->Image(1).toImage().pixelColor(47, 47);
  EXPECT_TRUE(middle.red() > 200 && middle.green() < 50 && middle.blue() < 50) << "the new picture, as a JPEG";
  EXPECT_EQ(StepButtons()[2], "ActReplace:OK");
  // The current pane shows the image as the movie holds it now.
  EXPECT_EQ(Find<QGroupBox>("grbOldImage")->title(), "image9.jpg(12 * 34)");
  const QColor current = Find<TPictureBox>("ImageOld")->Picture().pixelColor(6, 17);
  EXPECT_TRUE(current.red() > 200 && current.green() < 50 && current.blue() < 50) << current.name().toStdString();

  // A picture's transparent parts show over grey squares in the panes, not as black.
  QImage clear(16, 16, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  TPictureBox box;
  box.resize(16, 16);
  box.SetPicture(clear);
  const QImage drawn = box.grab().toImage();
  EXPECT_EQ(drawn.pixelColor(2, 2), QColor(204, 204, 204));
  EXPECT_EQ(drawn.pixelColor(10, 2), QColor(255, 255, 255));
}

TEST_F(EditFlowsTest, NoReplacementWhileAnExportRuns) {
  ScriptMovie();
  ASSERT_TRUE(OpenParsed(AddMovie("busy.swf")));  // its thumbnail export has not ended
  TMainForm& form = Form();
  form.ActEditSwf->trigger();
  form.ActEditImage->trigger();
  const QString picture = m_files.Path() + "red.png";
  ASSERT_TRUE(Filled(2, 2, Qt::red).save(picture));
  dialogAnswer = picture;
  form.ActBrowseImage->trigger();
  EXPECT_EQ(StepButtons()[2], "ActReplace:OK!");
  form.ActReplace->trigger();
  EXPECT_TRUE(Calls("ReplaceImage").isEmpty());
  EXPECT_TRUE(QFileInfo::exists(globals::TempImageDir + "image/image4.png")) << "the thumbnails stay";

  m_engine.PostExport(100);
  ASSERT_TRUE(WaitUntil([&] { return StepButtons()[2] == "ActReplace:OK"; }, 5000));
  form.State.ResExportRunning = true;  // the user's own export
  form.ActReplace->trigger();
  EXPECT_TRUE(Calls("ReplaceImage").isEmpty());
}

TEST_F(EditFlowsTest, LeavingTheImageStepEnablesImagesAgain) {
  ScriptMovie();
  m_engine.items[rkText] = {{"DefineText", 11, 10}};  // no edit text
  ASSERT_TRUE(OpenMovie());
  TMainForm& form = Form();
  form.ActEditSwf->trigger();
  form.ActEditImage->trigger();
  dialogAnswer = m_files.Path() + "blue.png";
  ASSERT_TRUE(Filled(2, 2, Qt::blue).save(dialogAnswer));
  form.ActBrowseImage->trigger();
  form.ActBackTo7->trigger();
  EXPECT_EQ(StepButtons(), QStringList({"ActHelpContent:Help Content", "ActBackTo3:Back", "ActEditImage:Images",
                                        "ActEditText:Dynamic Texts!"}));
  EXPECT_TRUE(form.pnlEditImages->isHidden());
  EXPECT_EQ(form.grbResources->title(), "Resources");
  EXPECT_EQ(Find<QLineEdit>("txtImageFile")->text(), "");
  EXPECT_TRUE(Find<TPictureBox>("ImageNew")->Picture().isNull());
  EXPECT_EQ(Find<QGroupBox>("grbNewImage")->title(), "");
}

TEST_F(EditFlowsTest, TheTextPageShowsTheEditTexts) {
  ScriptMovie();
  ASSERT_TRUE(OpenMovie("texts.swf"));
  TMainForm& form = Form();
  auto* page = form.PageControl;

  // Nothing chosen in the tree, and text 0 is static: the first edit text is shown and previewed.
  m_engine.calls.clear();
  form.ActEditSwf->trigger();
  form.ActEditText->trigger();
  EXPECT_EQ(page->currentWidget(), form.TabSheet3);
  EXPECT_EQ(TextRows(), QStringList({"Dynamic Text 11=1 *", "Dynamic Text 13=3"}));
  EXPECT_EQ(Find<QPlainTextEdit>("TextMemo")->toPlainText(), "first");
  EXPECT_EQ(Find<QSpinBox>("SpinEdit")->value(), 128);
  EXPECT_EQ(Find<TColorEdit>("ColorEditText")->Color(), QColor(0x10, 0x20, 0x30));
  auto* fonts = Find<QComboBox>("cmbTextFont");
  ASSERT_EQ(fonts->count(), 2);
  EXPECT_EQ(fonts->itemText(1), "Font 3");
  EXPECT_EQ(fonts->currentText(), "Font 2");
  EXPECT_EQ(m_engine.CallCount("ExportSWF(7,1,-1," + globals::TempSwfFile + ")"), 1);
  EXPECT_EQ(Preview().lblSwfName->text(), "texts :: Text(4) :: Dynamic Text 11");
  EXPECT_FALSE(form.btnSave2->isEnabled());

  // The edit text selected in the tree, after static texts, is the one highlighted; it is not previewed again.
  form.ActBack2->trigger();
  form.tvSwfRes->setCurrentItem(Node("Text", 3));
  m_engine.calls.clear();
  form.ActEditText->trigger();
  EXPECT_EQ(TextRows(), QStringList({"Dynamic Text 11=1", "Dynamic Text 13=3 *"}));
  EXPECT_EQ(Find<QPlainTextEdit>("TextMemo")->toPlainText(), "second");
  EXPECT_EQ(fonts->currentText(), "Font 3");
  EXPECT_EQ(Calls("ExportSWF").size(), 0);
  EXPECT_TRUE(Calls("ReplaceText").isEmpty()) << "filling the page is no edit";

  // A text whose font the movie lacks chooses no font, and no edit can be applied until one is chosen.
  m_engine.texts[1].usingFontId = 77;
  form.State.SelectedTextIndex = 1;
  form.ActEditText->trigger();
  EXPECT_EQ(fonts->currentIndex(), -1);
  QTest::keyClicks(Find<QPlainTextEdit>("TextMemo"), "x");
  EXPECT_TRUE(Calls("ReplaceText").isEmpty());
}

TEST_F(EditFlowsTest, ChoosingARowShowsThatText) {
  ScriptMovie();
  ASSERT_TRUE(OpenMovie("rows.swf"));
  TMainForm& form = Form();
  form.show();
  form.ActEditSwf->trigger();
  form.ActEditText->trigger();
  auto* list = Find<QListWidget>("lsvTextList");
  m_engine.calls.clear();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(TextRows(), QStringList({"Dynamic Text 11=1", "Dynamic Text 13=3 *"}));
  EXPECT_EQ(Find<QPlainTextEdit>("TextMemo")->toPlainText(), "second");
  EXPECT_EQ(Find<QSpinBox>("SpinEdit")->value(), 200);
  EXPECT_EQ(Find<QComboBox>("cmbTextFont")->currentText(), "Font 3");
  EXPECT_EQ(Calls("ExportSWF"), QStringList({"ExportSWF(7,3,-1," + globals::TempSwfFile + ")"})) << "once a press";
  EXPECT_EQ(Preview().lblSwfName->text(), "rows :: Text(4) :: Dynamic Text 13");
  EXPECT_EQ(Preview().lsvTagInfo->rowCount(), 5 + 15);
  EXPECT_TRUE(Calls("ReplaceText").isEmpty());

  // The keyboard chooses a row as well: an edit then goes to the text the page shows.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(Find<QPlainTextEdit>("TextMemo")->toPlainText(), "first");
  EXPECT_TRUE(Calls("ReplaceText").isEmpty());
}

// A font with shapes of its own shows only the characters it has: the status bar names the others, once each,
// and says Ready again once the text needs none; a font without shapes says nothing.
TEST_F(EditFlowsTest, TheCharactersTheFontLacksAreNamed) {
  ScriptMovie();
  m_engine.fonts[0].codeTable = "firstello";  // font 2, the first text's
  ASSERT_TRUE(OpenMovie("glyphs.swf"));
  TMainForm& form = Form();
  form.ActEditSwf->trigger();
  form.ActEditText->trigger();
  auto* memo = Find<QPlainTextEdit>("TextMemo");
  struct Case {
    const char* typed;
    const char* status;
  };
  const Case kCases[] = {
      {"Hello\nHello!", "The font has no shapes for these characters, which were left out: \"H!\""},
      {"hello you", "The font has no shapes for these characters, which were left out: \"h yu\""},
      {"fell\nto", "Ready"},
  };
  for (const Case& c : kCases) {
    memo->setPlainText(QString::fromUtf8(c.typed));
    EXPECT_EQ(form.StatusText(), c.status) << c.typed;
  }
  // Font 3 has no shapes: the computer's font draws every character.
  auto* fonts = Find<QComboBox>("cmbTextFont");
  memo->setPlainText("Hello");
  fonts->setCurrentIndex(1);
  Q_EMIT fonts->activated(1);
  EXPECT_EQ(form.StatusText(), "Ready");
}

TEST_F(EditFlowsTest, EveryChangeReplacesTheWholeText) {
  ScriptMovie();
  ASSERT_TRUE(OpenMovie("change.swf"));
  TMainForm& form = Form();
  form.ActEditSwf->trigger();
  form.ActEditText->trigger();
  auto* memo = Find<QPlainTextEdit>("TextMemo");
  auto* fonts = Find<QComboBox>("cmbTextFont");
  auto* alpha = Find<QSpinBox>("SpinEdit");

  // Choosing the font the text has: the values equal the text's, and it is still an edit.
  m_engine.calls.clear();
  Q_EMIT fonts->activated(0);
  EXPECT_EQ(Calls("ReplaceText"), QStringList({"ReplaceText(1,first,2,302010,128)"}));
  EXPECT_TRUE(form.btnSave2->isEnabled());
  EXPECT_EQ(Calls("ExportSWF"), QStringList({"ExportSWF(7,1,-1," + globals::TempSwfFile + ")"}));
  EXPECT_EQ(Preview().lblSwfName->text(), "change :: Dynamic Text 11");

  m_engine.calls.clear();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "!");
  fonts->setCurrentIndex(1);
  Q_EMIT fonts->activated(1);
  Find<TColorEdit>("ColorEditText")->PickColor(QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(Calls("ReplaceText"), QStringList({"ReplaceText(1,first!,2,302010,128)",
                                               "ReplaceText(1,first!,3,302010,128)",
                                               "ReplaceText(1,first!,3,563412,128)"}));

  // Alpha: each typed digit is a change; 300 comes back as 255; the text's own alpha is no change.
  m_engine.calls.clear();
  alpha->selectAll();
  QTest::keyClicks(alpha, "300");
  EXPECT_EQ(alpha->value(), 255);
  EXPECT_EQ(Calls("ReplaceText").value(2), "ReplaceText(1,first!,3,563412,255)");
  EXPECT_EQ(m_engine.texts[1].colorA, 255);
  m_engine.calls.clear();
  alpha->setValue(255);
  alpha->setValue(254);
  alpha->setValue(254);
  EXPECT_EQ(Calls("ReplaceText"), QStringList({"ReplaceText(1,first!,3,563412,254)"}));
}

TEST_F(EditFlowsTest, ItemsTheEngineDoesNotHaveShowNothing) {
  ScriptMovie();
  m_engine.counts[rkText] = 6;  // the collection says more than it gives
  m_engine.counts[rkFont] = 3;
  m_engine.counts[rkImage] = 5;
  ASSERT_TRUE(OpenMovie("short.swf"));
  TMainForm& form = Form();
  form.ActEditSwf->trigger();
  form.ActEditText->trigger();
  EXPECT_EQ(TextRows(), QStringList({"Dynamic Text 11=1 *", "Dynamic Text 13=3"}));
  EXPECT_EQ(Find<QComboBox>("cmbTextFont")->count(), 2);

  form.ActBack2->trigger();
  form.tvSwfRes->setCurrentItem(Node("Image", 0));
  form.State.LastImageNodeIndex = 4;  // no such image
  form.ActEditImage->trigger();
  EXPECT_EQ(form.State.SelectedImageIndex, 4);
  EXPECT_TRUE(Find<TPictureBox>("ImageOld")->Picture().isNull());
  dialogAnswer = m_files.Path() + "blue.png";
  ASSERT_TRUE(Filled(2, 2, Qt::blue).save(dialogAnswer));
  form.ActBrowseImage->trigger();
  m_engine.calls.clear();
  form.ActReplace->trigger();
  EXPECT_EQ(Calls("ReplaceImage").size(), 1);
  EXPECT_TRUE(Calls("ExportBatch").isEmpty()) << "nothing was replaced";
}

}  // namespace
