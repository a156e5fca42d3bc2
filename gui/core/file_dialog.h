// The program's file dialogs, Qt's own (not the desktop's). A filter is given in the form "description|patterns"
// with patterns separated by ';', several such pairs joined by '|'. Tests replace the dialogs with
// SetFileDialogHandler to see what was asked and answer it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class FileDialogKind { OpenExisting };

// Asks for an existing file; empty when the user cancelled.
QString GetOpenFileName(QWidget* parent, const QString& filter);

// Qt's name filters ("description (*.a *.b)") for a filter of the form above.
QStringList NameFilters(const QString& filter);

// Receives every dialog instead of the screen; its result is the chosen path (empty for cancel).
using FileDialogHandler = std::function<QString(FileDialogKind kind, const QString& filter)>;
void SetFileDialogHandler(FileDialogHandler handler);  // an empty handler restores the dialogs
