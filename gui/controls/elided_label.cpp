/*
 * Paints the text itself, elided in the middle to the width inside the margins. Tooltip events get
 * the whole text only when the shown text is cut.
 */
#include "gui/controls/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
  const int room = contentsRect().width() - 2 * margin();
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(room, 0));
}

bool TElidedLabel::event(QEvent* event) {
  // This applies only when no tooltip has been set; an explicit tooltip is left to QLabel.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    if (ShownText() != text()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    } else {
      // When the text fits, any showing tooltip is hidden and the event ignored; returning true
      // still keeps QLabel from handling it.
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&canvas, room, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}
