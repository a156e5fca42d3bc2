// Editing corpus movies through the edit pages over the real engine: what the user types changes the engine's
// document, and the text's movie the preview plays again holds the new text; a replacing picture's transparency
// shows where the window shows the image.
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <cstdlib>

#include "gui/controls/image_list.h"
#include "gui/controls/picture_box.h"
#include "gui/controls/vyr_button.h"
#include "gui/features/resource_views.h"
#include "tests/gui/support/engine_form_fixture.h"

namespace {

// One DefineFont2 (id 1) and one DefineEditText (id 2) that reads "This is a test".
const QString kMovie = QStringLiteral(TARNWICK_CORPUS_DIR "/gnash/testsuite/samples/text-test.swf");

using EditOverTheEngine = EngineFormTest;

TEST_F(EditOverTheEngine, ATypedTextChangesTheMovieAndItsPreview) {
  ASSERT_NO_FATAL_FAILURE(OpenParsed(kMovie));
  TMainForm& form = *m_form;
  form.ActEditSwf->trigger();
  EXPECT_TRUE(form.State.HasDynamicText);
  EXPECT_TRUE(form.btnConvertFile->isEnabled()) << "Dynamic Texts";
  EXPECT_FALSE(form.btnParse->isEnabled()) << "Images: the movie has none";

  form.ActEditText->trigger();
  auto* rows = form.findChild<QListWidget*>("lsvTextList");
  auto* memo = form.findChild<QPlainTextEdit*>("TextMemo");
  auto* fonts = form.findChild<QComboBox*>("cmbTextFont");
  auto* alpha = form.findChild<QSpinBox*>("SpinEdit");
  ASSERT_TRUE(rows && memo && fonts && alpha);
  ASSERT_EQ(rows->count(), 1);
  EXPECT_EQ(rows->item(0)->text(), "Dynamic Text 2");
  EXPECT_TRUE(rows->item(0)->isSelected());
  EXPECT_EQ(memo->toPlainText(), "This is a test");
  EXPECT_EQ(fonts->currentText(), "Font 1");
  EXPECT_EQ(alpha->value(), 146);
  EXPECT_FALSE(m_engine->IsModified());

  memo->selectAll();
  QTest::keyClicks(memo, "Hello");
  EXPECT_TRUE(m_engine->IsModified());
  EXPECT_TRUE(form.btnSave2->isEnabled());
  const std::optional<TextInfo> text = m_engine->Text(0);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->textString, "Hello");
  EXPECT_EQ(text->colorA, 146);
  EXPECT_TRUE(Probe({"dump", globals::TempSwfFile}).contains("initialText=\"Hello\""))
      << Probe({"dump", globals::TempSwfFile}).toStdString();
  // The player draws an edit text without its colour's alpha: the preview movie's placement carries it.
  alpha->setValue(60);
  EXPECT_EQ(m_engine->Text(0)->colorA, 60);
  const QString preview = Probe({"dump", globals::TempSwfFile});
  EXPECT_TRUE(preview.contains("alphaMult=60")) << preview.toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

// A picture with transparent parts replacing an image keeps them: the thumbnail shows the movie's background
// through them, the current pane its grey squares.
TEST_F(EditOverTheEngine, AReplacementsTransparentPartsShowInTheThumbnailsAndTheCurrentPane) {
  // One image (id 11) in a movie of an orange background.
  const QString movie = QStringLiteral(TARNWICK_CORPUS_DIR "/gnash/testsuite/samples/car_smash.swf");
  ASSERT_NO_FATAL_FAILURE(OpenParsed(movie));
  TMainForm& form = *m_form;
  // Its left half transparent, its right half blue.
  QImage picture(40, 40, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  for (int y = 0; y < 40; ++y) {
    for (int x = 20; x < 40; ++x) picture.setPixelColor(x, y, Qt::blue);
  }
  const QString file = m_app.Path() + "clear.png";
  ASSERT_TRUE(picture.save(file));
  form.ActEditSwf->trigger();
  form.ActEditImage->trigger();
  form.findChild<QLineEdit*>("txtImageFile")->setText(file);
  form.btnParse->Click();
  ASSERT_TRUE(WaitUntil([&] { return !form.State.ThumbnailExportRunning; }, 60000));
  QCoreApplication::processEvents();

  const QImage thumbnail = form.ResourceViews->ilThumb->Image(0).toImage();
  ASSERT_FALSE(thumbnail.isNull());
  const auto near = [](QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) < 8 && std::abs(seen.green() - wanted.green()) < 8 &&
           std::abs(seen.blue() - wanted.blue()) < 8;
  };
  const int x = thumbnail.width() / 2, y = thumbnail.height() / 2;
  EXPECT_TRUE(near(thumbnail.pixelColor(x + 6, y), Qt::blue)) << thumbnail.pixelColor(x + 6, y).name().toStdString();
  EXPECT_TRUE(near(thumbnail.pixelColor(x - 6, y), QColor(255, 102, 0)))
      << "the background through the picture: " << thumbnail.pixelColor(x - 6, y).name().toStdString();

  const QImage current = form.findChild<TPictureBox*>("ImageOld")->Picture();
  ASSERT_EQ(current.size(), QSize(40, 40));
  EXPECT_EQ(current.pixelColor(5, 20).alpha(), 0);
  EXPECT_EQ(current.pixelColor(30, 20), QColor(Qt::blue));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

}  // namespace
