/*
 * Routes the program's message boxes either to a handler set with SetMessageBoxHandler or to modal
 * QMessageBox dialogs captioned with the product name. The handler is kept in one function-local
 * static, and both calls check it before any box is made.
 */
#include "gui/core/message_box.h"

#include <QMessageBox>

#include "gui/core/globals.h"

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

void ShowMessage(QWidget* parent, const QString& text, MessageKind kind) {
  // An installed handler gets the kind and the text, and no box is shown.
  if (Handler()) {
    Handler()(kind, text);
    return;
  }
  if (kind == MessageKind::Information) {
    QMessageBox::information(parent, globals::kProductName, text);
  } else {
    QMessageBox::warning(parent, globals::kProductName, text);
  }
}

bool AskYesNo(QWidget* parent, const QString& text) {
  if (Handler()) return Handler()(MessageKind::Question, text);
  QMessageBox box(QMessageBox::Information, globals::kProductName, text, QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes;
}
