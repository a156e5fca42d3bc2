/*
 * Turns movie bytes taken from a stream into the plain movie the player takes, and reads or edits
 * that movie's header and tags. PrepareMovie inflates a CWS movie into a buffer of exactly the
 * header's length, rebuilding the first 8 bytes as FWS; other bytes pass through from the
 * position. ReadMovieHeader parses the stage rectangle with CBits and SignExtend to reach the
 * frame rate, the frame count and the first tag. StoppingOnItsLastFrame walks the tags from that
 * offset, inserts a stop action and patches the length field. Multi-byte fields are little-endian,
 * read by ReadU32.
 */
#include "gui/player/movie_stream.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Little-endian, so bytes 0x10 0x00 0x00 0x00 give 16; every caller checks first that four bytes
// can be read at `at`.
uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// Inflates `input` into exactly `wanted` bytes; false when the stream ends or breaks before that.
bool InflateExactly(const uint8_t* input, size_t inputSize, uint8_t* out, size_t wanted) {
  // Zero-initialised so zalloc, zfree and opaque are null, which makes zlib use its default
  // allocator.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  size_t produced = 0;
  int status = Z_OK;
  while (produced < wanted && status == Z_OK) {
    // Input and output go in chunks of at most 2^30 bytes because avail_in and avail_out are uInt;
    // each pass resumes from total_in and the bytes produced so far.
    const size_t inChunk = std::min<size_t>(inputSize - stream.total_in, 1u << 30);
    stream.next_in = const_cast<Bytef*>(input + stream.total_in);
    stream.avail_in = static_cast<uInt>(inChunk);
    stream.next_out = out + produced;
    stream.avail_out = static_cast<uInt>(std::min<size_t>(wanted - produced, 1u << 30));
    const size_t before = stream.total_out;
    // Once `wanted` bytes are produced the loop ends, so compressed bytes past them are never
    // read; Z_STREAM_END ends it too, and `produced` alone decides success.
    status = inflate(&stream, Z_NO_FLUSH);
    produced += stream.total_out - before;
    // Z_BUF_ERROR means no progress: with no input left the body was cut short; otherwise the loop
    // tries again.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the input ended
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  inflateEnd(&stream);
  return produced == wanted;
}

// Reads unsigned bit fields, most significant bit first, within `size` bytes.
class CBits {
 public:
  CBits(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  // Returns nullopt as soon as a bit lies past m_size; callers read at most 31 bits, the most a
  // 5-bit count allows. Example: a first byte 0x78 read as Read(5) gives 15.
  std::optional<uint32_t> Read(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const size_t byte = m_bit / 8;
      if (byte >= m_size) return std::nullopt;
      value = value << 1 | ((m_data[byte] >> (7 - m_bit % 8)) & 1u);
      ++m_bit;
    }
    return value;
  }
  // Counts a partly read byte as whole: 5 + 4 * 15 = 65 bits end in byte 9.
  size_t ByteEnd() const { return (m_bit + 7) / 8; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_bit = 0;
};

// Two's complement of the low `bits` bits: for bits = 4, 15 becomes (15 ^ 8) - 8 = -1 and 7 stays
// 7.
int32_t SignExtend(uint32_t value, int bits) {
  if (bits == 0) return 0;
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

}  // namespace

std::optional<QByteArray> PrepareMovie(const QByteArray& stream, qsizetype position, QString* error) {
  QString ignored;
  // A null `error` still works: the reason goes to a local and is dropped.
  if (error == nullptr) error = &ignored;
  if (position < 0 || position > stream.size()) {
    *error = QStringLiteral("the movie's position lies outside its stream");
    return std::nullopt;
  }
  const auto* start = reinterpret_cast<const uint8_t*>(stream.constData()) + position;
  const size_t available = static_cast<size_t>(stream.size() - position);
  // Anything not starting with CWS, even fewer than three bytes, is handed on unchanged from the
  // position to the end.
  if (available < 3 || start[0] != 'C' || start[1] != 'W' || start[2] != 'S') return stream.mid(position);
  if (available < 8) {
    *error = QStringLiteral("the compressed movie ends inside its header");
    return std::nullopt;
  }
  // The length counts the whole uncompressed movie, its 8-byte header included, so 8 or less
  // leaves no body.
  const uint32_t length = ReadU32(start + 4);
  if (length <= 8) {
    *error = QStringLiteral("the compressed movie's header gives a length of %1 bytes").arg(length);
    return std::nullopt;
  }
  // Checked before the QByteArray below allocates the full length.
  if (length > kMaxPlayerMovieLength) {
    *error = QStringLiteral("the compressed movie's header gives a length of %1 bytes, more than the player takes")
                 .arg(length);
    return std::nullopt;
  }
  QByteArray movie(static_cast<qsizetype>(length), Qt::Uninitialized);
  auto* out = reinterpret_cast<uint8_t*>(movie.data());
  out[0] = 'F';
  out[1] = 'W';
  out[2] = 'S';
  out[3] = start[3];
  std::copy(start + 4, start + 8, out + 4);
  // The body must fill exactly length - 8 bytes; a short or broken zlib stream fails the load.
  if (!InflateExactly(start + 8, available - 8, out + 8, length - 8)) {
    *error = QStringLiteral("the compressed movie's body holds fewer bytes than its header's %1").arg(length);
    return std::nullopt;
  }
  return movie;
}

std::optional<MovieHeader> ReadMovieHeader(const QByteArray& movie) {
  const auto* data = reinterpret_cast<const uint8_t*>(movie.constData());
  const size_t size = static_cast<size_t>(movie.size());
  // Nine bytes: the 8-byte header plus the byte holding the rectangle's 5-bit field size.
  if (size < 9 || data[0] != 'F' || data[1] != 'W' || data[2] != 'S') return std::nullopt;
  MovieHeader header;
  header.version = data[3];
  header.fileLength = ReadU32(data + 4);
  CBits bits(data + 8, size - 8);
  // The stage rectangle: a 5-bit field size, then four signed fields of that size (left, right,
  // top, bottom) in twentieths of a pixel.
  const std::optional<uint32_t> fieldBits = bits.Read(5);
  if (!fieldBits) return std::nullopt;
  int32_t edges[4] = {};
  for (int32_t& edge : edges) {
    const std::optional<uint32_t> value = bits.Read(static_cast<int>(*fieldBits));
    if (!value) return std::nullopt;
    edge = SignExtend(*value, static_cast<int>(*fieldBits));
  }
  // Widened to 64 bits because two 31-bit fields can differ by more than int32 holds. Example:
  // left 0, right 11000 gives 550 pixels.
  header.width = static_cast<int>((static_cast<int64_t>(edges[1]) - edges[0]) / 20);
  header.height = static_cast<int>((static_cast<int64_t>(edges[3]) - edges[2]) / 20);
  // The rectangle ends on a byte boundary, then two bytes of frame rate and two of frame count.
  const size_t rest = 8 + bits.ByteEnd();
  if (size < rest + 4) return std::nullopt;
  // 8.8 fixed point, fraction byte first: 0x80 0x0C gives 12.5.
  header.frameRate = data[rest + 1] + data[rest] / 256.0;
  header.frameCount = static_cast<uint16_t>(data[rest + 2] | data[rest + 3] << 8);
  header.tagsOffset = rest + 4;
  return header;
}

QByteArray StoppingOnItsLastFrame(const QByteArray& movie) {
  const std::optional<MovieHeader> header = ReadMovieHeader(movie);
  if (!header) return movie;
  const auto* data = reinterpret_cast<const uint8_t*>(movie.constData());
  const size_t size = static_cast<size_t>(movie.size());
  constexpr uint16_t kEnd = 0, kShowFrame = 1, kDoAction = 12, kFileAttributes = 69;
  constexpr uint8_t kActionScript3 = 0x08;
  size_t at = header->tagsOffset;
  std::optional<size_t> firstAction;  // the first DoAction of the frame being read
  std::optional<size_t> stopAt;       // where the stop goes: before the last frame's actions, or its ShowFrame
  // Each tag starts with a 16-bit word: the top 10 bits are the code and the low 6 the length,
  // 0x3F meaning a 32-bit length follows. Example: 0x0040 is code 1 with no body.
  for (bool first = true; at + 2 <= size; first = false) {
    const uint16_t head = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    const uint16_t code = head >> 6;
    size_t length = head & 0x3F;
    size_t body = at + 2;
    if (length == 0x3F) {
      if (at + 6 > size) break;
      length = ReadU32(data + at + 2);
      body = at + 6;
    }
    // Written as length > size - body so a huge length cannot overflow the sum; a cut tag ends the
    // walk with what was found so far.
    if (length > size - body) break;
    // Only the first tag is checked for the ActionScript 3 flag.
    if (first && code == kFileAttributes && length >= 1 && (data[body] & kActionScript3) != 0) return movie;
    if (code == kDoAction && !firstAction) firstAction = at;
    if (code == kShowFrame) {
      // Each ShowFrame overwrites stopAt, so after the walk it belongs to the last shown frame.
      // Example: DoAction at 100, ShowFrame at 140, ShowFrame at 160 give 100, then 160.
      stopAt = firstAction.value_or(at);
      firstAction.reset();
    }
    if (code == kEnd) break;
    at = body + length;
  }
  if (!stopAt) return movie;
  // DoAction (tag 12, 2 bytes): ActionStop, then the end of the actions.
  static const char kStop[] = {0x02, 0x03, 0x07, 0x00};
  // Inserting shifts every later tag, but tags carry no absolute offsets, so only the length field
  // needs rewriting.
  QByteArray stopping = movie;
  stopping.insert(static_cast<qsizetype>(*stopAt), kStop, sizeof kStop);
  // The header's length grows by the inserted bytes and goes back little-endian into bytes 4 to 7.
  const uint32_t length = header->fileLength + sizeof kStop;
  for (int i = 0; i < 4; ++i) stopping[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return stopping;
}
