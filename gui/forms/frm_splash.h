// The start-up picture: Skins/Splash.png with its own alpha and the copyright line, shown for 1 500 ms; then it
// closes itself. A missing picture leaves the window fully transparent and start-up goes on.
#pragma once

#include <QTimer>

#include "gui/forms/layered_wnd.h"

class TSplashForm : public TfrmLayered {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr, int showMilliseconds = 1500);

  QTimer& ShowTimer() { return m_tmrShow; }
  // The copyright lines, and where they stand: on the picture's foot, as high as they need (a long text in a
  // smaller face, so that it stays below the picture's title).
  QString Text() const;
  QRect TextBox(QFont* face = nullptr) const;

 Q_SIGNALS:
  void Closed();

 protected:
  void PaintContent(QPainter& canvas) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void tmrShowTimer();

  QTimer m_tmrShow;
};

// Shows the splash window; `whenClosed` runs once it has closed itself. The window frees itself.
TSplashForm* ShowSplashScreen(std::function<void()> whenClosed, int showMilliseconds = 1500);
