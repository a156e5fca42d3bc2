// The pictures of the program's own buttons, drawn at run time: the faces of the large step buttons in their four
// states and the small glyphs of the preview window's buttons.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

class TVyrButton;

enum class ButtonFace { Normal, Hover, Down, Disabled };
// A rounded face of `size` for one state of a large button.
QPixmap ButtonFacePicture(QSize size, ButtonFace face);
// Gives `button` the four faces of its size.
void ApplyButtonFaces(TVyrButton* button);

enum class Glyph { Play, Pause, Back, Forward, Fit, ExactSize, FullWindow, NormalSize, Close };
// A glyph drawn in `color` on a transparent picture of `size`.
QPixmap GlyphPicture(Glyph glyph, QSize size, QColor color);
// Gives `button` the glyph in its normal, hover, pressed and disabled colours.
void ApplyGlyph(TVyrButton* button, Glyph glyph);
