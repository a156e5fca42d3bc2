/*
 * The button's icon is a swatch redrawn from m_color on every change. A click opens the colour
 * dialog, and a valid choice goes through PickColor, which raises UserChanged.
 */
#include "gui/controls/color_edit.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

TColorEdit::TColorEdit(QWidget* parent) : QToolButton(parent) {
  setIconSize(QSize(34, 14));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(this, &QToolButton::clicked, this, &TColorEdit::OpenDialog);
  Repaint();
}

void TColorEdit::SetColor(const QColor& color) {
  m_color = color;
  Repaint();
}

void TColorEdit::PickColor(const QColor& color) {
  SetColor(color);
  Q_EMIT UserChanged(m_color);
}

void TColorEdit::OpenDialog() {
  const QColor chosen = QColorDialog::getColor(m_color, this);
  if (chosen.isValid()) PickColor(chosen);
}

void TColorEdit::Repaint() {
  QPixmap swatch(iconSize());
  swatch.fill(m_color);
  QPainter canvas(&swatch);
  canvas.setPen(QColor(40, 40, 40));
  // The rectangle is shrunk by one pixel so its right and bottom edges land inside the pixmap.
  canvas.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  canvas.end();
  setIcon(QIcon(swatch));
}
