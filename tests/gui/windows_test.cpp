// The splash window, the about box and the exception guard.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <stdexcept>

#include "gui/controls/vyr_button.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/multi_langs.h"
#include "gui/core/shell_opener.h"
#include "gui/forms/frm_about.h"
#include "gui/forms/frm_splash.h"
#include "tests/gui/support/scratch_dir.h"
#include "tests/gui/support/wait.h"

namespace {

// With the skins folder pointed at an empty scratch directory the splash has no picture. The
// callback only sets a flag, and the QPointer turns null once the window deletes itself, which the
// last wait relies on.
TEST(Splash, ClosesAfterItsTimeAndStartUpGoesOn) {
  CScratchDir skins;
  globals::SkinsDir = skins.Path();  // no Splash.png there
  bool closed = false;
  QElapsedTimer clock;
  clock.start();
  QPointer<TSplashForm> splash = ShowSplashScreen([&] { closed = true; });
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->size(), QSize(250, 160));
  EXPECT_EQ(splash->ShowTimer().interval(), 1500);
  EXPECT_EQ(splash->ShowTimer().timerType(), Qt::PreciseTimer) << "a coarse timer may end it early under load";
  const QImage surface = splash->grab().toImage();
  // (125, 80) is the centre of the 250 by 160 window.
  EXPECT_EQ(qAlpha(surface.pixel(125, 80)), 0) << "without its picture the window is fully transparent";
  // The 5000 ms limit is far above the 1500 ms interval, so only a timer that never fires fails
  // here; the 1450 ms lower bound allows 50 ms of slack in the clock.
  EXPECT_TRUE(WaitUntil([&] { return closed; }, 5000));
  EXPECT_GE(clock.elapsed(), 1450);
  EXPECT_TRUE(WaitUntil([&] { return splash.isNull(); }, 2000)) << "it frees itself";
}

TEST(Splash, ShowsItsPictureWithAlphaAndTheCopyrightLine) {
  CScratchDir skins;
  // A 50 by 32 picture at alpha 160 with a single fully transparent corner pixel, saved before
  // SkinsDir is set so the form finds it when it is built.
  QImage picture(50, 32, QImage::Format_ARGB32);
  picture.fill(QColor(0, 0, 200, 160));
  picture.setPixelColor(0, 0, QColor(0, 0, 0, 0));
  ASSERT_TRUE(picture.save(skins.Path() + "Splash.png"));
  globals::SkinsDir = skins.Path();
  LanguageTable().SetText(lang::IDS_SPLASHFORM_LABEL_Copyright, "Copyright(c) %s\r\nLine two");
  // A 60000 ms interval keeps the timer from closing the form while the test runs.
  TSplashForm splash(nullptr, 60000);
  const QImage& surface = splash.Surface();
  // Stretching 50 by 32 over 250 by 160 scales by 5, so the transparent source pixel covers window
  // pixels 0 to 4 in both directions and (0, 0) must stay at alpha 0.
  EXPECT_EQ(qAlpha(surface.pixel(125, 40)), 160) << "stretched over the window with its own alpha";
  EXPECT_EQ(qAlpha(surface.pixel(0, 0)), 0);
  bool text = false;
  // Any pixel lighter than 200 in the band y 112 to 151, x 12 to 237 counts as drawn text; the
  // band matches the text box's bottom edge at 152 and a 12-pixel margin on each side of the
  // 250-pixel width.
  for (int y = 112; y < 152; ++y) {
    for (int x = 12; x < 238; ++x) text |= QColor::fromRgba(surface.pixel(x, y)).lightness() > 200;
  }
  EXPECT_TRUE(text) << "the copyright line is drawn over the picture";
  // A text that runs longer stays whole inside the room below the picture's title.
  LanguageTable().SetText(lang::IDS_SPLASHFORM_LABEL_Copyright,
                          "Copyright(c) %s\r\nAlle Rechte vorbehalten. Bilder, Klänge und Skripte kommen wieder aus "
                          "Ihren Filmen heraus, auch die der längsten Filme.");
  // TextBox fills face with the font it chose; the box may not start above y 96, must end at 152,
  // and the text wrapped at width 226 in that font must fit its height.
  QFont face;
  const QRect box = splash.TextBox(&face);
  EXPECT_GE(box.top(), 96);
  EXPECT_EQ(box.bottom() + 1, 152);
  EXPECT_LE(QFontMetrics(face).boundingRect(QRect(12, 0, 226, 1000), Qt::AlignLeft | Qt::TextWordWrap,
                                            splash.Text()).height(), box.height());
  // The new alpha reaches the window opacity only through Repaint; 100 / 255 is about 0.39.
  splash.SetBlendAlpha(100);
  EXPECT_DOUBLE_EQ(splash.windowOpacity(), 1.0) << "the blend alpha waits for the next repaint";
  splash.Repaint();
  EXPECT_NEAR(splash.windowOpacity(), 100 / 255.0, 0.01);
  // Language texts are process-wide, so they are reset for later tests.
  LanguageTable().ResetToEnglish();
}

