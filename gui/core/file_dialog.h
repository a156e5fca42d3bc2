// The program's file dialogs, Qt's own (not the desktop's). A filter is given in the form "description|patterns"
// with patterns separated by ';', several such pairs joined by '|'. Tests replace the dialogs with
// SetFileDialogHandler and SetSaveDialogHandler to see what was asked and answer it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class FileDialogKind { OpenExisting, Folder };

// Asks for an existing file; empty when the user cancelled.
QString GetOpenFileName(QWidget* parent, const QString& filter);
// Asks for a folder, showing `folder` first; empty when the user cancelled. The dialog has no caption of its own.
QString SelectDirectory(QWidget* parent, const QString& folder);

// What the user chose in a save dialog: the path (empty when cancelled) and the filter, counted from 1.
struct SaveFileChoice {
  QString path;
  int filterIndex = 1;
};
// Asks for a file to write, proposing `fileName` (a name, or a path whose folder the dialog shows); a name typed
// without an extension gets `defaultExtension` (".exe"; empty for none).
SaveFileChoice GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultExtension,
                               const QString& fileName);

// Qt's name filters ("description (*.a *.b)") for a filter of the form above.
QStringList NameFilters(const QString& filter);

// Receives every open and folder dialog instead of the screen (`filter` is the folder shown first for a folder
// dialog); its result is the chosen path (empty for cancel).
using FileDialogHandler = std::function<QString(FileDialogKind kind, const QString& filter)>;
void SetFileDialogHandler(FileDialogHandler handler);  // an empty handler restores the dialogs
// Receives every save dialog instead of the screen.
using SaveDialogHandler =
    std::function<SaveFileChoice(const QString& filter, const QString& defaultExtension, const QString& fileName)>;
void SetSaveDialogHandler(SaveDialogHandler handler);  // an empty handler restores the dialogs
