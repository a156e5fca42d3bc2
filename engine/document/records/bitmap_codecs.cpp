#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/record_dump.h"
#include "engine/document/records/data_dump.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/tag_codecs.h"
#include "engine/document/tag_codes.h"

uint64_t LosslessExpectedSize(uint16_t code, uint8_t format, uint16_t width, uint16_t height, uint8_t tableSize) {
  // Bytes a pixel (or a colour-table entry): RGBA for the alpha tag; 15-bit pixels take 2; 32-bit pixels
  // (reserved, R, G, B) and colour tables of the plain tag take 4 and 3.
  uint64_t unit = 4;
  if (code == TagDefineBitsLossless) unit = format == Lossless15Bit ? 2 : format == LosslessColorMapped ? 3 : 4;
  const uint64_t row = format == LosslessColorMapped ? uint64_t{width} : uint64_t{width} * unit;
  const uint64_t paddedRow = (row + 3) & ~uint64_t{3};
  uint64_t size = paddedRow * height;
  if (format == LosslessColorMapped) size += unit * (uint64_t{tableSize} + 1);
  return size;
}

namespace {

bool IsRestartMarker(uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// Where the marker after the entropy-coded data starting at `at` begins: the first 0xFF followed by a byte that
// is neither a stuffed 0, a restart marker nor another 0xFF (a fill byte); the length when there is none.
size_t NextMarker(const uint8_t* data, size_t length, size_t at) {
  while (at < length) {
    const auto* found = static_cast<const uint8_t*>(std::memchr(data + at, 0xFF, length - at));
    if (found == nullptr) return length;
    at = static_cast<size_t>(found - data);
    if (at + 1 >= length) return length;
    const uint8_t next = data[at + 1];
    if (next != 0 && next != 0xFF && !IsRestartMarker(next)) return at;
    at += next == 0xFF ? 1 : 2;
  }
  return length;
}

}  // namespace

size_t RepairJpegMarkers(uint8_t* buffer, size_t length) {
  if (buffer == nullptr || length < 4 || buffer[0] != 0xFF || buffer[1] != 0xD8) return length;
  size_t in = 2, out = 2;
  auto keep = [&](size_t count) {
    count = std::min(count, length - in);
    if (out != in) std::memmove(buffer + out, buffer + in, count);
    in += count;
    out += count;
  };
  while (in < length) {
    if (buffer[in] != 0xFF || in + 1 >= length) {
      keep(NextMarker(buffer, length, in + 1) - in);  // bytes outside any segment, as they are
      continue;
    }
    const uint8_t code = buffer[in + 1];
    if (code == 0xFF) {
      keep(1);  // a fill byte before a marker
    } else if (code == 0xD8) {
      in += 2;  // a start of image after the first
    } else if (code == 0xD9) {
      // An end of image that more markers follow ends an inner stream; the last one ends the picture.
      if (NextMarker(buffer, length, in + 2) < length) {
        in += 2;
      } else {
        keep(length - in);
      }
    } else if (code == 0 || code == 0x01 || IsRestartMarker(code) || in + 4 > length) {
      keep(2);  // a marker without a length (or one cut short)
    } else {
      keep(2 + ((size_t{buffer[in + 2]} << 8) | buffer[in + 3]));
      if (code == 0xDA) keep(NextMarker(buffer, length, in) - in);  // a scan's entropy-coded data
    }
  }
  return out;
}

namespace {

// Inflates `source` into at most `limit` bytes, growing the output with what actually comes out (a lying
// header cannot make us allocate more than the data yields). True when the stream ended at exactly `limit`.
bool InflateInto(const std::vector<uint8_t>& source, uint64_t limit, std::vector<uint8_t>& out) {
  out.clear();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(source.data());
  stream.avail_in = static_cast<uInt>(source.size());
  int status = Z_OK;
  size_t produced = 0;
  while (status == Z_OK && produced < limit) {
    // Deflate gives at most about 1032 bytes a byte: start there, so an honest header costs one allocation
    // and a lying one no more than its data can give.
    const size_t grow = out.empty() ? static_cast<size_t>(std::min<uint64_t>(limit, source.size() * 1032ull + 64))
                                    : std::max<size_t>(out.size(), size_t{1} << 16);
    out.resize(static_cast<size_t>(std::min<uint64_t>(limit, uint64_t{out.size()} + grow)));
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(out.size() - produced);
    status = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the data ends before the image does
  }
  out.resize(produced);
  bool ended = status == Z_STREAM_END;
  if (!ended && status == Z_OK && produced == limit && stream.avail_in > 0) {
    // The image is full: the stream must end here, without more output.
    uint8_t extra = 0;
    stream.next_out = &extra;
    stream.avail_out = 1;
    ended = inflate(&stream, Z_NO_FLUSH) == Z_STREAM_END && stream.avail_out == 1;
  }
  inflateEnd(&stream);
  return ended && produced == limit;
}

}  // namespace

const std::vector<uint8_t>& DefineBitsLosslessTag::Data() const {
  if (!m_bInflated) {
    m_bInflated = true;
    const uint64_t limit = std::min(m_nExpectedSize, kMaxLosslessSize);
    m_bComplete = InflateInto(m_vecCompressed, limit, m_vecPixels) && limit == m_nExpectedSize;
  }
  return m_vecPixels;
}

bool DefineBitsLosslessTag::Complete() const {
  Data();
  return m_bComplete;
}

std::vector<uint8_t> InflateJpegAlpha(const DefineBitsJpeg3Tag& bits, uint64_t pixels) {
  std::vector<uint8_t> alpha;
  InflateInto(bits.m_vecAlphaData, std::min(pixels, kMaxLosslessSize), alpha);
  return alpha;
}

namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

// --- JPEGTables ------------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadJpegTables(CInputScript&, CBitstream& in, const TagHeader&) {
  auto tag = std::make_unique<JpegTablesTag>();
  in.ReadBytes(tag->m_vecData, in.Remaining());
  return tag;
}

