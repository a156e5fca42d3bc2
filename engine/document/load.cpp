// Loading a movie: plain, compressed and projector files, and the header query.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/engine_failure.h"
#include "engine/document/engine_status.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_loop.h"
#include "platform/sys/input_file.h"

namespace {

uint32_t LittleU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Inflates the `inSize` bytes at `offset` of `file` into `out`, growing it up to `expected` bytes. The
// compressed bytes are read a chunk at a time, so only the inflated body is held whole. Returns Z_STREAM_END when
// the stream ended, Z_BUF_ERROR when it holds more than `expected`, or the error that stopped it (Z_BUF_ERROR also
// when the file ends first); `out` keeps what was inflated.
int InflateBody(const sys::CInputFile& file, uint64_t offset, uint64_t inSize, uint64_t expected, ByteBuffer& out) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Z_MEM_ERROR;
  // The stream's state is freed however this ends: growing `out` may throw std::bad_alloc.
  struct CInflateEnd {
    z_stream& zs;
    ~CInflateEnd() { inflateEnd(&zs); }
  } end{zs};
  constexpr size_t kChunk = size_t{1} << 16;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(inSize, kChunk)) + 1);
  uint64_t read = 0;
  // Before each call: when the chunk is used up, the next one (none once the file or a short read ends it).
  auto refill = [&] {
    if (zs.avail_in > 0 || read >= inSize) return;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(inSize - read, kChunk));
    size_t got = 0;
    file.ReadAt(offset + read, chunk.data(), want, &got);
    read = got == want ? read + got : inSize;  // a short read is the end of what can be had
    zs.next_in = chunk.data();
    zs.avail_in = static_cast<uInt>(got);
  };
  // The body goes after the 8 header bytes already in `out`. Start from a guess bounded by the input, so a
  // lying header never allocates more than the data gives.
  const size_t base = out.size();
  size_t capacity = static_cast<size_t>(std::min<uint64_t>(expected, inSize * 4ull + 65536));
  out.resize(base + capacity);
  size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    if (produced == capacity) {
      if (capacity >= expected) {
        // Full: see whether the stream ends here or holds more than the header announces.
        uint8_t probe = 0;
        zs.next_out = &probe;
        zs.avail_out = 1;
        refill();
        rc = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out == 0) rc = Z_BUF_ERROR;
        break;
      }
      capacity = static_cast<size_t>(std::min<uint64_t>(expected, capacity * 2ull));
      out.resize(base + capacity);
    }
    zs.next_out = out.data() + base + produced;
    zs.avail_out = static_cast<uInt>(capacity - produced);
    refill();
    rc = inflate(&zs, Z_NO_FLUSH);
    produced = capacity - zs.avail_out;
    // Anything but progress ends it: the stream's end, corrupt data, or input that ran out (Z_BUF_ERROR).
    if (rc != Z_OK) break;
  }
  out.resize(base + produced);
  return rc;
}

// The smallest movie header: a frame rectangle of 0-bit fields (its 5-bit field size alone), frame rate and count.
constexpr size_t kMinMovieHeader = 5;

// The bytes of the movie header at the start of `body`: the frame rectangle (a 5-bit field size, then four fields
// of that size) and the frame rate and frame count. At least kMinMovieHeader; `body` holds at least one byte.
size_t MovieHeaderSize(const uint8_t* body) {
  const size_t bits = body[0] >> 3;
  return (5 + 4 * bits + 7) / 8 + 4;
}

