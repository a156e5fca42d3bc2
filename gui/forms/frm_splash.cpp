#include "gui/forms/frm_splash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "gui/core/globals.h"
#include "gui/core/multi_langs.h"
#include "gui/core/product.h"

TSplashForm::TSplashForm(QWidget* parent, int showMilliseconds) : TfrmLayered(parent) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowTitle(globals::kProductName);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(10);
  setFont(tahoma);
  setFixedSize(250, 160);
  // Without a primary screen the window stays where Qt puts it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
  m_tmrShow.setObjectName(QStringLiteral("tmrShow"));
  m_tmrShow.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; the splash stays its whole time.
  m_tmrShow.setTimerType(Qt::PreciseTimer);
  m_tmrShow.setInterval(showMilliseconds);
  connect(&m_tmrShow, &QTimer::timeout, this, &TSplashForm::tmrShowTimer);
  // FormCreate
  SetBackgroundImage(globals::SkinsDir + "Splash.png");
  m_tmrShow.start();
}

void TSplashForm::tmrShowTimer() {
  m_tmrShow.stop();
  close();
}

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
constexpr int kTextBottom = 152;
constexpr int kTextTop = 96;  // below the picture's title lines

}  // namespace

QString TSplashForm::Text() const {
  return FormatText(Lang(lang::IDS_SPLASHFORM_LABEL_Copyright), {product::kMaker});
}

QRect TSplashForm::TextBox(QFont* face) const {
  QFont text = font();
  text.setStyleStrategy(TextStrategy());
  const QString line = Text();
  // The lines stand on the box's foot and grow upwards; a text longer than the room takes a smaller face.
  for (int pixels = text.pixelSize(); pixels >= 7; --pixels) {
    text.setPixelSize(pixels);
    const QRect box = QFontMetrics(text).boundingRect(QRect(12, 0, width() - 24, 1000), kTextFlags, line);
    // The room is kTextBottom - kTextTop = 56 px. For example, a text 60 px high at 10 px is tried
    // again at 9 px; if it then measures 48 px, the box is (12, 104, 226, 48). At 7 px the box is
    // taken whatever its height. A face that starts below 7 px skips the loop and gets an empty
    // rectangle.
    if (box.height() <= kTextBottom - kTextTop || pixels == 7) {
      if (face != nullptr) *face = text;
      return QRect(12, kTextBottom - box.height(), width() - 24, box.height());
    }
  }
  return {};
}

void TSplashForm::PaintContent(QPainter& canvas) {
  if (BackgroundImage().isEmpty() || QImage(BackgroundImage()).isNull()) return;  // nothing but transparency
  QFont text;
  const QRect box = TextBox(&text);
  canvas.setFont(text);
  canvas.setPen(QColor(255, 255, 255));
  canvas.drawText(box, kTextFlags, Text());
}

void TSplashForm::closeEvent(QCloseEvent* event) {
  TfrmLayered::closeEvent(event);
  // Closed is emitted only when the close went through, so a refused close runs no callback.
  if (event->isAccepted()) Q_EMIT Closed();
}

TSplashForm* ShowSplashScreen(std::function<void()> whenClosed, int showMilliseconds) {
  auto* splash = new TSplashForm(nullptr, showMilliseconds);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  // The connection's context is the splash itself, so it ends with the window; an empty callback
  // is skipped.
  QObject::connect(splash, &TSplashForm::Closed, splash, [done = std::move(whenClosed)] {
    if (done) done();
  });
  splash->show();
  return splash;
}
