// Pictures the program reads from files, PCX among them: the engine's PCX files of corpus images hold the pixels
// of its PNG files of the same images, and PCX files of the other layouts or cut short read as they should.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

#include "gui/core/picture_file.h"
#include "tests/gui/support/scratch_dir.h"

namespace {

// An image exported by swfprobe into `file` (its extension picks the format); false when nothing was written.
bool ExportImage(const char* movie, int id, const QString& file) {
  QProcess probe;
  probe.start(QStringLiteral(SWFPROBE),
              {"export", QStringLiteral(TARNWICK_CORPUS_DIR "/") + movie, "native", QString::number(id), file,
               "--image", file.section('.', -1)});
  return probe.waitForFinished(60000) && probe.exitCode() == 0;
}

struct CorpusImage {
  const char* movie;
  int id;
};

TEST(PictureFile, EnginePcxFilesHoldThePixelsOfItsPngFiles) {
  const CorpusImage kImages[] = {
      {"gnash/testsuite/movies.all/vnc2swf.swf", 1},             // 24 bits: three planes
      {"ruffle/tests/tests/swfs/avm2/bitmap_constr/test.swf", 1},  // 8 bits, the palette after the rows
  };
  CScratchDir dir;
  for (const CorpusImage& image : kImages) {
    const QString pcx = dir.File("image.pcx"), png = dir.File("image.png");
    ASSERT_TRUE(ExportImage(image.movie, image.id, pcx)) << image.movie;
    ASSERT_TRUE(ExportImage(image.movie, image.id, png)) << image.movie;
    const QImage expected = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << image.movie;
    const QImage read = ReadPictureFile(pcx);
    ASSERT_EQ(read.size(), expected.size()) << image.movie;
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), expected) << image.movie;
  }
}

// A transparent lossless image: its BMP, as the engine writes it for the thumbnails, keeps the alphas of its PNG;
// a 32-bit BMP whose fourth bytes are all 0 is opaque.
TEST(PictureFile, ThirtyTwoBitBmpsKeepTheirAlpha) {
  CScratchDir dir;
  const QString bmp = dir.File("image.bmp"), png = dir.File("image.png");
  const char* movie = "gnash/testsuite/samples/visible_and_transparency.swf";
  ASSERT_TRUE(ExportImage(movie, 2, bmp));
  ASSERT_TRUE(ExportImage(movie, 2, png));
  const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32);
  const QImage read = ReadPictureFile(bmp).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(read.size(), expected.size());
  ASSERT_TRUE(expected.hasAlphaChannel());
  EXPECT_EQ(qAlpha(expected.pixel(0, 0)), 0) << "the corner is transparent";
  for (const QPoint at : {QPoint(0, 0), QPoint(expected.width() / 2, expected.height() / 2), QPoint(5, 29)}) {
    EXPECT_EQ(qAlpha(read.pixel(at)), qAlpha(expected.pixel(at))) << at.x() << "," << at.y();
  }

  QImage opaque(3, 2, QImage::Format_RGB32);
  opaque.fill(QColor(10, 20, 30));
  const QString plain = dir.File("plain.bmp");
  ASSERT_TRUE(opaque.save(plain, "BMP"));  // Qt writes 24 bits: made 32 by hand below
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll().left(54);
  file.close();
  bytes[28] = 32;
  for (int i = 0; i < 6; ++i) bytes.append(QByteArray("\x1e\x14\x0a\x00", 4));
  ASSERT_TRUE(WriteWholeFile(plain, bytes));
  const QImage read32 = ReadPictureFile(plain);
  ASSERT_EQ(read32.size(), QSize(3, 2));
  EXPECT_EQ(read32.pixelColor(1, 1), QColor(10, 20, 30));
}

// A JPEG the movie stores as two streams (a DefineBitsJPEG2 of tables, then the image), as the engine exports it for
// the thumbnails: the program reads it, and Qt's reader has nothing to say of it.
TEST(PictureFile, EngineJpegsOfTwoStreamsReadWithoutWarnings) {
  CScratchDir dir;
  const QString jpeg = dir.File("image1.jpg");
  QProcess probe;
  const QString movie = QStringLiteral(TARNWICK_CORPUS_DIR "/gnash/testsuite/movies.all/tic_tac2.swf");
  probe.start(QStringLiteral(SWFPROBE), {"export", movie, "native", "1", jpeg});
  ASSERT_TRUE(probe.waitForFinished(60000) && probe.exitCode() == 0);
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) warnings << text;
      });
  const QImage read = ReadPictureFile(jpeg);
  qInstallMessageHandler(previous);
  EXPECT_EQ(read.size(), QSize(50, 50));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
}

// A PCX header: run-length coded, `bits` a pixel in each of `planes`, `width` by `height`.
QByteArray Header(int bits, int planes, int width, int height, int bytesPerLine) {
  QByteArray header(128, '\0');
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = static_cast<char>(bits);
  header[8] = static_cast<char>(width - 1);
  header[10] = static_cast<char>(height - 1);
  header[65] = static_cast<char>(planes);
  header[66] = static_cast<char>(bytesPerLine);
  return header;
}

TEST(PictureFile, PcxLayoutsAndDamage) {
  // Sixteen colours in four planes of one bit: plane p gives bit p of a colour index, here 0b1010 and 0b0101.
  QByteArray ega = Header(1, 4, 2, 1, 2);
  for (int i = 0; i < 16; ++i) {
    ega[16 + 3 * i] = static_cast<char>(i * 16);
    ega[17 + 3 * i] = static_cast<char>(255 - i);
    ega[18 + 3 * i] = static_cast<char>(i);
  }
  ega += QByteArray::fromHex("40 00 80 00 40 00 80 00");  // planes 0..3 of the row, two bytes each
  const QImage picture = DecodePcx(ega);
  ASSERT_EQ(picture.size(), QSize(2, 1));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(10 * 16, 255 - 10, 10));
  EXPECT_EQ(picture.pixel(1, 0), qRgb(5 * 16, 255 - 5, 5));

  // Four colours of two bits in one plane, a run reaching over the row's end into the next.
  QByteArray twoBits = Header(2, 1, 4, 2, 1);
  twoBits[16 + 3] = static_cast<char>(0xFF);  // colour 1: red
  twoBits += QByteArray::fromHex("C2 1B");     // both rows 00 01 10 11
  const QImage four = DecodePcx(twoBits);
  ASSERT_EQ(four.size(), QSize(4, 2));
  EXPECT_EQ(four.pixel(1, 1), qRgb(0xFF, 0, 0));
  EXPECT_EQ(four.pixel(0, 1), qRgb(0, 0, 0));

  EXPECT_TRUE(DecodePcx(ega.left(ega.size() - 1)).isNull());  // cut short
  QByteArray inverted = ega;
  inverted[8] = 0;
  inverted[4] = 1;  // the left edge right of the right one
  EXPECT_TRUE(DecodePcx(inverted).isNull());
  EXPECT_TRUE(DecodePcx(Header(3, 1, 2, 2, 1) + QByteArray(4, '\0')).isNull());  // no such depth
  EXPECT_TRUE(ReadPictureFile(QStringLiteral("/nonexistent/picture.pcx")).isNull());
}

}  // namespace
