/*
 * Fills in the picture hooks of TVyrCustomButton. GetStatePicture picks the pixmap for the current
 * state, and the base paint event hands it to DrawPicture, which places it by PicturePosition or
 * stretches it over the button. The pixmap setters repaint only when the pixmap really changes.
 */
#include "gui/controls/vyr_button.h"

#include <QPainter>

TVyrButton::TVyrButton(QWidget* parent) : TVyrCustomButton(parent) {}

// Pixmaps with one cache key share one image, so assigning the same pixmap again causes no
// repaint.
void TVyrButton::SetPicture(QPixmap& field, const QPixmap& picture) {
  if (field.cacheKey() == picture.cacheKey()) return;
  field = picture;
  update();
}

void TVyrButton::SetPicNormal(const QPixmap& picture) { SetPicture(m_picNormal, picture); }
void TVyrButton::SetPicMouseHover(const QPixmap& picture) { SetPicture(m_picMouseHover, picture); }
void TVyrButton::SetPicMouseDown(const QPixmap& picture) { SetPicture(m_picMouseDown, picture); }
void TVyrButton::SetPicDisabled(const QPixmap& picture) { SetPicture(m_picDisabled, picture); }

void TVyrButton::SetPictureAlign(TVyrPicAlign value) { Store(m_pictureAlign, value); }
void TVyrButton::SetPictureX(int value) { Store(m_pictureX, value); }
void TVyrButton::SetPictureY(int value) { Store(m_pictureY, value); }
void TVyrButton::SetStretch(bool value) { Store(m_stretch, value); }

// right and bottom are the free room. For example, a 75x25 button with a 16x16 picture gives right
// 59, bottom 9, and centre (29, 4). A picture larger than the button gives negative offsets, so it
// overhangs the top or left edge.
QPoint TVyrButton::PicturePosition(TVyrPicAlign align, QSize button, QSize picture, QPoint custom) {
  const int right = button.width() - picture.width();
  const int bottom = button.height() - picture.height();
  const int centreX = right / 2;  // halves truncate toward zero
  const int centreY = bottom / 2;
  switch (align) {
    case paTopLeft: return {0, 0};
    case paTopCenter: return {centreX, 0};
    case paTopRight: return {right, 0};
    case paMiddleLeft:
    case paLeft: return {0, centreY};
    case paMiddleCenter:
    case paCenter: return {centreX, centreY};
    case paMiddleRight:
    case paRight: return {right, centreY};
    case paBottomLeft: return {0, bottom};
    case paBottomCenter: return {centreX, bottom};
    case paBottomRight: return {right, bottom};
    case paCustom: return custom;
  }
  return {0, 0};
}

void TVyrButton::DrawPicture(QPainter& canvas, const QPixmap& picture) {
  if (picture.isNull()) return;
  const QPoint at = PicturePosition(m_pictureAlign, size(), picture.size(), {m_pictureX, m_pictureY});
  // The stretched rectangle runs from the aligned point to the last pixel, so with paTopLeft the
  // picture covers the whole button.
  if (m_stretch) canvas.drawPixmap(QRect(at, QPoint(width() - 1, height() - 1)), picture);
  else canvas.drawPixmap(at, picture);
}

void TVyrButton::DrawCaption(QPainter& canvas, const QString& caption) { TVyrCustomButton::DrawCaption(canvas, caption); }

void TVyrButton::DrawFocusRect(QPainter& canvas) { TVyrCustomButton::DrawFocusRect(canvas); }

bool TVyrButton::GetStatePicture(QPixmap& picture) {
  if (!isEnabled()) picture = m_picDisabled;
  else if (Pressed()) picture = m_picMouseDown;
  else if (Hover()) picture = m_picMouseHover;
  // A state whose own pixmap is empty falls back to PicNormal.
  if (picture.isNull() || (isEnabled() && !Pressed() && !Hover())) picture = m_picNormal;
  return !picture.isNull();
}
