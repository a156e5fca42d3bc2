/*
 * Builds a ribbon from plain Qt widgets. TRibbonBar stacks a QTabBar of headers over a
 * QStackedWidget of TRibbonTab pages, and AddTab appends to m_tabs and the headers together, so a
 * tab's index in m_tabs is its header index. Each tab lays its TRibbonGroup frames in a row ending
 * in a stretch, and each group puts its controls in a row above a centred caption. Clicking
 * headers folds the pages away or brings them back, fixing the bar's height to the headers alone
 * or to m_fullHeight. TRibbonEdit pairs a caption with a line edit that grows to fill the free
 * width.
 */
#include "gui/controls/ribbon_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TRibbonGroup::TRibbonGroup(const QString& name, QWidget* parent) : QFrame(parent) {
  setObjectName(name);
  setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 1);
  column->setSpacing(1);
  m_row = new QHBoxLayout;
  m_row->setSpacing(3);
  // The control row takes the height the caption leaves.
  column->addLayout(m_row, 1);
  m_caption = new QLabel(this);
  m_caption->setAlignment(Qt::AlignCenter);
  QPalette palette = m_caption->palette();
  palette.setColor(QPalette::WindowText, QColor(70, 70, 70));
  m_caption->setPalette(palette);
  column->addWidget(m_caption);
}

QString TRibbonGroup::Caption() const { return m_caption->text(); }
void TRibbonGroup::SetCaption(const QString& caption) { m_caption->setText(caption); }

void TRibbonGroup::AddWidget(QWidget* widget) {
  widget->setParent(this);
  m_row->addWidget(widget);
  // A group holding a control that grows takes the room its tab has left.
  if (widget->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
    if (auto* groups = qobject_cast<QBoxLayout*>(parentWidget() ? parentWidget()->layout() : nullptr)) {
      groups->setStretchFactor(this, 1);
      // The group's parent is its tab, whose layout holds the groups. Setting the closing stretch
      // to 0 gives all spare width to this group instead of sharing it.
      groups->setStretch(groups->count() - 1, 0);  // the tab's closing stretch
    }
  }
}

QToolButton* TRibbonGroup::AddLargeButton(const QString& name, const QIcon& icon) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);  // never narrower than its caption
  m_row->addWidget(button);
  return button;
}

// A caption under an icon that is wider than twice the icon is split into two lines at the space
// that makes the longer line narrowest; with 32-pixel icons that means captions over 64 pixels. A
// caption with no space stays on one line.
void SetToolButtonCaption(QToolButton* button, const QString& caption) {
  const QFontMetrics metrics = button->fontMetrics();
  QString shown = caption;
  if (button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon &&
      metrics.horizontalAdvance(caption) > 2 * button->iconSize().width()) {
    int best = -1;
    int bestWidth = metrics.horizontalAdvance(caption);
    for (int i = caption.indexOf(' '); i >= 0; i = caption.indexOf(' ', i + 1)) {
      const int longer = std::max(metrics.horizontalAdvance(caption.left(i)),
                                  metrics.horizontalAdvance(caption.mid(i + 1)));
      // A split is kept only if its longer half is narrower than the whole caption and every split
      // tried before it.
      if (longer < bestWidth) {
        best = i;
        bestWidth = longer;
      }
    }
    if (best >= 0) shown = caption.left(best) + '\n' + caption.mid(best + 1);
  }
  button->setText(shown);
}

TRibbonTab::TRibbonTab(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  m_groups = new QHBoxLayout(this);
  m_groups->setContentsMargins(2, 2, 2, 2);
  m_groups->setSpacing(3);
  // The trailing stretch keeps the groups packed to the left.
  m_groups->addStretch(1);
}

TRibbonGroup* TRibbonTab::AddGroup(const QString& name) {
  auto* group = new TRibbonGroup(name, this);
  // The group is inserted before the closing stretch, so the stretch stays last.
  m_groups->insertWidget(m_groups->count() - 1, group);
  return group;
}

