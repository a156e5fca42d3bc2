/*
 * Turns the engine's header, character, image, sound, font, text, script and placement records
 * into the captions and values the resource views show, with captions from the language table and
 * fixed texts for codes such as image formats and sample rates. Bounds in twips are divided by 20
 * into pixels, except a lossless bitmap's, which ImageBoxText takes as pixels. The second half
 * makes thumbnails: ThumbnailSize fits a picture's aspect into a box, ResampleLanczos3 scales it
 * in two separable passes (rows, then columns) with weights that CLanczosAxis computes once per
 * axis, and MakeThumbnail lays transparency on the background before scaling and centres the
 * result.
 */
#include "gui/features/resource_rows.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Decimal text for any integer width: int32, uint32 and int64 fields all pass through the one
// int64 parameter.
QString Dec(int64_t value) { return QString::number(value); }

// The category keys of the resource kinds 1 to 13, by code.
lang::Key CategoryKey(int code) {
  // The table is indexed by code minus 1, so code 1 reads the first entry and 13 the last; the
  // thirteenth entry repeats the script key, which is why codes 10 and 13 show the same name.
  // CategoryName checks the range before calling.
  static constexpr std::array<lang::Key, 13> kKeys = {
      lang::IDS_TreeView_Resource_Image,  lang::IDS_TreeView_Resource_Shape,  lang::IDS_TreeView_Resource_Morph,
      lang::IDS_TreeView_Resource_Sound,  lang::IDS_TreeView_Resource_Video,  lang::IDS_TreeView_Resource_Font,
      lang::IDS_TreeView_Resource_Text,   lang::IDS_TreeView_Resource_Button, lang::IDS_TreeView_Resource_Sprite,
      lang::IDS_TreeView_Resource_Script, lang::IDS_TreeView_Resource_Frame,  lang::IDS_TreeView_Resource_OtherTags,
      lang::IDS_TreeView_Resource_Script,
  };
  return kKeys[static_cast<size_t>(code - 1)];
}

// The text of `values[index]`'s key, or empty when `index` is outside the table.
template <size_t N>
QString Choice(int index, const std::array<const char*, N>& values) {
  // A null entry counts like an index outside the table, so the holes in a table (sound formats 3
  // to 5, font encoding 0) give an empty value.
  if (index < 0 || index >= static_cast<int>(N) || values[static_cast<size_t>(index)] == nullptr) return {};
  return QString::fromLatin1(values[static_cast<size_t>(index)]);
}

// The caption is looked up in the current language on each call, so rows built after a language
// change follow it.
std::pair<QString, QString> Row(lang::Key caption, QString value) { return {Lang(caption), std::move(value)}; }

// Tag type ids of the two lossless bitmap tags, whose bounds ImageBoxText takes as pixels rather
// than twips.
constexpr int kDefineBitsLossless = 20;
constexpr int kDefineBitsLossless2 = 36;

}  // namespace

// Precision 15 with 'g' drops trailing zeros and uses exponent form only for very large or very
// small values, so a frame rate of 30.0 shows "30" and 29.96875 shows "29.96875".
QString GeneralNumber(double value) { return QString::number(value, 'g', 15); }

// Follows the C format rules: 10 gives "10(0x0A)", while 300 gives "300(0x12C)" because %02X only
// pads up to two digits.
QString SizeText(uint32_t value) { return QString::asprintf("%u(0x%02X)", value, value); }
QString ImageSizeText(uint32_t value) { return QString::asprintf("%u(0x%X)", value, value); }

QString BoxText(const CharacterInfo& item) {
  // A twip is a twentieth of a pixel, and the widths are subtracted in double rather than in the
  // bounds' own type. Example: Xmin 100 and Xmax 2100 give x 5 and width 100.
  const double x = item.boundXmin / 20.0, y = item.boundYmin / 20.0;
  const double width = (static_cast<double>(item.boundXmax) - item.boundXmin) / 20.0;
  const double height = (static_cast<double>(item.boundYmax) - item.boundYmin) / 20.0;
  return "(" + GeneralNumber(x) + ", " + GeneralNumber(y) + ") - [" + GeneralNumber(width) + " * " +
         GeneralNumber(height) + "]";
}