// Reads the movie at `path` into `file`: its 8 header bytes, then its uncompressed body.
LoadResult LoadBody(const std::string& path, int openKind, ByteBuffer& file, bool lowerCaseCompressed) {
  uint8_t header[8] = {};
  if (path.size() < 4) return LoadResult::NoPath;
  // Only a regular file is read: a FIFO or a device under the name is refused without waiting on it.
  const sys::CInputFile stream(path);
  if (!stream.Opened()) return LoadResult::CannotOpen;
  const uint64_t fileSize = stream.Size();

  uint64_t start = 0;
  uint64_t span = fileSize;
  if (openKind == OpenExe) {
    uint8_t trailer[4];
    if (fileSize < 4 || !stream.ReadAt(fileSize - 4, trailer, 4)) {
      PostNotify(NotifyError, ErrNotSwf);
      return LoadResult::NotSwf;
    }
    const uint32_t length = LittleU32(trailer);
    // The movie must fit before the 8-byte trailer.
    if (length <= 8 || uint64_t{length} + 8 > fileSize) {
      PostNotify(NotifyError, ErrNotSwf);
      return LoadResult::NotSwf;
    }
    start = fileSize - length - 8;
    span = length;
  }

  if (span < 8 || !stream.ReadAt(start, header, 8)) return LoadResult::ShortHeader;
  const uint32_t fileLength = LittleU32(header + 4);
  if (fileLength < 8 + kMinMovieHeader) return LoadResult::ShortHeader;
  if (header[1] != 'W' || header[2] != 'S') {
    PostNotify(NotifyError, ErrNotSwf);
    return LoadResult::NotSwf;
  }
  const bool compressed = header[0] == 'C' || (lowerCaseCompressed && header[0] == 'c');
  if (!compressed && header[0] != 'F') {
    // LZMA ("ZWS") and anything else we cannot read is refused, never read as a plain body.
    PostNotify(NotifyError, ErrNotSwf);
    return LoadResult::NotSwf;
  }
  const uint64_t bodyLength = fileLength - 8ull;
  if (bodyLength > kMaxBodySize) return LoadResult::TooLarge;

  const size_t available = static_cast<size_t>(span - 8);
  LoadResult result = LoadResult::Loaded;
  const EngineFailure failure = GuardEngineWork([&] {
    file.assign(header, header + 8);
    if (compressed) {
      const int rc = InflateBody(stream, start + 8, available, bodyLength, file);
      const size_t inflated = file.size() - 8;
      if (rc == Z_MEM_ERROR) result = LoadResult::OutOfMemory;
      // A stream that ended cleanly must give exactly the announced size; a broken one keeps what it gave.
      else if (rc == Z_STREAM_END && inflated != bodyLength) result = LoadResult::BadInflate;
    } else {
      // A plain body shorter than announced keeps what the file holds; reads past it give zeros.
      file.resize(8 + static_cast<size_t>(std::min<uint64_t>(bodyLength, available)));
      size_t present = 0;
      stream.ReadAt(start + 8, file.data() + 8, file.size() - 8, &present);
      file.resize(8 + present);
    }
    // However short, a body that holds its movie header is a movie (of no tags, or of the tags it holds).
    if (result == LoadResult::Loaded &&
        (file.size() < 8 + kMinMovieHeader || file.size() < 8 + MovieHeaderSize(file.data() + 8)))
      result = LoadResult::ShortHeader;
  });
  if (failure == EngineFailure::kOutOfMemory) return LoadResult::OutOfMemory;
  if (failure != EngineFailure::kNone) return LoadResult::Failed;
  return result;
}

}  // namespace

int CInputScript::LoadSwf(CDocumentHandle* owner, int openKind) {
  if (owner) m_pOwner = owner;
  return Load(openKind) == LoadResult::Loaded ? 1 : 0;
}

