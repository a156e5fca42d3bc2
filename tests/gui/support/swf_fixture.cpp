/*
 * Builds the bytes of a small SWF movie. The body is a frame RECT, the frame rate and the frame
 * count, then a SetBackgroundColor tag, one ShowFrame tag for each frame and an End tag. It goes
 * behind an FWS or CWS signature, the version byte and a 32-bit length. For CWS only the body is
 * deflated; the length still counts the uncompressed file.
 */
#include "tests/gui/support/swf_fixture.h"

#include <zlib.h>

#include <vector>

namespace {

void PutU16(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(QByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutTag(QByteArray& out, int code, const QByteArray& body) {
  // The short tag header keeps the code in the upper ten bits and the length in the lower six. An
  // empty ShowFrame is 1 << 6 = 0x0040, written 40 00.
  PutU16(out, code << 6 | static_cast<int>(body.size()));  // every body here is shorter than 63 bytes
  out.append(body);
}

// A RECT of 0..width and 0..height pixels with 16-bit fields.
QByteArray Rect(int width, int height) {
  // Fields are in twips, 20 to the pixel, so the default 200 x 150 becomes 4000 x 3000.
  const uint32_t fields[4] = {0, static_cast<uint32_t>(width * 20), 0, static_cast<uint32_t>(height * 20)};
  std::vector<bool> bits;
  // The leading 5-bit field holds 16, the width of each field that follows, written most
  // significant bit first.
  for (int i = 4; i >= 0; --i) bits.push_back((16 >> i) & 1);
  for (uint32_t field : fields) {
    for (int i = 15; i >= 0; --i) bits.push_back((field >> i) & 1);
  }
  // 5 + 4 × 16 = 69 bits round up to 9 bytes, and the unused low bits of the last byte stay zero.
  QByteArray out((static_cast<int>(bits.size()) + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) out[static_cast<int>(i / 8)] = static_cast<char>(out[static_cast<int>(i / 8)] | (0x80 >> (i % 8)));
  }
  return out;
}

}  // namespace

QByteArray BuildMovie(const FixtureMovie& movie) {
  QByteArray body = Rect(movie.width, movie.height);
  PutU16(body, 12 << 8);  // 12 frames a second, 8.8 fixed point
  PutU16(body, movie.frames);
  QByteArray colour;
  colour.append(static_cast<char>(movie.background.red()));
  colour.append(static_cast<char>(movie.background.green()));
  colour.append(static_cast<char>(movie.background.blue()));
  PutTag(body, 9, colour);  // SetBackgroundColor
  for (int i = 0; i < movie.frames; ++i) PutTag(body, 1, {});  // ShowFrame
  PutTag(body, 0, {});  // End

  QByteArray file;
  file.append(movie.compressed ? "CWS" : "FWS");
  file.append(static_cast<char>(movie.version));
  // 8 counts the signature, the version byte and this length field itself.
  PutU32(file, static_cast<uint32_t>(8 + body.size()));
  if (!movie.compressed) return file + body;
  uLongf packedSize = compressBound(static_cast<uLong>(body.size()));
  QByteArray packed(static_cast<int>(packedSize), '\0');
  // Level 9 is the strongest deflate; packedSize comes back holding the real output size, and the
  // buffer is cut to it.
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(body.constData()),
            static_cast<uLong>(body.size()), 9);
  packed.resize(static_cast<int>(packedSize));
  return file + packed;
}
