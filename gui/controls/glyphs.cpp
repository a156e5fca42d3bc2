/*
 * Draws button pictures at run time with antialiased painting on transparent pixmaps. Large
 * buttons get a rounded gradient face for each state. Small buttons get a glyph drawn inside a
 * margin box, in one colour per state. ApplyButtonFaces and ApplyGlyph make each picture at the
 * size the button has when they are called.
 */
#include "gui/controls/glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "gui/controls/vyr_button.h"

QPixmap ButtonFacePicture(QSize size, ButtonFace face) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter canvas(&picture);
  canvas.setRenderHint(QPainter::Antialiasing);
  // These are the Normal colours; the switch overrides them for the other three states.
  QColor top(236, 240, 246), bottom(196, 206, 222), border(120, 134, 158);
  switch (face) {
    case ButtonFace::Normal: break;
    case ButtonFace::Hover: top = QColor(250, 244, 222); bottom = QColor(246, 212, 128); border = QColor(196, 150, 60); break;
    // The pressed face is darker at the top than at the bottom, the reverse of the other faces'
    // gradient.
    case ButtonFace::Down: top = QColor(232, 180, 96); bottom = QColor(248, 214, 150); border = QColor(160, 110, 40); break;
    case ButtonFace::Disabled: top = QColor(238, 238, 238); bottom = QColor(218, 218, 218); border = QColor(170, 170, 170); break;
  }
  QLinearGradient fill(0, 0, 0, size.height());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  canvas.setBrush(fill);
  canvas.setPen(border);
  // The half-pixel inset, with one pixel less in width and height, keeps the 1-pixel border inside
  // the picture; the corners have radius 4.
  canvas.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 4, 4);
  return picture;
}

void ApplyButtonFaces(TVyrButton* button) {
  const QSize size = button->size();
  button->SetPicNormal(ButtonFacePicture(size, ButtonFace::Normal));
  button->SetPicMouseHover(ButtonFacePicture(size, ButtonFace::Hover));
  button->SetPicMouseDown(ButtonFacePicture(size, ButtonFace::Down));
  button->SetPicDisabled(ButtonFacePicture(size, ButtonFace::Disabled));
}

namespace {

QPainterPath Triangle(QPointF a, QPointF b, QPointF c) {
  QPainterPath path(a);
  path.lineTo(b);
  path.lineTo(c);
  path.closeSubpath();
  return path;
}

}  // namespace

QPixmap GlyphPicture(Glyph glyph, QSize size, QColor color) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter canvas(&picture);
  canvas.setRenderHint(QPainter::Antialiasing);
  const double w = size.width(), h = size.height();
  // For example, a 20x16 picture gets a margin of 3.52 and a box of 12.96 by 8.96.
  const double m = std::min(w, h) * 0.22;  // margin
  const QRectF box(m, m, w - 2 * m, h - 2 * m);
  // The pen outlines and the brush fills each shape; glyphs drawn as outlines switch the brush
  // off.
  canvas.setPen(QPen(color, 1.6));
  canvas.setBrush(color);
  switch (glyph) {
    case Glyph::Play:
      canvas.drawPath(Triangle(box.topLeft(), QPointF(box.right(), box.center().y()), box.bottomLeft()));
      break;
    case Glyph::Pause: {
      // Two bars, each a third of the box wide, leave the middle third as the gap between them.
      const double bar = box.width() / 3;
      canvas.drawRect(QRectF(box.left(), box.top(), bar, box.height()));
      canvas.drawRect(QRectF(box.right() - bar, box.top(), bar, box.height()));
      break;
    }
    case Glyph::Back:
    case Glyph::Forward: {
      // Two triangles sit side by side, each half the box wide; for Forward they point right, for
      // Back they point left.
      const double half = box.width() / 2;
      for (int i = 0; i < 2; ++i) {
        const double x = box.left() + i * half;
        if (glyph == Glyph::Forward) {
          canvas.drawPath(Triangle(QPointF(x, box.top()), QPointF(x + half, box.center().y()),
                                   QPointF(x, box.bottom())));
        } else {
          canvas.drawPath(Triangle(QPointF(x + half, box.top()), QPointF(x, box.center().y()),
                                   QPointF(x + half, box.bottom())));
        }
      }
      break;
    }
    case Glyph::Fit:
      canvas.setBrush(Qt::NoBrush);
      canvas.drawRect(box);
      canvas.drawLine(box.topLeft(), box.bottomRight());
      canvas.drawLine(box.topRight(), box.bottomLeft());
      break;
    case Glyph::ExactSize: {
      QFont font = canvas.font();
      // The text is as tall as the box but centred on the whole picture rather than on the box.
      font.setPixelSize(static_cast<int>(box.height()));
      font.setBold(true);
      canvas.setFont(font);
      canvas.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("1:1"));
      break;
    }
    case Glyph::FullWindow:
      canvas.setBrush(Qt::NoBrush);
      canvas.drawRect(box);
      canvas.drawLine(box.topLeft() + QPointF(0, 1.5), box.topRight() + QPointF(0, 1.5));
      break;
    case Glyph::NormalSize: {
      canvas.setBrush(Qt::NoBrush);
      // Two rectangles are inset by a quarter of the box width. The first is moved toward the top
      // right, the second toward the bottom left, and they overlap in the middle.
      const double d = box.width() / 4;
      canvas.drawRect(box.adjusted(d, 0, 0, -d));
      canvas.drawRect(box.adjusted(0, d, -d, 0));
      break;
    }
    case Glyph::Close:
      // A thicker pen is used for the cross than for the other glyphs.
      canvas.setPen(QPen(color, 2.0));
      canvas.drawLine(box.topLeft(), box.bottomRight());
      canvas.drawLine(box.topRight(), box.bottomLeft());
      break;
  }
  return picture;
}

void ApplyGlyph(TVyrButton* button, Glyph glyph) {
  const QSize size = button->size();
  // The glyph fills the whole button, so it is centred rather than placed beside any text.
  button->SetPictureAlign(paMiddleCenter);
  button->SetPicNormal(GlyphPicture(glyph, size, QColor(220, 220, 220)));
  button->SetPicMouseHover(GlyphPicture(glyph, size, QColor(255, 214, 120)));
  button->SetPicMouseDown(GlyphPicture(glyph, size, QColor(255, 170, 60)));
  button->SetPicDisabled(GlyphPicture(glyph, size, QColor(110, 110, 110)));
}
