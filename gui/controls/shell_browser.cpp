/*
 * Builds the file browser's three parts over QFileSystemModel: a filter proxy that keeps folders
 * and accepted movie files with folders first, a folder tree, and a file list. The file list
 * stacks a list view and a report view over one filter and one selection model. The shown folder
 * changes only through SetRootPath, which both views follow. A double click on a folder goes back
 * through SetRootPath, and a double click on a file raises DblClick. A selection change reaches
 * Change only when the selected path differs from the one last reported.
 */
#include "gui/controls/shell_browser.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>

// Dynamic sort and filter make the proxy filter and order rows again whenever the source changes,
// so rows from the asynchronous folder read arrive already placed.
TMovieFileFilter::TMovieFileFilter(QFileSystemModel* source, MovieTest isMovie, QObject* parent)
    : QSortFilterProxyModel(parent), m_files(source), m_isMovie(std::move(isMovie)) {
  setSourceModel(source);
  setDynamicSortFilter(true);
}

// The extension check runs before the movie test, so the test is asked only about ".swf" and
// ".exe" entries, and with no test set every such file is refused. For example "Clip.SWF" is
// lower-cased to "swf" and passed to the test, while "clip.avi" is refused without it.
bool TMovieFileFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const QModelIndex index = m_files->index(sourceRow, 0, sourceParent);
  if (m_files->isDir(index)) return true;
  const QString suffix = m_files->fileInfo(index).suffix().toLower();
  if (suffix != "swf" && suffix != "exe") return false;
  return m_isMovie && m_isMovie(m_files->filePath(index));
}

// In ascending order folders come before files: when exactly one side is a folder the result is
// leftDir, so a folder is less than a file. Column 1, the model's size column, compares sizes, and
// every other column compares names ignoring case.
bool TMovieFileFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const bool leftDir = m_files->isDir(left);
  const bool rightDir = m_files->isDir(right);
  if (leftDir != rightDir) return leftDir;
  if (left.column() == 1) return m_files->size(left) < m_files->size(right);
  return QString::compare(m_files->fileName(left), m_files->fileName(right), Qt::CaseInsensitive) < 0;
}

TShellTreeView::TShellTreeView(QWidget* parent) : QTreeView(parent) {
  m_folders = new QFileSystemModel(this);
  m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_folders->setRootPath(QDir::rootPath());
  setModel(m_folders);
  // Only the name column shows; the model's other columns are hidden.
  for (int column = 1; column < m_folders->columnCount(); ++column) hideColumn(column);
  setHeaderHidden(true);
  // The folder names are shown whole: a horizontal scroll bar rather than cut names.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setRootIndex(m_folders->index(QDir::rootPath()));
  // A current folder chosen by the user raises FolderChosen with its full path, while a change
  // made by SetPath is skipped through m_settingPath.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!m_settingPath && current.isValid()) Q_EMIT FolderChosen(m_folders->filePath(current));
  });
}

// A path the model does not know gives an invalid index and leaves the tree as it is. The flag
// covers only the two calls, because currentChanged is delivered synchronously inside
// setCurrentIndex.
void TShellTreeView::SetPath(const QString& path) {
  const QModelIndex index = m_folders->index(path);
  if (!index.isValid()) return;
  m_settingPath = true;
  setCurrentIndex(index);
  scrollTo(index);
  m_settingPath = false;
}

QString TShellTreeView::Path() const { return m_folders->filePath(currentIndex()); }