QString ImageBoxText(const CharacterInfo& item) {
  // The engine gives a lossless bitmap's bounds in pixels already, every other image's in twips.
  const int64_t unit = item.tagTypeId == kDefineBitsLossless || item.tagTypeId == kDefineBitsLossless2 ? 1 : 20;
  // Widths are taken in 64 bits; the division below truncates toward zero, so a width of 2010
  // twips shows 100 pixels and a Xmin of -30 twips shows -1.
  const int64_t width = static_cast<int64_t>(item.boundXmax) - item.boundXmin;
  const int64_t height = static_cast<int64_t>(item.boundYmax) - item.boundYmin;
  return QString::asprintf("(%lld, %lld)-[%lld * %lld]", static_cast<long long>(item.boundXmin / unit),
                           static_cast<long long>(item.boundYmin / unit), static_cast<long long>(width / unit),
                           static_cast<long long>(height / unit));
}

QString YesNo(bool value) {
  return Lang(value ? lang::IDS_ListView_SwfInfo_Item_Yes : lang::IDS_ListView_SwfInfo_Item_No);
}

// The rows come in a fixed order. The size is the header's dataSize (ShowMovieInfo puts the file's
// real size there), the frame rate is in general form, and the background colour is six upper-case
// hex digits, zero-padded.
PropertyRows MovieInfoRows(const HeaderInfo& header, const QString& fileName) {
  return {
      Row(lang::IDS_ListView_SwfInfo_Item_FileName, fileName),
      Row(lang::IDS_ListView_SwfInfo_Item_FileSize,
          Dec(header.dataSize) + " " + Lang(lang::IDS_ListView_SwfInfo_Item_Bytes)),
      Row(lang::IDS_ListView_SwfInfo_Item_Version, Dec(header.version)),
      Row(lang::IDS_ListView_SwfInfo_Item_Compressed, YesNo(header.compressed)),
      Row(lang::IDS_ListView_SwfInfo_Item_FrameCount, Dec(header.frameCount)),
      Row(lang::IDS_ListView_SwfInfo_Item_FrameRate, GeneralNumber(header.frameRate)),
      Row(lang::IDS_ListView_SwfInfo_Item_Height, Dec(header.height)),
      Row(lang::IDS_ListView_SwfInfo_Item_Width, Dec(header.width)),
      Row(lang::IDS_ListView_SwfInfo_Item_BKColor, QString::asprintf("%06X", header.backgroundColor)),
  };
}

// The four shared rows are built once and then ordered by kind: images, shapes and sounds put the
// size before the offset, while morphs and every other kind put the offset first. The fifth row is
// Bounds for the first four kinds and Range for the rest. Only images use the unpadded hex size
// and ImageBoxText.
PropertyRows CharacterRows(ResKind kind, const CharacterInfo& item, bool streamSound) {
  const auto tag = Row(lang::IDS_ListView_TagInfo_Item_TagType,
                       item.tagTypeName + "(" + Dec(item.tagTypeId) + ")");
  // For a stream sound, the id row shows 0 whatever characterId holds.
  const auto id = Row(lang::IDS_ListView_TagInfo_Item_CharacterID, Dec(streamSound ? 0 : item.characterId));
  const auto size = Row(lang::IDS_ListView_TagInfo_Item_DataSize,
                        kind == rkImage ? ImageSizeText(item.dataSize) : SizeText(item.dataSize));
  const auto offset = Row(lang::IDS_ListView_TagInfo_Item_Offset, Dec(item.dataOffset));
  switch (kind) {
    case rkImage: return {tag, id, size, offset, Row(lang::IDS_ListView_TagInfo_Item_Bounds, ImageBoxText(item))};
    case rkShape:
    case rkSound: return {tag, id, size, offset, Row(lang::IDS_ListView_TagInfo_Item_Bounds, BoxText(item))};
    case rkMorph: return {tag, id, offset, size, Row(lang::IDS_ListView_TagInfo_Item_Bounds, BoxText(item))};
    default: return {tag, id, offset, size, Row(lang::IDS_ListView_TagInfo_Item_Range, BoxText(item))};
  }
}

PropertyRows ImageRows(const ImageInfo& image) {
  // The format is an index into this table; any other value leaves the image-type value empty.
  static constexpr std::array<const char*, 4> kTypes = {"BMP", "JPG", "PNG", "PCX"};
  return {Row(lang::IDS_ListView_TagInfo_Item_ImageType, Choice(image.format, kTypes))};
}

