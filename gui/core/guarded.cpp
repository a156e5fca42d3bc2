/*
 * Sends error reports through one replaceable sink and turns any exception that escapes an event
 * handler into such a report, so the event loop keeps running.
 */
#include "gui/core/guarded.h"

#include <QMessageBox>
#include <QWidget>

#include <stdexcept>

#include "gui/core/globals.h"

namespace {

ErrorSink& Sink() {
  static ErrorSink sink;
  return sink;
}

}  // namespace

void SetErrorSink(ErrorSink sink) { Sink() = std::move(sink); }

void ShowErrorMessage(QWidget* parent, const QString& message) {
  if (Sink()) {
    Sink()(parent, message);
    return;
  }
  QMessageBox::critical(parent, globals::kProductName, message);
}

// Rethrowing is how the stored exception's type is tested: a std::exception gives its what(), and
// anything else gives a fixed sentence.
QString DescribeException(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& known) {
    return QString::fromUtf8(known.what());
  } catch (...) {
    return QStringLiteral("An unknown error stopped the command.");
  }
}

COrvantaApplication::COrvantaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool COrvantaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // The box is parented to the receiver's top-level window when the receiver is a widget;
    // returning false reports the event as not handled.
    QWidget* parent = receiver != nullptr && receiver->isWidgetType() ? static_cast<QWidget*>(receiver)->window()
                                                                      : nullptr;
    ShowErrorMessage(parent, DescribeException(std::current_exception()));
    return false;
  }
}
