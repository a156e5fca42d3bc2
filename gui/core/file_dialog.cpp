/*
 * Opens Qt's own file, folder and save dialogs unless a handler set with SetFileDialogHandler or
 * SetSaveDialogHandler is non-empty, in which case the request goes to that handler and no dialog
 * appears. NameFilters turns the program's "description|patterns" strings into Qt name filters for
 * both the open and the save dialog.
 */
#include "gui/core/file_dialog.h"

#include <QFileDialog>

#include "gui/core/globals.h"

namespace {

// A function-local static, so it exists on first use whichever file calls first, and it stays
// empty until a handler is set.
FileDialogHandler& Handler() {
  static FileDialogHandler handler;
  return handler;
}

SaveDialogHandler& SaveHandler() {
  static SaveDialogHandler handler;
  return handler;
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler handler) { Handler() = std::move(handler); }
void SetSaveDialogHandler(SaveDialogHandler handler) { SaveHandler() = std::move(handler); }

// Parts are read two at a time, and a last description without patterns is dropped.
// "Pictures|*.png; *.jpg|All|*" gives "Pictures (*.png *.jpg)" and "All (*)"; an empty filter
// gives no filters.
QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    filters.push_back(parts[i] + " (" + patterns.join(' ') + ")");
  }
  return filters;
}

QString GetOpenFileName(QWidget* parent, const QString& filter) {
  if (Handler()) return Handler()(FileDialogKind::OpenExisting, filter);
  QFileDialog dialog(parent, globals::kProductName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(NameFilters(filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString SelectDirectory(QWidget* parent, const QString& folder) {
  // The handler receives the folder shown first in its filter argument.
  if (Handler()) return Handler()(FileDialogKind::Folder, folder);
  return QFileDialog::getExistingDirectory(parent, QString(), folder,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

SaveFileChoice GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultExtension,
                               const QString& fileName) {
  if (SaveHandler()) return SaveHandler()(filter, defaultExtension, fileName);
  QFileDialog dialog(parent, globals::kProductName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = NameFilters(filter);
  dialog.setNameFilters(filters);
  // Qt's default suffix takes no dot, so ".exe" becomes "exe".
  QString suffix = defaultExtension;
  if (suffix.startsWith('.')) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // Qt counts filters from 0 and the result counts from 1, so the second filter gives 2; a filter
  // not found in the list gives 1.
  const qsizetype picked = filters.indexOf(dialog.selectedNameFilter());
  return {dialog.selectedFiles().front(), picked < 0 ? 1 : static_cast<int>(picked) + 1};
}
