// The texts the resource views show, made from what the engine answers and the language table: the movie
// information, an item's property rows, a frame's placement rows, the tree's category and item names, and the
// thumbnails' file names and sizes. No widgets: the views put these texts where they belong.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>

#include "gui/core/multi_langs.h"
#include "gui/engine/engine.h"

// Rows of the property list: a caption and a value.
using PropertyRows = QList<std::pair<QString, QString>>;

// A number in general decimal form with up to 15 significant digits (12 is "12", 29.96875 is "29.96875").
QString GeneralNumber(double value);
// "10(0x0A)": the value, then its upper-case hexadecimal with at least two digits.
QString SizeText(uint32_t value);
// "10(0xA)": as SizeText, with no padding (images).
QString ImageSizeText(uint32_t value);
// "(x, y) - [w * h]" in pixels from a character's bounds in twips, in general form.
QString BoxText(const CharacterInfo& item);
// "(x, y)-[w * h]" in whole pixels, the remainders dropped (images: a lossless bitmap's bounds are pixels already,
// every other image's twips).
QString ImageBoxText(const CharacterInfo& item);
// The yes or no text of the language table.
QString YesNo(bool value);

// The nine rows of the movie information; `fileName` is the one shown in the first row.
PropertyRows MovieInfoRows(const HeaderInfo& header, const QString& fileName);

// The rows every character kind (1 to 9 and 12) begins with, in that kind's order. A stream sound shows 0 as
// its id.
PropertyRows CharacterRows(ResKind kind, const CharacterInfo& item, bool streamSound = false);
PropertyRows ImageRows(const ImageInfo& image);
PropertyRows SoundRows(const SoundInfo& sound);
PropertyRows FontRows(const FontInfo& font);
PropertyRows TextRows(const TextInfo& text);
PropertyRows ScriptRows(const ScriptInfo& script);

// The seven columns of a placement's row in the frame list.
QStringList PlacementRow(const Placement& placement);

// The name of a tree category (codes 1 to 13; 10 and 13 are both scripts), also the name its items begin with.
QString CategoryName(int code);
// The name of a placed object's kind in the frame list: the category names, "Import assets" for 12, empty for a
// code that has none.
QString KindName(int code);
// A category node's text: the kind's name and "(count)".
QString CategoryText(ResKind code, int count);

// The file the engine's image export writes for an image of `format` (0 BMP, 1 JPEG, 2 PNG, 3 PCX):
// "image<id>.<ext>", inside the folder "image/" of the export's target.
QString ThumbnailFileName(int format, uint32_t characterId);
inline constexpr const char* kImageSubDir = "image/";

// The size a picture of `source` takes inside `box`, keeping its aspect: the longer side fills the box, the other
// is rounded to the nearest pixel, halves to even.
QSize ThumbnailSize(QSize source, QSize box);
// `source` resampled to `size` with the Lanczos filter of radius 3, as 24-bit RGB.
QImage ResampleLanczos3(const QImage& source, QSize size);
// The thumbnail of a picture: a `box` filled with `background`, the picture scaled into it and centred.
QImage MakeThumbnail(const QImage& picture, QSize box, const QColor& background);
