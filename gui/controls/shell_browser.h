// The file browser: a folder tree and a file list over the file system, bound together. The list shows folders and
// only the files its filter accepts, folders first, each part sorted by name; it has a list and a report style.
// Listing is asynchronous: rows appear once the file system model has read the folder.
#pragma once

#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTreeView>

#include <functional>

class QFileSystemModel;
class QListView;

// Folders always; another entry only when its extension, in lower case, is ".swf" or ".exe" and `isMovie` says
// the file is a movie.
class TMovieFileFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using MovieTest = std::function<bool(const QString& path)>;
  TMovieFileFilter(QFileSystemModel* source, MovieTest isMovie, QObject* parent);
  // Asks again about every listed file.
  void Refilter() { invalidateFilter(); }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  QFileSystemModel* m_files;
  MovieTest m_isMovie;
};

// The folder tree: folders only, from the root of the file system.
class TShellTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TShellTreeView(QWidget* parent = nullptr);
  // Shows and selects `path` (no FolderChosen).
  void SetPath(const QString& path);
  QString Path() const;

 Q_SIGNALS:
  void FolderChosen(const QString& path);

 private:
  QFileSystemModel* m_folders;
  bool m_settingPath = false;
};

// The file list. A double click on a folder opens it in the list; one on a file raises DblClick.
class TShellListView : public QStackedWidget {
  Q_OBJECT
 public:
  TShellListView(TMovieFileFilter::MovieTest isMovie, QWidget* parent = nullptr);

  // The folder the list shows.
  QString RootPath() const { return m_root; }
  void SetRootPath(const QString& path);
  // The parent of the shown folder; nothing at the root of the file system.
  void UpLevel();
  // Lists the folder again, asking the filter about every file anew.
  void Refresh();

  bool ReportStyle() const { return currentIndex() == 1; }
  void SetReportStyle(bool report);

  // The full path of the selected entry; empty when none is selected.
  QString SelectedPath() const;
  bool SelectedIsFolder() const;
  void Select(const QString& path);
  // The entries listed now (full paths, in list order).
  QStringList ListedPaths() const;

  QListView* ListStyleView() const { return m_list; }
  QTreeView* ReportStyleView() const { return m_report; }
  TMovieFileFilter* Filter() const { return m_filter; }

 Q_SIGNALS:
  void RootChanged(const QString& path);
  void Change();  // another entry, or none, is selected
  void Click();
  void DblClick();

 private:
  void Activated(const QModelIndex& index);
  QModelIndex SourceIndex(const QModelIndex& index) const;

  QFileSystemModel* m_files;
  TMovieFileFilter* m_filter;
  QListView* m_list;
  QTreeView* m_report;
  QString m_root;
  QString m_selected;  // the entry selected at the last Change
};
