/*
 * Keeps each tree node's tri-state mark in a user role and mirrors it into Qt's check box.
 * Toggling a node rewrites its whole subtree and then recomputes each ancestor from its children.
 * The other helpers delete folders and files, swap byte order between COLORREF, QColor and the
 * player's RGB value, and handle the "#13" coding of line breaks.
 */
#include "gui/core/fun_utils.h"

#include <QFile>
#include <QTreeWidgetItem>

#include <filesystem>
#include <system_error>

#include "platform/sys/paths.h"

// A node whose role holds nothing reads as 0, which matches none of the three states.
int NodeCheckState(const QTreeWidgetItem* node) {
  return node == nullptr ? 0 : node->data(0, kCheckStateRole).toInt();
}

void SetNodeCheckState(QTreeWidgetItem* node, int state) {
  if (node == nullptr) return;
  node->setData(0, kCheckStateRole, state);
  const Qt::CheckState shown = state == ncsChecked         ? Qt::Checked
                               : state == ncsPartlyChecked ? Qt::PartiallyChecked
                                                           : Qt::Unchecked;
  node->setData(0, Qt::CheckStateRole, shown);
}

void ToggleNodeCheckState(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  const int state = NodeCheckState(node);
  // State 0 takes neither branch, so the node keeps it, but its children and ancestors are still
  // brought in line with it.
  if (state == ncsUnchecked || state == ncsPartlyChecked) SetNodeCheckState(node, ncsChecked);
  else if (state == ncsChecked) SetNodeCheckState(node, ncsUnchecked);
  if (node->childCount() > 0) PropagateCheckStateDown(node);
  if (node->parent() != nullptr) PropagateCheckStateUp(node->parent());
}

void PropagateCheckStateDown(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  const int state = NodeCheckState(node);
  for (int i = 0; i < node->childCount(); ++i) {
    QTreeWidgetItem* child = node->child(i);
    SetNodeCheckState(child, state);
    if (child->childCount() > 0) PropagateCheckStateDown(child);
  }
}

void PropagateCheckStateUp(QTreeWidgetItem* node) {
  for (; node != nullptr; node = node->parent()) {
    int checked = 0;
    bool partly = false;
    // Stops at the first partly checked child, or as soon as a checked child and a not-checked
    // child have both been seen. Children checked then unchecked give checked=1 at i=1, and 1 < 2
    // marks the node partly checked. A child with state 0 counts as not checked.
    for (int i = 0; i < node->childCount() && !partly; ++i) {
      const int state = NodeCheckState(node->child(i));
      if (state == ncsPartlyChecked) {
        partly = true;
        break;
      }
      if (state == ncsChecked) ++checked;
      partly = checked > 0 && checked < i + 1;  // a checked child beside one that is not
    }
    if (partly) SetNodeCheckState(node, ncsPartlyChecked);
    else if (checked == 0) SetNodeCheckState(node, ncsUnchecked);
    else SetNodeCheckState(node, ncsChecked);
  }
}

bool DeleteFolder(const QString& path) {
  QString folder = path;
  // A lone "/" is kept so the root does not become an empty path.
  if (folder.endsWith('/') && folder.size() > 1) folder.chop(1);
  std::error_code error;
  const std::filesystem::path target(folder.toStdString());
  // symlink_status does not follow links, so a link to a folder is refused rather than emptied.
  // The error_code overloads keep filesystem failures from throwing.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(target, error))) return false;
  std::filesystem::remove_all(target, error);  // removes links, never what they point to
  return !error;
}

void DeleteFileIfExists(const QString& path) {
  if (QFile::exists(path)) QFile::remove(path);
}

uint32_t ColorToRgbValue(uint32_t color) {
  // The top byte and the green byte stay in place while the low and third bytes swap: 0x00112233
  // becomes 0x00332211.
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

QColor ColorRefToColor(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

uint32_t ColorToColorRef(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
         static_cast<uint32_t>(color.blue()) << 16;
}

QString GetTempDirectory() { return QString::fromStdString(sys::PrivateTempFolder()); }

void IncludeBackslash(const QString& path, QString& out) {
  if (path.isEmpty()) return;
  out = path.endsWith('/') ? path : path + '/';
}

namespace {

// Trims every character up to the blank from both ends, as the language files' reader always did.
QString TrimControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

QString ConvertLineBreaks(const QString& text, bool toCrLf) {
  QString out = TrimControls(text);
  if (toCrLf) return out.replace(QStringLiteral("#13"), QStringLiteral("\r\n"));
  // CR LF is replaced first so that it yields one "#13" and not two.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("#13"));
  out.replace('\n', QStringLiteral("#13"));
  out.replace('\r', QStringLiteral("#13"));
  return TrimControls(out);
}
