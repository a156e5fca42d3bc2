// Alignments of the image push-button's caption and picture, and the font-with-colour its states draw with.
#pragma once

#include <QColor>
#include <QFont>

enum TVyrTextAlign : int {
  taTopLeft, taTopCenter, taTopRight, taMiddleLeft, taMiddleCenter, taMiddleRight,
  taBottomLeft, taBottomCenter, taBottomRight, taCenter, taLeft, taRight, taCustom
};

enum TVyrPicAlign : int {
  paTopLeft, paTopCenter, paTopRight, paMiddleLeft, paMiddleCenter, paMiddleRight,
  paBottomLeft, paBottomCenter, paBottomRight, paCenter, paLeft, paRight, paCustom
};

// A caption font: the face and the colour the text is drawn in.
struct TVyrFont {
  QFont font;
  QColor color;
  bool operator==(const TVyrFont& other) const { return font == other.font && color == other.color; }
};
