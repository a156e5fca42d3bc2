#include "gui/controls/picture_box.h"

#include <QPainter>

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::SetPicture(const QImage& picture) {
  m_picture = picture;
  update();
}

void TPictureBox::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) return;
  QSize size = m_picture.size();
  if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
  const QRect place(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  QPainter canvas(this);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform);
  canvas.drawImage(place, m_picture);
}