PropertyRows SoundRows(const SoundInfo& sound) {
  // Formats 3 to 5 have no name and show empty, as do rates, sizes and formats outside their
  // tables.
  static constexpr std::array<const char*, 7> kFormats = {"WAV", "ADPCM", "MP3", nullptr, nullptr, nullptr,
                                                           "Nellymoser"};
  static constexpr std::array<const char*, 4> kRates = {"5.5 kHz", "11 kHz", "22 kHz", "44 kHz"};
  static constexpr std::array<const char*, 2> kSizes = {"8 ", "16 "};
  QString size = Choice(sound.sampleSize, kSizes);
  // The bit word is added only to a known size, so an unknown size stays empty rather than showing
  // the word alone.
  if (!size.isEmpty()) size += Lang(lang::IDS_ListView_TagInfo_Item_Bit);
  QString type;
  // A sample type other than 0 or 1 leaves the type value empty.
  if (sound.sampleType == 0) type = Lang(lang::IDS_ListView_TagInfo_Item_Mono);
  if (sound.sampleType == 1) type = Lang(lang::IDS_ListView_TagInfo_Item_Stereo);
  // For a stream sound the count's caption is the average one, otherwise it is the sample count;
  // the number is the same field either way.
  return {
      Row(lang::IDS_ListView_TagInfo_Item_CompressedFormat, Choice(sound.format, kFormats)),
      Row(lang::IDS_ListView_TagInfo_Item_SampleRate, Choice(sound.sampleRate, kRates)),
      Row(lang::IDS_ListView_TagInfo_Item_SampleSize, size),
      Row(lang::IDS_ListView_TagInfo_Item_SampleType, type),
      Row(sound.isStreamSound ? lang::IDS_ListView_TagInfo_Item_AverageCount : lang::IDS_ListView_TagInfo_Item_SampleCount,
          Dec(sound.sampleCount)),
  };
}

PropertyRows FontRows(const FontInfo& font) {
  static constexpr std::array<const char*, 3> kEncodings = {nullptr, "ANSI", "ShiftJIS"};
  static constexpr std::array<lang::Key, 5> kLanguages = {
      lang::IDS_ListView_TagInfo_Item_Language_Latin,       lang::IDS_ListView_TagInfo_Item_Language_Japanese,
      lang::IDS_ListView_TagInfo_Item_Language_Korean,      lang::IDS_ListView_TagInfo_Item_Language_SimpChinese,
      lang::IDS_ListView_TagInfo_Item_Language_TraditionalChinese,
  };
  // Language codes are 1-based (1 Latin to 5 Traditional Chinese), so code 0 or any other code
  // leaves the value empty. In the encoding table, index 0 has no name either.
  const bool known = font.languageCode >= 1 && font.languageCode <= 5;
  return {
      Row(lang::IDS_ListView_TagInfo_Item_FontName, font.fontName),
      Row(lang::IDS_ListView_TagInfo_Item_Encoding, Choice(font.encoding, kEncodings)),
      Row(lang::IDS_ListView_TagInfo_Item_Language,
          known ? Lang(kLanguages[static_cast<size_t>(font.languageCode - 1)]) : QString()),
      Row(lang::IDS_ListView_TagInfo_Item_IsItalic, YesNo(font.isItalic)),
      Row(lang::IDS_ListView_TagInfo_Item_IsBorder, YesNo(font.isBold)),
  };
}

// The colour shows its four channels in decimal, for example "R:255 G:0 B:0 A:255"; the flags go
// through YesNo, so they follow the language.
PropertyRows TextRows(const TextInfo& text) {
  return {
      Row(lang::IDS_ListView_TagInfo_Item_TextString, text.textString),
      Row(lang::IDS_ListView_TagInfo_Item_TextColor, QStringLiteral("R:%1 G:%2 B:%3 A:%4")
                                                         .arg(text.colorR).arg(text.colorG).arg(text.colorB)
                                                         .arg(text.colorA)),
      Row(lang::IDS_ListView_TagInfo_Item_UsingFontName, text.usingFontName),
      Row(lang::IDS_ListView_TagInfo_Item_UsingFontID, Dec(text.usingFontId)),
      Row(lang::IDS_ListView_TagInfo_Item_UsingFontHeight, Dec(text.usingFontHeight)),
      Row(lang::IDS_ListView_TagInfo_Item_VariableName, text.variableName),
      Row(lang::IDS_ListView_TagInfo_Item_LeftMargin, Dec(text.leftMargin)),
      Row(lang::IDS_ListView_TagInfo_Item_RightMargin, Dec(text.rightMargin)),
      Row(lang::IDS_ListView_TagInfo_Item_Indenet, Dec(text.indent)),
      Row(lang::IDS_ListView_TagInfo_Item_Leading, Dec(text.leading)),
      Row(lang::IDS_ListView_TagInfo_Item_IsWordWrap, YesNo(text.isWordWrap)),
      Row(lang::IDS_ListView_TagInfo_Item_IsMultiline, YesNo(text.isMultiline)),
      Row(lang::IDS_ListView_TagInfo_Item_IsPassword, YesNo(text.isPassword)),
      Row(lang::IDS_ListView_TagInfo_Item_IsReadonly, YesNo(text.isReadOnly)),
      Row(lang::IDS_ListView_TagInfo_Item_IsAutosize, YesNo(text.isAutoSize)),
  };
}