TShellListView::TShellListView(TMovieFileFilter::MovieTest isMovie, QWidget* parent) : QStackedWidget(parent) {
  m_files = new QFileSystemModel(this);
  m_files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  m_filter = new TMovieFileFilter(m_files, std::move(isMovie), this);
  m_list = new QListView(this);
  m_list->setObjectName(QStringLiteral("ShellFileListList"));
  m_list->setViewMode(QListView::ListMode);
  m_list->setFlow(QListView::TopToBottom);
  m_list->setWrapping(true);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setModel(m_filter);
  m_report = new QTreeView(this);
  m_report->setObjectName(QStringLiteral("ShellFileListReport"));
  m_report->setRootIsDecorated(false);
  m_report->setItemsExpandable(false);
  m_report->setModel(m_filter);
  // Both views share the list's selection model, so the selection survives a switch of style, and
  // every selection query below reads m_list's model for that reason.
  m_report->setSelectionModel(m_list->selectionModel());
  m_report->setSortingEnabled(true);
  m_report->sortByColumn(0, Qt::AscendingOrder);
  // Every column as wide as its widest text, with a horizontal scroll bar when they do not fit the list.
  m_report->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_report->header()->setStretchLastSection(false);
  m_filter->sort(0);
  addWidget(m_list);
  addWidget(m_report);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_report)}) {
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(view, &QAbstractItemView::doubleClicked, this, &TShellListView::Activated);
    connect(view, &QAbstractItemView::clicked, this, [this] { Q_EMIT Click(); });
  }
  // The selection model reports a change also when entries come or go in the folder and the selected one only
  // moves: that is no change of what is selected.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QString selected = SelectedPath();
    if (selected == m_selected) return;
    m_selected = selected;
    Q_EMIT Change();
  });
}

QModelIndex TShellListView::SourceIndex(const QModelIndex& index) const { return m_filter->mapToSource(index); }

// A path that is not a folder is ignored. setRootPath starts reading the folder and returns its
// source index, which is mapped into the proxy for both views. Clearing the old selection can
// raise Change through the handler above.
void TShellListView::SetRootPath(const QString& path) {
  const QString clean = QDir::cleanPath(path);
  if (!QFileInfo(clean).isDir()) return;
  m_root = clean;
  const QModelIndex root = m_filter->mapFromSource(m_files->setRootPath(clean));
  m_list->setRootIndex(root);
  m_report->setRootIndex(root);
  m_list->selectionModel()->clear();
  Q_EMIT RootChanged(m_root);
}

// The list stays where it is both at the file system root and when the parent cannot be entered.
void TShellListView::UpLevel() {
  QDir folder(m_root);
  if (folder.isRoot() || !folder.cdUp()) return;
  SetRootPath(folder.absolutePath());
}

void TShellListView::Refresh() { m_filter->Refilter(); }

void TShellListView::SetReportStyle(bool report) { setCurrentIndex(report ? 1 : 0); }

// Only the first selected row counts; both views use single selection, so there is at most one.
QString TShellListView::SelectedPath() const {
  const QModelIndexList rows = m_list->selectionModel()->selectedRows();
  if (rows.isEmpty()) return {};
  return m_files->filePath(SourceIndex(rows.first()));
}

bool TShellListView::SelectedIsFolder() const {
  const QModelIndexList rows = m_list->selectionModel()->selectedRows();
  return !rows.isEmpty() && m_files->isDir(SourceIndex(rows.first()));
}

// A path outside the shown folder, not yet read, or refused by the filter maps to an invalid proxy
// index and is ignored.
void TShellListView::Select(const QString& path) {
  const QModelIndex index = m_filter->mapFromSource(m_files->index(path));
  if (!index.isValid()) return;
  m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Reads the proxy, so the paths are filtered and sorted as the views show them and include only
// rows read so far.
QStringList TShellListView::ListedPaths() const {
  QStringList paths;
  const QModelIndex root = m_list->rootIndex();
  for (int row = 0; row < m_filter->rowCount(root); ++row) {
    paths.push_back(m_files->filePath(SourceIndex(m_filter->index(row, 0, root))));
  }
  return paths;
}

// Connected to doubleClicked of both views; the index is a proxy index and is mapped before the
// folder test.
void TShellListView::Activated(const QModelIndex& index) {
  const QModelIndex source = SourceIndex(index);
  if (m_files->isDir(source)) {
    SetRootPath(m_files->filePath(source));
    return;
  }
  Q_EMIT DblClick();
}
