// A plain ribbon: a row of tab headers over the groups of the current tab, each group a row of controls with its
// caption beneath. The groups can be hidden so only the headers show; a click on a header then shows the groups
// of that tab, and a click on the current header hides them again.
#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class QToolButton;

class TRibbonGroup : public QFrame {
  Q_OBJECT
 public:
  TRibbonGroup(const QString& name, QWidget* parent);
  QString Caption() const;
  void SetCaption(const QString& caption);
  // Adds a control to the group's row; the group takes it (and, for a control that grows, its tab's free room).
  void AddWidget(QWidget* widget);
  // A large button showing `icon` above its text, with the action's text and command.
  QToolButton* AddLargeButton(const QString& name, const QIcon& icon);

 private:
  QHBoxLayout* m_row;
  QLabel* m_caption;
};

// Writes a tool button's caption; a large button's (text under its icon) goes on two lines, broken at the space
// that makes the longer line shortest, when one line would be wider than twice the button's icon.
void SetToolButtonCaption(QToolButton* button, const QString& caption);

class TRibbonTab : public QWidget {
  Q_OBJECT
 public:
  TRibbonTab(const QString& name, QWidget* parent);
  TRibbonGroup* AddGroup(const QString& name);

 private:
  QHBoxLayout* m_groups;
};

class TRibbonBar : public QWidget {
  Q_OBJECT
 public:
  explicit TRibbonBar(QWidget* parent = nullptr);

  TRibbonTab* AddTab(const QString& name, const QString& caption);
  void SetTabCaption(TRibbonTab* tab, const QString& caption);
  QString TabCaption(TRibbonTab* tab) const;
  void SetTabVisible(TRibbonTab* tab, bool visible);
  bool IsTabVisible(TRibbonTab* tab) const;
  void SetCurrentTab(TRibbonTab* tab);
  TRibbonTab* CurrentTab() const;

  // Whether the groups of the current tab show (false: only the headers). The bar is `fullHeight` high with its
  // groups and as high as its headers without.
  bool GroupsVisible() const { return m_groupsVisible; }
  void SetGroupsVisible(bool visible);
  void SetFullHeight(int fullHeight);

  QTabBar* Headers() const { return m_headers; }

 private:
  int IndexOf(TRibbonTab* tab) const;
  void HeaderClicked(int index);

  QTabBar* m_headers;
  QStackedWidget* m_pages;
  QList<TRibbonTab*> m_tabs;
  bool m_groupsVisible = true;
  int m_fullHeight = 116;
};

// A ribbon edit: its caption above a line edit.
class TRibbonEdit : public QWidget {
  Q_OBJECT
 public:
  TRibbonEdit(const QString& name, QWidget* parent = nullptr);
  QString Caption() const;
  void SetCaption(const QString& caption);
  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return m_edit; }

 private:
  QLabel* m_caption;
  QLineEdit* m_edit;
};
