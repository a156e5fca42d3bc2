// Editing a corpus movie's edit text through the text page over the real engine: what the user types changes the
// engine's document, and the text's movie the preview plays again holds the new text.
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "gui/controls/vyr_button.h"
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
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

}  // namespace