void WriteJpegTables(CInputScript&, const JpegTablesTag& tag, CBitstream& out) {
  out.WriteBytes(tag.m_vecData);
}

void DumpJpegTables(const JpegTablesTag& tag, CRecordDump& dump) {
  DumpData(dump, "data", tag.m_vecData);
}

// --- DefineBits, DefineBitsJPEG2 -------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineBits(CInputScript&, CBitstream& in, const TagHeader&) {
  if (in.Remaining() < 2) return nullptr;
  auto tag = std::make_unique<DefineBitsTag>();
  tag->m_nCharacterID = in.ReadU16();
  in.ReadBytes(tag->m_vecJpegData, in.Remaining());
  return tag;
}

void WriteDefineBits(CInputScript&, const DefineBitsTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  out.WriteBytes(tag.m_vecJpegData);
}

void DumpDefineBits(const DefineBitsTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  DumpData(dump, "jpegData", tag.m_vecJpegData);
}

// --- DefineBitsJPEG3 -------------------------------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineBitsJpeg3(CInputScript&, CBitstream& in, const TagHeader&) {
  if (in.Remaining() < 6) return nullptr;
  auto tag = std::make_unique<DefineBitsJpeg3Tag>();
  const size_t start = in.BytePosition();
  tag->m_nCharacterID = in.ReadU16();
  const uint32_t alphaOffset = in.ReadU32();
  if (alphaOffset > in.Remaining()) {
    // The offset lies: the rest is taken as JPEG data and the body is kept as it came.
    in.ReadBytes(tag->m_vecJpegData, in.Remaining());
    tag->m_vecRawBody.assign(in.Data() + start, in.Data() + in.BytePosition());
    return tag;
  }
  in.ReadBytes(tag->m_vecJpegData, alphaOffset);
  in.ReadBytes(tag->m_vecAlphaData, in.Remaining());
  return tag;
}