LoadResult CInputScript::Load(int openKind) {
  if (m_bLoaded) return LoadResult::Loaded;
  FreeTagList();
  FreeItemLists();
  FreeDocument();
  const LoadResult result = LoadBody(m_strInputPath, openKind, m_vecFileCopy, false);
  if (result != LoadResult::Loaded) {
    // A file too short to hold a movie is no movie: say so, as for a wrong signature.
    if (result == LoadResult::ShortHeader) PostNotify(NotifyError, ErrNotSwf);
    FreeDocument();
    return result;
  }
  std::copy(m_vecFileCopy.begin(), m_vecFileCopy.begin() + 8, m_FileHeader);
  const EngineFailure failure = GuardEngineWork([&] {
    // The tags are read straight from the file copy's body.
    m_InputStream.View(m_vecFileCopy.data() + 8, m_vecFileCopy.size() - 8);
    ReadMovieHeader(m_MovieHeader);
    OpenParseLog();
    Status().nParsePercent.store(0, std::memory_order_relaxed);
    TimelineState timeline;
    ReadTags(*this, m_vecTags, timeline);
    m_nMainFrameCount = static_cast<uint16_t>(timeline.FrameCount());
    m_vecFrameLabels = std::move(timeline.m_vecFrameLabels);
  });
  CloseParseLog();
  m_InputStream.Free();
  if (failure != EngineFailure::kNone) {
    // Nothing half read stays: the items point into the tags.
    FreeTagList();
    FreeItemLists();
    FreeDocument();
    return failure == EngineFailure::kOutOfMemory ? LoadResult::OutOfMemory : LoadResult::Failed;
  }
  m_bLoaded = 1;
  return LoadResult::Loaded;
}

const char* LoadResultText(LoadResult result) {
  switch (result) {
    case LoadResult::Loaded: return "loaded";
    case LoadResult::NoPath: return "no input path";
    case LoadResult::CannotOpen: return "the file cannot be opened or read";
    case LoadResult::NotSwf: return "not a SWF movie or projector";
    case LoadResult::ShortHeader: return "the file is too short to be a movie";
    case LoadResult::TooLarge: return "the movie is larger than the engine holds";
    case LoadResult::BadInflate: return "the compressed body is damaged";
    case LoadResult::OutOfMemory: return EngineFailureText(EngineFailure::kOutOfMemory);
    case LoadResult::Failed: return EngineFailureText(EngineFailure::kInternal);
  }
  return "";
}

std::unique_ptr<SwfInfo> CInputScript::ReadSwfInfo(const char* path, int openKind, LoadResult* reason) {
  LoadResult result = path ? LoadResult::Loaded : LoadResult::NoPath;
  if (reason) *reason = result;
  if (!path) return nullptr;
  ByteBuffer file;
  result = LoadBody(path, openKind, file, true);
  if (reason) *reason = result;
  if (result != LoadResult::Loaded) return nullptr;
  const uint8_t* header = file.data();
  CBitstream stream;
  stream.View(file.data() + 8, file.size() - 8);
  MovieHeader movie;
  ReadRect(stream, movie.m_FrameSize);
  movie.m_nFrameRate = stream.ReadU16();
  movie.m_nFrameCount = stream.ReadU16();

  auto info = std::make_unique<SwfInfo>();
  info->m_nVersion = header[3];
  info->m_bCompressed = (header[0] == 'C' || header[0] == 'c') ? 1 : 0;
  info->m_nFileLength = LittleU32(header + 4);
  info->m_nXMin = movie.m_FrameSize.m_nXMin / 20;
  info->m_nXMax = movie.m_FrameSize.m_nXMax / 20;
  info->m_nYMin = movie.m_FrameSize.m_nYMin / 20;
  info->m_nYMax = movie.m_FrameSize.m_nYMax / 20;
  info->m_fFrameRate = Fixed8ToFloat(movie.m_nFrameRate);
  info->m_nFrameCount = movie.m_nFrameCount;
  for (;;) {
    TagHeader tag;
    const size_t tagStart = stream.BytePosition();
    if (ReadTagHeader(stream, tag) == 0 || tag.m_nTagCode == TagEnd) break;
    if (tag.m_nTagCode == TagSetBackgroundColor) {
      if (stream.Remaining() >= 3) {
        info->m_nRed = stream.ReadU8();
        info->m_nGreen = stream.ReadU8();
        info->m_nBlue = stream.ReadU8();
      }
      break;
    }
    const uint64_t next = uint64_t{tagStart} + tag.m_nHeaderSize + tag.m_nBodyLength;
    if (next >= stream.ReadLimit()) break;
    stream.SetBytePosition(static_cast<size_t>(next));
  }
  return info;
}
