/*
 * Keeps a copy of the picture and paints it centred. It is scaled down with its aspect kept only
 * when it is larger than the widget, and pictures with alpha get a checkerboard behind them.
 */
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
  // For example, a 400x200 picture in a 100x100 box scales to 100x50 and is placed at y 25.
  if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
  const QRect place(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  QPainter canvas(this);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform);
  if (m_picture.hasAlphaChannel()) {
    // Transparent parts over the usual light and dark grey squares.
    constexpr int kSquare = 8;
    canvas.fillRect(place, QColor(255, 255, 255));
    for (int y = 0; y < place.height(); y += kSquare) {
      // Odd rows start one square in, so the grey squares alternate; squares at the edges are
      // clipped to the picture's place.
      for (int x = (y / kSquare) % 2 * kSquare; x < place.width(); x += 2 * kSquare) {
        canvas.fillRect(QRect(place.x() + x, place.y() + y, kSquare, kSquare).intersected(place), QColor(204, 204, 204));
      }
    }
  }
  canvas.drawImage(place, m_picture);
}