// The owner type is shown as its raw number, not as a kind name.
PropertyRows ScriptRows(const ScriptInfo& script) {
  return {
      Row(lang::IDS_ListView_TagInfo_Item_OwnerTyp, Dec(script.ownerType)),
      Row(lang::IDS_ListView_TagInfo_Item_OwnerID, Dec(script.ownerId)),
      Row(lang::IDS_ListView_TagInfo_Item_LineCount, Dec(script.lineCount)),
  };
}

// Translation is in twips divided by 20, to one decimal (150 twips shows 7.5); scale has three
// decimals; the skews have one. The kind goes through KindName, so code 12 shows the import-assets
// name here.
QStringList PlacementRow(const Placement& p) {
  return {
      Dec(p.depth),
      KindName(p.characterType) + "(" + Dec(p.characterId) + ")",
      p.characterName,
      QString::asprintf("%.1f, %.1f", p.translateX / 20.0, p.translateY / 20.0),
      QString::asprintf("%.3f, %.3f", p.scaleX, p.scaleY),
      QString::asprintf("%.1f, %.1f", p.rotateSkew1, p.rotateSkew2),
      p.colorTransform,
  };
}

// Codes outside rkImage to rkAS3Script give an empty name before CategoryKey can index its table.
QString CategoryName(int code) {
  if (code < rkImage || code > rkAS3Script) return {};
  return Lang(CategoryKey(code));
}

// Only rkOther is renamed. In the tree, AddCategoryItem numbers that kind's items with the
// export-assets name, while the frame list uses the import-assets name.
QString KindName(int code) {
  if (code == rkOther) return Lang(lang::IDS_TreeView_Resource_Importassets);
  return CategoryName(code);
}

// For example, a kind with 5 items shows its name followed by "(5)".
QString CategoryText(ResKind code, int count) { return CategoryName(code) + "(" + Dec(count) + ")"; }

// Format 2 with id 7 gives "image7.png"; a format outside 0 to 3 leaves the extension off.
QString ThumbnailFileName(int format, uint32_t characterId) {
  static constexpr std::array<const char*, 4> kExtensions = {".bmp", ".jpg", ".png", ".pcx"};
  return "image" + Dec(characterId) + Choice(format, kExtensions);
}

// Landscape sources take the full box width; square and portrait ones take the full height. An
// empty source gives an empty size, which MakeThumbnail treats as nothing to draw. Example: 200x50
// in 95x95 gives 95 by nearbyint(23.75) = 24, and 2x1 gives 95 by nearbyint(47.5) = 48, the even
// neighbour.
QSize ThumbnailSize(QSize source, QSize box) {
  if (source.isEmpty()) return {};
  // Nearest, halves to even (the floating-point environment's default rounding).
  const auto nearest = [](double value) { return std::max(1, static_cast<int>(std::nearbyint(value))); };
  if (source.width() > source.height()) {
    return {box.width(), nearest(static_cast<double>(box.width()) * source.height() / source.width())};
  }
  return {nearest(static_cast<double>(box.height()) * source.width() / source.height()), box.height()};
}

namespace {

// This is the Lanczos kernel with radius 3, sinc(x)·sinc(x/3), written as
// 3·sin(πx)·sin(πx/3)/(πx)². Below 1e-9 it returns the limit 1 to avoid dividing by zero, and from
// 3 outward it is 0.
double Lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The source pixels and weights of every target pixel along one axis; the filter widens with the reduction so
// that every source pixel counts.
struct CLanczosAxis {
  // Weight k applies to source pixel first + k.
  struct Tap {
    int first = 0;
    std::vector<double> weights;  // summing to 1
  };
  std::vector<Tap> taps;