void WriteDefineBitsJpeg3(CInputScript&, const DefineBitsJpeg3Tag& tag, CBitstream& out) {
  if (!tag.m_vecRawBody.empty()) {
    out.WriteBytes(tag.m_vecRawBody);
    return;
  }
  out.PutWord(tag.m_nCharacterID);
  out.PutDWord(static_cast<uint32_t>(tag.m_vecJpegData.size()));
  out.WriteBytes(tag.m_vecJpegData);
  out.WriteBytes(tag.m_vecAlphaData);
}

void DumpDefineBitsJpeg3(const DefineBitsJpeg3Tag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  DumpData(dump, "jpegData", tag.m_vecJpegData);
  DumpData(dump, "alphaData", tag.m_vecAlphaData);
  if (!tag.m_vecRawBody.empty()) dump.Field("alphaOffsetBeyondBody", int64_t{1});
}

// --- DefineBitsLossless, DefineBitsLossless2 -------------------------------------------------------------------
std::unique_ptr<TagRecord> ReadDefineBitsLossless(CInputScript&, CBitstream& in, const TagHeader& header) {
  auto tag = std::make_unique<DefineBitsLosslessTag>();
  tag->m_nCharacterID = in.ReadU16();
  tag->m_nFormat = in.ReadU8();
  tag->m_nWidth = in.ReadU16();
  tag->m_nHeight = in.ReadU16();
  if (tag->m_nFormat == LosslessColorMapped) tag->m_nColorTableSize = in.ReadU8();
  if (in.Overrun()) return nullptr;
  in.ReadBytes(tag->m_vecCompressed, in.Remaining());
  tag->m_nExpectedSize =
      LosslessExpectedSize(header.m_nTagCode, tag->m_nFormat, tag->m_nWidth, tag->m_nHeight, tag->m_nColorTableSize);
  return tag;
}

void WriteDefineBitsLossless(CInputScript&, const DefineBitsLosslessTag& tag, CBitstream& out) {
  out.PutWord(tag.m_nCharacterID);
  out.PutByte(tag.m_nFormat);
  out.PutWord(tag.m_nWidth);
  out.PutWord(tag.m_nHeight);
  if (tag.m_nFormat == LosslessColorMapped) out.PutByte(tag.m_nColorTableSize);
  out.WriteBytes(tag.m_bReplaced ? Compress(tag.Data()) : tag.m_vecCompressed);
}

void DumpDefineBitsLossless(const DefineBitsLosslessTag& tag, CRecordDump& dump) {
  dump.Field("id", int64_t{tag.m_nCharacterID});
  dump.Field("format", int64_t{tag.m_nFormat});
  dump.Field("width", int64_t{tag.m_nWidth});
  dump.Field("height", int64_t{tag.m_nHeight});
  if (tag.m_nFormat == LosslessColorMapped) dump.Field("colorTableSize", int64_t{tag.m_nColorTableSize});
  dump.Field("expectedSize", static_cast<int64_t>(tag.m_nExpectedSize));
  dump.Field("complete", int64_t{tag.Complete()});
  DumpData(dump, "data", tag.Data());
}

}  // namespace

void RegisterBitmapCodecs(CTagCodecTable& table) {
  table[TagJPEGTables] = TypedCodec<WriteJpegTables, DumpJpegTables>(ReadJpegTables);
  table[TagDefineBits] = TypedCodec<WriteDefineBits, DumpDefineBits>(ReadDefineBits);
  table[TagDefineBitsJPEG2] = TypedCodec<WriteDefineBits, DumpDefineBits>(ReadDefineBits);
  table[TagDefineBitsJPEG3] = TypedCodec<WriteDefineBitsJpeg3, DumpDefineBitsJpeg3>(ReadDefineBitsJpeg3);
  table[TagDefineBitsLossless] = TypedCodec<WriteDefineBitsLossless, DumpDefineBitsLossless>(ReadDefineBitsLossless);
  table[TagDefineBitsLossless2] = TypedCodec<WriteDefineBitsLossless, DumpDefineBitsLossless>(ReadDefineBitsLossless);
}
