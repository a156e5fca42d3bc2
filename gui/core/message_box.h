// The program's own message boxes (a file that is no movie, the question to save a modified movie), captioned
// with the product name. Tests replace the boxes with SetMessageBoxHandler to see what was asked and answer it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class MessageKind { Warning, Information, Question };

// A warning or information box with OK.
void ShowMessage(QWidget* parent, const QString& text, MessageKind kind = MessageKind::Warning);
// An information box with Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

// Receives every box instead of the screen; its result is the answer to a question (ignored for the others).
using MessageBoxHandler = std::function<bool(MessageKind kind, const QString& text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);  // an empty handler restores the boxes