  // Scale is source pixels per target pixel. When shrinking, the kernel is stretched by that
  // scale, so its support grows from 3 to 3·scale. Example: 400 to 100 gives scale 4 and support
  // 12; target pixel 0 is centred at source 2 and reads pixels 0 to 14 (low -10 is clamped to 0).
  CLanczosAxis(int from, int to) : taps(static_cast<size_t>(to)) {
    const double scale = static_cast<double>(from) / to;
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    for (int x = 0; x < to; ++x) {
      // Pixel centres sit at +0.5 on both axes, so a target pixel maps to the source position of
      // its centre.
      const double center = (x + 0.5) * scale;
      const int low = std::max(0, static_cast<int>(std::floor(center - support)));
      const int high = std::min(from - 1, static_cast<int>(std::ceil(center + support)));
      Tap& tap = taps[static_cast<size_t>(x)];
      tap.first = low;
      double sum = 0;
      for (int i = low; i <= high; ++i) {
        // Dividing the distance by stretch spreads the kernel's zeros apart when shrinking; when
        // enlarging, stretch stays 1.
        const double weight = Lanczos3((i + 0.5 - center) / stretch);
        tap.weights.push_back(weight);
        sum += weight;
      }
      // If the weights cancel to a sum of exactly zero, the tap falls back to the single source
      // pixel under the centre, clamped inside the axis.
      if (sum == 0) {
        tap.weights.assign(1, 1.0);
        tap.first = std::clamp(static_cast<int>(center), 0, from - 1);
        continue;
      }
      // Normalising makes each tap sum to 1, so a flat colour stays unchanged, even at the edges
      // where the window is cut off.
      for (double& weight : tap.weights) weight /= sum;
    }
  }
};

// The kernel's negative lobes can overshoot below 0 or above 255 next to sharp edges, so the value
// is rounded and then clamped.
uint8_t Channel(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

QImage ResampleLanczos3(const QImage& source, QSize size) {
  // A null source or an empty size gives a null image.
  if (source.isNull() || size.isEmpty()) return {};
  // RGB32 gives every scanline 32-bit QRgb pixels that the loops index directly; alpha is dropped,
  // which is why MakeThumbnail flattens onto the background first.
  const QImage from = source.convertToFormat(QImage::Format_RGB32);
  const int sw = from.width(), sh = from.height(), tw = size.width(), th = size.height();
  const CLanczosAxis across(sw, tw), down(sh, th);
  // Rows first: every source row resampled to the target width, three channels each.
  std::vector<double> rows(static_cast<size_t>(sh) * static_cast<size_t>(tw) * 3);
  for (int y = 0; y < sh; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(from.constScanLine(y));
    for (int x = 0; x < tw; ++x) {
      const CLanczosAxis::Tap& tap = across.taps[static_cast<size_t>(x)];
      double r = 0, g = 0, b = 0;
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const QRgb pixel = line[tap.first + static_cast<int>(k)];
        r += tap.weights[k] * qRed(pixel);
        g += tap.weights[k] * qGreen(pixel);
        b += tap.weights[k] * qBlue(pixel);
      }
      // The intermediate keeps unclamped doubles, so overshoot from the first pass is rounded and
      // clamped only once, in the second.
      double* out = &rows[(static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)) * 3];
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
  }
  // Second pass: each target row combines, column by column, the intermediate rows that its
  // vertical tap names.
  QImage target(size, QImage::Format_RGB32);
  for (int y = 0; y < th; ++y) {
    const CLanczosAxis::Tap& tap = down.taps[static_cast<size_t>(y)];
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < tw; ++x) {
      double r = 0, g = 0, b = 0;
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        // first + k stays within 0 to sh-1 because each tap's window is clamped to the source.
        const size_t row = static_cast<size_t>(tap.first) + k;
        const double* in = &rows[(row * static_cast<size_t>(tw) + static_cast<size_t>(x)) * 3];
        r += tap.weights[k] * in[0];
        g += tap.weights[k] * in[1];
        b += tap.weights[k] * in[2];
      }
      line[x] = qRgb(Channel(r), Channel(g), Channel(b));
    }
  }
  return target;
}

QImage MakeThumbnail(const QImage& picture, QSize box, const QColor& background) {
  // The box is filled first, so an empty picture still yields a full-size thumbnail of plain
  // background.
  QImage thumbnail(box, QImage::Format_RGB32);
  thumbnail.fill(background);
  const QSize size = ThumbnailSize(picture.size(), box);
  if (size.isEmpty()) return thumbnail;
  // Transparent parts show the background: the picture is laid on it before it is scaled.
  QImage flat(picture.size(), QImage::Format_RGB32);
  flat.fill(background);
  // QPainter's default composition blends the picture's alpha over the background. The temporary
  // painter ends with this statement, before flat is read.
  QPainter(&flat).drawImage(0, 0, picture);
  QPainter canvas(&thumbnail);
  // Centred by halving the leftover space: a 95x24 picture in a 95x95 box sits at (0, 35).
  canvas.drawImage(QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                   ResampleLanczos3(flat, size));
  return thumbnail;
}
