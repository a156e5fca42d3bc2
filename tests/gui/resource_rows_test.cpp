// The texts of the resource views: value formats, each kind's property rows, placement rows and thumbnail sizes.
#include <gtest/gtest.h>

#include <QColor>

#include "gui/features/resource_rows.h"
#include "tests/gui/support/qt_print.h"

namespace {

// Joins each caption and value as "caption=value" in the order the builder gives them, so one
// comparison checks both the texts and their order.
QStringList Lines(const PropertyRows& rows) {
  QStringList lines;
  for (const auto& [caption, value] : rows) lines.push_back(caption + "=" + value);
  return lines;
}

// Builds a character with offset 100 and its lower corner fixed at (-30, 10), so each case only
// picks the tag, code, id, size and upper corner.
CharacterInfo Item(const char* tag, int code, uint32_t id, uint32_t size, int32_t xmax = 0, int32_t ymax = 0) {
  CharacterInfo item{tag, code, id, 100, size};
  item.boundXmin = -30;
  item.boundXmax = xmax;
  item.boundYmin = 10;
  item.boundYmax = ymax;
  return item;
}

// SizeText pads the hex part to two digits and ImageSizeText does not, so 10 reads 0x0A in one and
// 0xA in the other. A float's 29.97 is printed from its widened binary value, not as typed.
TEST(ResourceRows, ValueFormats) {
  const std::pair<QString, QString> kCases[] = {
      {SizeText(10), "10(0x0A)"},
      {ImageSizeText(10), "10(0xA)"},
      {SizeText(0x1234), "4660(0x1234)"},
      {GeneralNumber(12), "12"},
      {GeneralNumber(29.96875), "29.96875"},
      {GeneralNumber(static_cast<float>(29.97)), "29.9699993133545"},
      {BoxText(Item("", 0, 0, 0, 200, 410)), "(-1.5, 0.5) - [11.5 * 20]"},
      {ImageBoxText(Item("", 0, 0, 0, 799, 1639)), "(-1, 0)-[41 * 81]"},
      // A lossless bitmap's bounds are pixels: a 32 x 32 picture.
      {ImageBoxText({"DefineBitsLossless", 20, 1, 0, 0, 0, 32, 0, 32}), "(0, 0)-[32 * 32]"},
      {ImageBoxText({"DefineBitsLossless2", 36, 1, 0, 0, 0, 32, 0, 32}), "(0, 0)-[32 * 32]"},
      {ImageBoxText({"DefineBitsJPEG2", 21, 1, 0, 0, 0, 640, 0, 660}), "(0, 0)-[32 * 33]"},
  };
  // The box cases divide bounds by 20: (-30, 10) to (200, 410) gives (-1.5, 0.5) and a size of 230
  // / 20 by 400 / 20, which is 11.5 * 20. ImageBoxText shows whole numbers, so -1.5 reads -1 and
  // (799, 1639) gives 41 * 81. Lossless bitmaps are taken as pixels, while a JPEG's 640 by 660
  // becomes 32 * 33.
  for (const auto& [made, expected] : kCases) EXPECT_EQ(made, expected);
}

// The header gives its rows in a fixed order, with Height before Width, YES for the compressed
// flag and the colour as six hex digits.
TEST(ResourceRows, MovieInformation) {
  HeaderInfo header;
  header.dataSize = 3881;
  header.version = 6;
  header.compressed = true;
  header.frameCount = 1;
  header.frameRate = 12;
  header.width = 550;
  header.height = 400;
  header.backgroundColor = 0x0000FF;  // pure red
  // File Size here comes from header.dataSize, followed by " bytes".
  EXPECT_EQ(Lines(MovieInfoRows(header, "red.swf")),
            QStringList({"File Name=red.swf", "File Size=3881 bytes", "Version=6", "Compressed=YES",
                         "Frame Count=1", "Frame Rate=12", "Height=400", "Width=550", "Background color=0000FF"}));
}

// Each row builder is checked alone and in sums. CharacterRows' order depends on the kind: morphs
// and buttons put Offset before Data Size, buttons call the bounds Range, and images use the image
// size and box formats.
TEST(ResourceRows, EachKindInItsOrder) {
  const CharacterInfo image = Item("DefineBitsJPEG2", 21, 5, 10, 800, 1610);
  const CharacterInfo shape = Item("DefineShape", 2, 1, 10, 800, 1610);
  // Codes 2, 3, 1 and 1 read MP3, 44 kHz, 16 bit and Stereo, and the true flag turns the count row
  // into Average Count. The odd sound's codes have no text, so its rows are blank and its count
  // row keeps the name Sample Count.
  SoundInfo stream{2, 3, 1, 1, 1152, true};
  SoundInfo odd{3, 9, 7, 4, 0, false};
  // Encoding code 1 reads ANSI and language code 2 reads Japanese. In the second font case, code 0
  // gives blank texts for both.
  FontInfo font{"Arial", 1, 2, true, false, {}};
  TextInfo edit;
  edit.textString = "Hi";
  edit.colorR = 1;
  edit.colorG = 2;
  edit.colorB = 3;
  edit.colorA = 255;
  edit.leading = -2;
  edit.isMultiline = true;
  // These are the rows every non-image kind starts from. The shape's corners (-30, 10) and (800,
  // 1610), divided by 20, give (-1.5, 0.5) and a size of 41.5 by 80.
  const QStringList common = {"Tag Type=DefineShape(2)", "Character ID=1", "Data Size=10(0x0A)", "Offset=100",
                              "Bounds=(-1.5, 0.5) - [41.5 * 80]"};
  struct Case {
    const char* name;
    PropertyRows rows;
    QStringList expected;
  };
  // A sound built with true as the third argument shows Character ID 0 in place of the shape's id
  // 1.
  const Case kCases[] = {
      {"image", CharacterRows(rkImage, image) + ImageRows({1}),
       {"Tag Type=DefineBitsJPEG2(21)", "Character ID=5", "Data Size=10(0xA)", "Offset=100",
        "Bounds=(-1, 0)-[41 * 80]", "Image Type=JPG"}},
      {"shape", CharacterRows(rkShape, shape), common},
      {"morph: offset before size", CharacterRows(rkMorph, shape),
       {common[0], common[1], common[3], common[2], common[4]}},
      {"button: a range", CharacterRows(rkButton, shape),
       {common[0], common[1], common[3], common[2], "Range=(-1.5, 0.5) - [41.5 * 80]"}},
      {"stream sound", CharacterRows(rkSound, shape, true) + SoundRows(stream),
       {common[0], "Character ID=0", common[2], common[3], common[4], "Compressed Format=MP3",
        "Sample Rate=44 kHz", "Sample Size=16 bit", "Sample Type=Stereo", "Average Count=1152"}},
      {"sound of unknown codes", SoundRows(odd),
       {"Compressed Format=", "Sample Rate=", "Sample Size=", "Sample Type=", "Sample Count=0"}},
      {"font", FontRows(font),
       {"Font Name=Arial", "Encoding=ANSI", "Language=Japanese", "Is Italic=YES", "Is Border=NO"}},
      {"font without language", FontRows({"", 0, 0, false, true, {}}),
       {"Font Name=", "Encoding=", "Language=", "Is Italic=NO", "Is Border=YES"}},
      {"edit text", TextRows(edit),
       {"Text String=Hi", "Text Color=R:1 G:2 B:3 A:255", "Using Font Name=", "Using Font ID=0",
        "Using Font Height=0", "Variable Name=", "Left Margin=0", "Right Margin=0", "Indenet=0", "Leading=-2",
        "Is Word Wrap=NO", "Is Multiline=YES", "Is Password=NO", "Is Readonly=NO", "Is Autosize=NO"}},
      {"script", ScriptRows({13, 0, 42, "Main"}), {"Owner Type=13", "Owner ID=0", "Line Count=42"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Lines(c.rows), c.expected) << c.name;
}

TEST(ResourceRows, PlacementsAndKindNames) {
  Placement p;
  p.depth = 3;
  p.characterType = rkSprite;
  p.characterId = 12;
  p.characterName = "hero";
  p.translateX = -30;
  p.translateY = 4002;
  p.scaleX = 1.5;
  p.scaleY = -0.25;
  p.rotateSkew1 = 45;
  p.rotateSkew2 = -45;
  p.colorTransform = "+r10";
  // The translation is divided by 20, so -30 gives -1.5 and 4002 gives 200.1. Scales show three
  // decimals, rotate and skew one, and the kind and id read Sprite(12).
  EXPECT_EQ(PlacementRow(p), QStringList({"3", "Sprite(12)", "hero", "-1.5, 200.1", "1.500, -0.250",
                                          "45.0, -45.0", "+r10"}));
  // Codes 10 and 13 both read Action, and 14 and 0 have no name.
  const std::pair<int, const char*> kNames[] = {{1, "Image"}, {10, "Action"}, {11, "Frame"},
                                                {12, "Import assets"}, {13, "Action"}, {14, ""}, {0, ""}};
  for (const auto& [code, name] : kNames) EXPECT_EQ(KindName(code), name) << code;
  EXPECT_EQ(CategoryText(rkOther, 2), "Others(2)");
}

// The file extension follows the format code 0 to 3. The size keeps the picture's proportions
// inside the box, so 190 by 57 is scaled by 95 / 190 on both sides.
TEST(ResourceRows, ThumbnailNamesAndSizes) {
  EXPECT_EQ(ThumbnailFileName(0, 7), "image7.bmp");
  EXPECT_EQ(ThumbnailFileName(1, 7), "image7.jpg");
  EXPECT_EQ(ThumbnailFileName(2, 7), "image7.png");
  EXPECT_EQ(ThumbnailFileName(3, 7), "image7.pcx");
  const std::pair<QSize, QSize> kSizes[] = {
      {{40, 80}, {48, 95}},    // 47.5 rounds to the even 48
      {{80, 40}, {95, 48}},
      {{95, 95}, {95, 95}},
      {{190, 57}, {95, 28}},   // 28.5 rounds to the even 28
      {{10, 10}, {95, 95}},    // a small picture is enlarged
      {{1000, 1}, {95, 1}},    // never thinner than a pixel
  };
  for (const auto& [source, expected] : kSizes) EXPECT_EQ(ThumbnailSize(source, {95, 95}), expected) << source.width();
}

// A 100 by 50 picture, red on the left half and blue on the right, is shrunk five times to 20 by
// 10. The border then falls between columns 9 and 10, and pixels 8 and 11 stand one column away
// from it.
TEST(ResourceRows, LanczosResamplingKeepsColoursAndEdges) {
  QImage halves(100, 50, QImage::Format_RGB32);
  halves.fill(Qt::red);
  for (int y = 0; y < 50; ++y) {
    for (int x = 50; x < 100; ++x) halves.setPixelColor(x, y, Qt::blue);
  }
  const QImage small = ResampleLanczos3(halves, {20, 10});
  ASSERT_EQ(small.size(), QSize(20, 10));
  EXPECT_EQ(small.pixelColor(0, 5), QColor(Qt::red));
  EXPECT_EQ(small.pixelColor(19, 5), QColor(Qt::blue));
  // The edge is sharp, with the filter's small ringing beside it.
  EXPECT_GT(small.pixelColor(8, 5).red(), 240);
  EXPECT_GT(small.pixelColor(11, 5).blue(), 240);
  // Enlarged three times, pixels far from the border keep their exact colour.
  const QImage large = ResampleLanczos3(halves, {300, 150});
  EXPECT_EQ(large.pixelColor(10, 75), QColor(Qt::red));
  EXPECT_EQ(large.pixelColor(290, 75), QColor(Qt::blue));
}

// A picture's transparent parts show the movie's background in its thumbnail, half-transparent ones a blend.
TEST(ResourceRows, ThumbnailsShowTransparentPartsOverTheBackground) {
  struct Case {
    QColor pixel;
    QColor shown;
  };
  // Black at alpha 128 over (200, 220, 240) comes out about half of each channel, (100, 110, 120).
  // A fully transparent red still shows only the background, so the colour of transparent pixels
  // does not leak through.
  const QColor background(200, 220, 240);
  const Case kCases[] = {
      {QColor(0, 0, 0, 0), background},
      {QColor(255, 0, 0, 0), background},
      {QColor(255, 0, 0, 255), QColor(255, 0, 0)},
      {QColor(0, 0, 0, 128), QColor(100, 110, 120)},
  };
  for (const Case& c : kCases) {
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(c.pixel);
    // The 40 by 40 picture is enlarged to 95 by 95, so (47, 47) is its centre.
    const QColor shown = MakeThumbnail(picture, {95, 95}, background).pixelColor(47, 47);
    // A summed channel difference of up to 6 allows for rounding, since 128 out of 255 is not
    // exactly half.
    EXPECT_LE(std::abs(shown.red() - c.shown.red()) + std::abs(shown.green() - c.shown.green()) +
                  std::abs(shown.blue() - c.shown.blue()),
              6)
        << c.pixel.name(QColor::HexArgb).toStdString() << " shows " << shown.name().toStdString();
  }
}

}  // namespace