TEST(AboutBox, TextsAndLinks) {
  LanguageTable().SetText(lang::IDS_ABOUTFORM_LABEL_CopyRight, "(c) by %s");
  LanguageTable().SetText(lang::IDS_ABOUTFORM_BUTTON_Ok, "Fine");
  QList<QUrl> opened;
  // The opener records each URL and reports success, so clicking a link hands its URL to this list
  // instead.
  SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  TAboutForm about;
  about.show();
  EXPECT_EQ(about.size(), QSize(495, 317));
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.findChild<QLabel*>("lblCopyright")->text(), "(c) by the Orvanta developers");
  EXPECT_EQ(about.findChild<QLabel*>("lblProductTitle")->text(), QStringLiteral("Orvanta ") + ORVANTA_VERSION);
  EXPECT_EQ(about.findChild<TVyrButton*>("btnOK")->Caption(), "Fine");
  EXPECT_TRUE(about.findChild<QLabel*>("lblWarning")->wordWrap());
  // Each link label shows a pointing hand, and a left click passes its URL to the opener; the
  // order of the clicks fixes the order in opened.
  for (const char* name : {"lblHomePage", "lblEmail"}) {
    QLabel* link = about.findChild<QLabel*>(name);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
  }
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], QUrl("https://orvanta.example.org/"));
  EXPECT_EQ(opened[1], QUrl("mailto:support@orvanta.example.org"));
  // Clicking OK accepts the dialog.
  about.findChild<TVyrButton*>("btnOK")->Click();
  EXPECT_EQ(about.result(), QDialog::Accepted);
  // The opener is process-wide, and the lambda refers to the local opened list, so it is removed
  // before the test returns.
  SetUrlOpener({});
  LanguageTable().ResetToEnglish();
}

TEST(Guarded, ExceptionsStopAtTheHandlerWithTheirMessage) {
  QStringList shown;
  SetErrorSink([&](QWidget*, const QString& message) { shown.push_back(message); });
  // Guarded returns false when the body throws and sends the exception's message to the error
  // sink; an exception that is not a std::exception gets the fixed message checked below.
  EXPECT_FALSE(Guarded(nullptr, [] { throw std::runtime_error("cannot write /x/y.swf"); }));
  EXPECT_TRUE(Guarded(nullptr, [] {}));
  EXPECT_FALSE(Guarded(nullptr, [] { throw 42; }));

  // An exception thrown by an event handler goes no further than the application object.
  struct CThrowing : QObject {
    // Throws only for QEvent::User, so every other event reaches the base class as usual.
    bool event(QEvent* event) override {
      if (event->type() == QEvent::User) throw std::runtime_error("the handler failed");
      return QObject::event(event);
    }
  } receiver;
  QEvent event(QEvent::User);
  // sendEvent returns false and the message still reaches the sink.
  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
  // The sink lambda captures the local shown list, so it is removed before any assertion can end
  // the test early.
  SetErrorSink({});
  // Two messages come from the failing Guarded calls and one from the handler; the call that
  // succeeds adds none.
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0], "cannot write /x/y.swf");
  EXPECT_EQ(shown[1], "An unknown error stopped the command.");
  EXPECT_EQ(shown[2], "the handler failed");
}

}  // namespace
