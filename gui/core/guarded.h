// No exception crosses Qt's event loop: every handler that can throw runs through Guarded (or, for anything
// else, through COrvantaApplication::notify), and the user sees a message box that says what failed.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

// Shows `message` in an error box captioned with the product name. Tests replace the box with SetErrorSink.
void ShowErrorMessage(QWidget* parent, const QString& message);
using ErrorSink = std::function<void(QWidget* parent, const QString& message)>;
void SetErrorSink(ErrorSink sink);  // an empty sink restores the message box

// The text shown for a caught exception: its what(), or a plain sentence for anything that is no std::exception.
QString DescribeException(std::exception_ptr failure);

// Runs `handler`; an exception it throws is shown with ShowErrorMessage and goes no further. Returns whether the
// handler finished.
template <typename Handler>
bool Guarded(QWidget* parent, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (...) {
    ShowErrorMessage(parent, DescribeException(std::current_exception()));
    return false;
  }
}

// The program's application object: an exception that escapes an event handler is shown, not passed on.
class COrvantaApplication : public QApplication {
  Q_OBJECT
 public:
  COrvantaApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