TRibbonBar::TRibbonBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Ribbon"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_headers = new QTabBar(this);
  m_headers->setDrawBase(true);
  m_headers->setExpanding(false);
  m_pages = new QStackedWidget(this);
  column->addWidget(m_headers);
  column->addWidget(m_pages, 1);
  connect(m_headers, &QTabBar::tabBarClicked, this, &TRibbonBar::HeaderClicked);
  setFixedHeight(m_fullHeight);
  // The header index selects the page through m_tabs; the range check covers the -1 sent when no
  // header is current.
  connect(m_headers, &QTabBar::currentChanged, m_pages, [this](int index) {
    if (index >= 0 && index < m_tabs.size()) m_pages->setCurrentWidget(m_tabs[index]);
  });
}

TRibbonTab* TRibbonBar::AddTab(const QString& name, const QString& caption) {
  auto* tab = new TRibbonTab(name, m_pages);
  m_tabs.push_back(tab);
  m_pages->addWidget(tab);
  m_headers->addTab(caption);
  return tab;
}

// Returns -1 for a tab not in this bar. Every setter then does nothing, and every getter answers
// with an empty string, false or null.
int TRibbonBar::IndexOf(TRibbonTab* tab) const { return static_cast<int>(m_tabs.indexOf(tab)); }

void TRibbonBar::SetTabCaption(TRibbonTab* tab, const QString& caption) {
  if (const int i = IndexOf(tab); i >= 0) m_headers->setTabText(i, caption);
}

QString TRibbonBar::TabCaption(TRibbonTab* tab) const {
  const int i = IndexOf(tab);
  return i >= 0 ? m_headers->tabText(i) : QString();
}

void TRibbonBar::SetTabVisible(TRibbonTab* tab, bool visible) {
  if (const int i = IndexOf(tab); i >= 0) m_headers->setTabVisible(i, visible);
}

bool TRibbonBar::IsTabVisible(TRibbonTab* tab) const {
  const int i = IndexOf(tab);
  return i >= 0 && m_headers->isTabVisible(i);
}

void TRibbonBar::SetCurrentTab(TRibbonTab* tab) {
  if (const int i = IndexOf(tab); i >= 0) m_headers->setCurrentIndex(i);
}

TRibbonTab* TRibbonBar::CurrentTab() const {
  const int i = m_headers->currentIndex();
  return i >= 0 && i < m_tabs.size() ? m_tabs[i] : nullptr;
}

void TRibbonBar::SetGroupsVisible(bool visible) {
  m_groupsVisible = visible;
  m_pages->setVisible(visible);
  // When folded, the bar is only as tall as the tab bar's size hint, so just the headers show.
  setFixedHeight(visible ? m_fullHeight : m_headers->sizeHint().height());
}

void TRibbonBar::SetFullHeight(int fullHeight) {
  m_fullHeight = fullHeight;
  // The current state is reapplied, so a new height is used now if the pages are shown, or at the
  // next unfold.
  SetGroupsVisible(m_groupsVisible);
}

// A click on any header while folded unfolds the bar. A click on the open tab's header while
// unfolded folds it. Any other click only switches tab, since tabBarClicked is emitted before the
// bar changes its current index.
void TRibbonBar::HeaderClicked(int index) {
  if (index < 0) return;
  if (!m_groupsVisible) {
    SetGroupsVisible(true);
  } else if (index == m_headers->currentIndex()) {
    SetGroupsVisible(false);
  }
}

TRibbonEdit::TRibbonEdit(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  m_caption = new QLabel(this);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(name + QStringLiteral("Edit"));
  // As wide as the ribbon leaves room for: a path shows as much of itself as fits.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Stretches above and below centre the caption and edit vertically.
  column->addStretch(1);
  column->addWidget(m_caption);
  column->addWidget(m_edit);
  column->addStretch(1);
}

QString TRibbonEdit::Caption() const { return m_caption->text(); }
void TRibbonEdit::SetCaption(const QString& caption) { m_caption->setText(caption); }
QString TRibbonEdit::Text() const { return m_edit->text(); }
void TRibbonEdit::SetText(const QString& text) { m_edit->setText(text); }
