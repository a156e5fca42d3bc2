// Pictures read from files: every kind Qt reads (BMP, JPEG, PNG, GIF ...) and PCX, which the engine writes for
// lossless images when asked to and which Qt has no reader for.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture in `path`; a null image when the file is missing or holds no picture this program reads.
QImage ReadPictureFile(const QString& path);

// A PCX file's picture (run-length coded; 1, 2, 4 or 8 bits in one plane, 1 bit in up to four planes, or 8 bits in
// three or four planes); a null image for anything else or for a file cut short.
QImage DecodePcx(const QByteArray& bytes);
