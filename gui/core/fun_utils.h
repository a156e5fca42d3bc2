// Helpers the windows share: the tri-state check marks of the resource tree, folder and file deletion, the
// colour swap for the player, the temporary folder, the folder-name ending and the line-break coding of the
// language files.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class QTreeWidgetItem;

// The check state of a resource-tree node, kept in the node's data under kCheckStateRole of column 0 and shown
// as the node's check box (Qt's check state role, for drawing only).
enum NodeCheckState : int { ncsUnchecked = 1, ncsChecked = 2, ncsPartlyChecked = 3 };
inline constexpr int kCheckStateRole = 0x0100 + 17;  // Qt::UserRole + 17

int NodeCheckState(const QTreeWidgetItem* node);  // 0 when the node holds no state
void SetNodeCheckState(QTreeWidgetItem* node, int state);

// Checked becomes unchecked, unchecked or partly checked becomes checked (other states stay); the state then
// goes down to every descendant and the ancestors are recomputed up to the root. A null node does nothing.
void ToggleNodeCheckState(QTreeWidgetItem* node);
// Every descendant takes the node's state.
void PropagateCheckStateDown(QTreeWidgetItem* node);
// The node's state from its children (none checked: unchecked, all: checked, else partly), then its parent's,
// up to the root.
void PropagateCheckStateUp(QTreeWidgetItem* node);

// Deletes a folder with everything in it, without following symbolic links; a trailing '/' is dropped first.
// False when there is no such folder or it could not be deleted whole.
bool DeleteFolder(const QString& path);
// Deletes the file when it exists.
void DeleteFileIfExists(const QString& path);

// A COLORREF (0x00BBGGRR) with red and blue exchanged: the 0x00RRGGBB form the player takes.
uint32_t ColorToRgbValue(uint32_t color);
// The colour of a COLORREF.
QColor ColorRefToColor(uint32_t color);
// The COLORREF of a colour.
uint32_t ColorToColorRef(const QColor& color);

// The temporary folder of this process (private, mode 0700, removed at exit), with its trailing '/'. Throws
// std::runtime_error when it cannot be made.
QString GetTempDirectory();

// `out` becomes `path` with one trailing '/' (the folder-name ending here); an empty path leaves `out` unchanged.
void IncludeBackslash(const QString& path, QString& out);

// Trims blanks and control characters from both ends; with toCrLf every "#13" becomes CR LF, otherwise every
// CR LF, then LF, then CR becomes "#13" and the result is trimmed again. That is how a text of several lines fits
// on one line of a language file.
QString ConvertLineBreaks(const QString& text, bool toCrLf);
