/*
 * Tests TVyrButton inside a shown window. It checks the picture drawn for each mouse and enabled
 * state and the fallbacks when only the normal picture is set, picture placement and the
 * transparent colour, and the repeat signal while the button is held. It also covers the two-pass
 * disabled caption and the default, cancel, mnemonic and Space keys in a dialog. Pixels are read
 * from a grab of the widget, so each check sees what is actually painted. Enter and leave events
 * are sent directly instead of moving a real pointer.
 */
#include "gui/controls/vyr_button.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "tests/gui/support/wait.h"

namespace {

// A solid picture, 40 x 20 unless a size is given, whose single colour identifies which picture
// was drawn.
QPixmap Filled(QColor colour, QSize size = {40, 20}) {
  QPixmap picture(size);
  picture.fill(colour);
  return picture;
}

QColor PixelAt(QWidget& widget, QPoint at) { return widget.grab().toImage().pixelColor(at); }

void Enter(QWidget& widget) {
  // The local and window positions are both (5, 5), inside the button, with the matching screen
  // position.
  QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}

// The button sits at (10, 10), 60 x 30, in a 200 x 100 window that owns it through the parent
// link.
class VyrButton : public testing::Test {
 protected:
  void SetUp() override {
    m_window = std::make_unique<QWidget>();
    m_window->resize(200, 100);
    m_button = new TVyrButton(m_window.get());
    m_button->setGeometry(10, 10, 60, 30);
    m_window->show();
  }
  std::unique_ptr<QWidget> m_window;
  TVyrButton* m_button = nullptr;
};

TEST_F(VyrButton, StatePictures) {
  const QColor normal(255, 0, 0), hover(0, 255, 0), down(0, 0, 255), disabled(128, 128, 0);
  m_button->SetPicNormal(Filled(normal));
  const QPoint inside(5, 5);
  // Only the normal picture: every state shows it.
  Enter(*m_button);
  // No hover or down picture exists yet, so hover and press still show the normal one.
  EXPECT_EQ(PixelAt(*m_button, inside), normal);
  QTest::mousePress(m_button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(PixelAt(*m_button, inside), normal);
  QTest::mouseRelease(m_button, Qt::LeftButton, {}, inside);

  m_button->SetPicMouseHover(Filled(hover));
  m_button->SetPicMouseDown(Filled(down));
  m_button->SetPicDisabled(Filled(disabled));
  // Leaving first resets the hover state left over from the checks above.
  Leave(*m_button);
  EXPECT_EQ(PixelAt(*m_button, inside), normal);
  Enter(*m_button);
  EXPECT_EQ(PixelAt(*m_button, inside), hover);
  QTest::mousePress(m_button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(PixelAt(*m_button, inside), down);
  QTest::mouseRelease(m_button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(PixelAt(*m_button, inside), hover);
  m_button->setEnabled(false);
  EXPECT_EQ(PixelAt(*m_button, inside), disabled);
  // Outside the 40 x 20 picture: the button's own colour.
  EXPECT_EQ(PixelAt(*m_button, QPoint(50, 25)), m_button->palette().color(QPalette::Button));
}

TEST_F(VyrButton, KeyedPictureAndAlignment) {
  // A 20 x 10 magenta picture whose left half is painted black.
  QPixmap picture = Filled(QColor(255, 0, 255), {20, 10});
  {
    QPainter painter(&picture);
    painter.fillRect(0, 0, 10, 10, Qt::black);
  }
  m_button->SetPicNormal(picture);
  m_button->SetPictureAlign(paBottomRight);  // at (40, 20) in the 60 x 30 button
  // 60 − 20 = 40 and 30 − 10 = 20. Button point (45, 25) is picture point (5, 5), which is black;
  // (55, 25) is picture point (15, 5), which is magenta.
  EXPECT_EQ(PixelAt(*m_button, QPoint(45, 25)), QColor(Qt::black));
  EXPECT_EQ(PixelAt(*m_button, QPoint(55, 25)), QColor(255, 0, 255));
  m_button->SetEnableTransparentColor(true);
  // Once the transparent colour is enabled, the magenta part is not drawn and the button's own
  // colour shows there.
  EXPECT_EQ(PixelAt(*m_button, QPoint(55, 25)), m_button->palette().color(QPalette::Button)) << "keyed out";

  const QSize button(61, 31), image(20, 10);
  // (61 − 20) / 2 = 20 and (31 − 10) / 2 = 10, with the odd pixel dropped.
  EXPECT_EQ(TVyrButton::PicturePosition(paCenter, button, image, {}), QPoint(20, 10)) << "halves truncate";
  // 61 − 20 = 41 at the top; paBottomCenter below gives 31 − 10 = 21.
  EXPECT_EQ(TVyrButton::PicturePosition(paTopRight, button, image, {}), QPoint(41, 0));
  EXPECT_EQ(TVyrButton::PicturePosition(paLeft, button, image, {}), QPoint(0, 10));
  EXPECT_EQ(TVyrButton::PicturePosition(paBottomCenter, button, image, {}), QPoint(20, 21));
  // paCustom returns the given offset unchanged.
  EXPECT_EQ(TVyrButton::PicturePosition(paCustom, button, image, {3, 4}), QPoint(3, 4));
}

TEST_F(VyrButton, RepeatsEvery100MillisecondsWhileHeld) {
  QSignalSpy repeats(m_button, &TVyrCustomButton::MouseContinuouslyDown);
  QSignalSpy clicks(m_button, &TVyrCustomButton::clicked);
  QElapsedTimer held;
  held.start();
  QTest::mousePress(m_button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(m_button->Pressed());
  // Three repeats at 100 ms each cannot come before 300 ms, which the next line checks.
  ASSERT_TRUE(WaitUntil([&] { return repeats.count() >= 3; }, 5000));
  EXPECT_GE(held.elapsed(), 300) << "no repeat before its 100 ms";
  QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(5, 5));
  const qsizetype count = repeats.count();
  EXPECT_EQ(clicks.count(), 1);
  // 250 ms would cover two more 100 ms periods had the repeat kept running.
  QTest::qWait(250);
  EXPECT_EQ(repeats.count(), count) << "the release stops the repeat";
  EXPECT_FALSE(m_button->Pressed());

  // Leaving the button stops it too, and a release outside clicks nothing.
  QTest::mousePress(m_button, Qt::LeftButton, {}, QPoint(5, 5));
  // Leave is sent while the button is still held, so the repeat must stop without a release.
  Leave(*m_button);
  const qsizetype afterLeave = repeats.count();
  QTest::qWait(250);
  EXPECT_EQ(repeats.count(), afterLeave);
  // The release at (500, 500) is outside the button, so the click count stays 1.
  QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(500, 500));
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(VyrButton, DisabledCaptionIsDrawnTwice) {
  m_button->resize(100, 40);
  QFont big = m_button->font();
  big.setPixelSize(28);
  m_button->setFont(big);
  // The disabled font is white; the grey second pass is told apart from it by colour.
  m_button->SetFontDisabled(TVyrFont{big, QColor(255, 255, 255)});
  m_button->SetCaption("W");
  m_button->setEnabled(false);
  const QImage picture = m_button->grab().toImage();
  // Every pixel is scanned, since the caption's exact position is not fixed by the test.
  bool white = false, grey = false;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      white |= c == QColor(255, 255, 255);
      grey |= c == QColor(128, 128, 128);
    }
  }
  EXPECT_TRUE(white) << "the first pass in the disabled font's colour";
  EXPECT_TRUE(grey) << "the second pass, one pixel on, in grey";
}

TEST(VyrButtonKeys, DefaultCancelAndMnemonic) {
  QDialog dialog;
  dialog.resize(300, 100);
  auto* ok = new TVyrButton(&dialog);
  ok->setGeometry(10, 10, 60, 25);
  // SetModalResult makes a click end the dialog with QDialog::Accepted.
  ok->SetDefault(true);
  ok->SetModalResult(QDialog::Accepted);
  auto* cancel = new TVyrButton(&dialog);
  cancel->setGeometry(80, 10, 60, 25);
  cancel->SetCancel(true);
  cancel->SetCaption("&Quit");
  auto* other = new QPushButton("Other", &dialog);
  other->setGeometry(150, 10, 60, 25);
  auto* field = new QWidget(&dialog);
  field->setFocusPolicy(Qt::StrongFocus);
  field->setGeometry(10, 50, 60, 25);
  QSignalSpy okClicks(ok, &TVyrCustomButton::clicked);
  QSignalSpy cancelClicks(cancel, &TVyrCustomButton::clicked);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  // Focus on a plain widget, not on a button, is what lets the default button act on Enter.
  field->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ok->ActiveDefault());
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(okClicks.count(), 1) << "Enter clicks the default button";
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << "which ends the dialog with its modal result";

  // Return ended the dialog and hid it, so it is shown again before the next key is sent.
  dialog.show();
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ok->ActiveDefault()) << "another button has the focus";
  field->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ok->ActiveDefault());

  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(cancelClicks.count(), 1) << "Escape clicks the cancel button";
  dialog.show();
  // Alt+Q matches the '&' in "&Quit" and clicks the cancel button without giving it the focus.
  QTest::keyClick(&dialog, Qt::Key_Q, Qt::AltModifier);
  EXPECT_EQ(cancelClicks.count(), 2) << "the caption's mnemonic";

  // Space on the focused button presses it and clicks on release.
  dialog.show();
  cancel->setFocus();
  // Space presses the button and the click comes only on release, making three cancel clicks in
  // all.
  QTest::keyPress(cancel, Qt::Key_Space);
  EXPECT_TRUE(cancel->Pressed());
  QTest::keyRelease(cancel, Qt::Key_Space);
  EXPECT_EQ(cancelClicks.count(), 3);
}

}  // namespace
