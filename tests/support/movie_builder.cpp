/*
 * Builds SWF files from tag bytes, writes them into a private temporary folder, loads them into
 * the engine, and reads files back into tags and sizes. Tag wraps a body in a record header. Movie
 * puts records behind a fixed FWS header and patches the file length, and Compress or Projector
 * repackage that result. LoadBytes, WalkTags, Uncompressed and DescribedBytes go the other way.
 */
#include "tests/support/movie_builder.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>

#include "engine/document/records/bitmaps.h"

namespace testing_support {

// The record header is a little-endian word of code << 6 | length. A body of 63 bytes or more, or
// longForm, sets the length bits to 0x3F and adds a 32-bit length. Code 1 with no body gives 40
// 00.
Bytes Tag(uint16_t code, const Bytes& body, bool longForm) {
  Bytes out;
  if (longForm || body.size() >= 63) {
    const uint16_t word = static_cast<uint16_t>((code << 6) | 0x3F);
    out = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  } else {
    const uint16_t word = static_cast<uint16_t>((code << 6) | body.size());
    out = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Body(const std::function<void(CBitstream&)>& write) {
  CBitstream out;
  write(out);
  const auto bytes = out.Written();
  return Bytes(bytes.begin(), bytes.end());
}

RectRecord Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  RectRecord r;
  r.m_nXMin = xmin;
  r.m_nXMax = xmax;
  r.m_nYMin = ymin;
  r.m_nYMax = ymax;
  return r;
}

Bytes ShapeTag(uint16_t id, const RectRecord& bounds) {
  return Tag(2, Body([&](CBitstream& out) {
               out.PutWord(id);
               WriteRect(out, bounds);
               out.PutByte(0);  // no fill styles
               out.PutByte(0);  // no line styles
               out.PutByte(0);  // bit counts, then the end record
               out.PutByte(0);
             }));
}

Bytes LosslessTag(uint16_t id, uint16_t width, uint16_t height) {
  // Each pixel is four bytes with 0xFF first, and pixels cycle through the four entries, so a 3 x
  // 1 bitmap uses the first three.
  static const uint8_t kColours[4][4] = {{0xFF, 0xFF, 0, 0}, {0xFF, 0, 0xFF, 0}, {0xFF, 0, 0, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}};
  Bytes argb;
  // size_t{width} keeps width * height from overflowing int, since 65535 x 65535 does not fit.
  for (size_t i = 0; i < size_t{width} * height; ++i) argb.insert(argb.end(), kColours[i % 4], kColours[i % 4] + 4);
  Bytes packed(compressBound(argb.size()));
  uLongf size = packed.size();
  compress(packed.data(), &size, argb.data(), argb.size());
  packed.resize(size);
  return Tag(36, Body([&](CBitstream& out) {
               out.PutWord(id);
               out.PutByte(5);  // 32-bit pixels
               out.PutWord(width);
               out.PutWord(height);
               out.WriteBytes(packed);
             }));
}

Bytes Movie(const std::vector<Bytes>& tags, uint8_t version, uint16_t frames) {
  // RECT 0..11000 x 0..8000 in 15-bit fields: 5 + 4*15 = 65 bits -> 9 bytes.
  Bytes out = {'F', 'W', 'S', version, 0, 0, 0, 0, 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00,
               0x00, 0x18, static_cast<uint8_t>(frames), static_cast<uint8_t>(frames >> 8)};
  for (const Bytes& t : tags) out.insert(out.end(), t.begin(), t.end());
  const uint32_t n = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  return out;
}

Bytes Compress(const Bytes& fws) {
  // Only what follows the 8-byte header is deflated. The header keeps the uncompressed length, and
  // only its first byte changes.
  uLongf size = compressBound(static_cast<uLong>(fws.size() - 8));
  Bytes packed(size);
  if (compress(packed.data(), &size, fws.data() + 8, static_cast<uLong>(fws.size() - 8)) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  Bytes out(8 + size);
  std::copy(fws.begin(), fws.begin() + 8, out.begin());
  out[0] = 'C';
  std::copy(packed.begin(), packed.begin() + static_cast<long>(size), out.begin() + 8);
  return out;
}

Bytes Projector(const Bytes& stub, const Bytes& movie) {
  Bytes out = stub;
  out.insert(out.end(), movie.begin(), movie.end());
  const uint32_t n = static_cast<uint32_t>(movie.size());
  // After the movie come four fixed bytes and then the movie's length as a little-endian word, so
  // a reader can find the movie from the file's end.
  out.insert(out.end(), {0x56, 0x34, 0x12, 0xFA});
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  return out;
}

CTempFolder::CTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnwick-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_strPath = pattern + "/";
}

CTempFolder::~CTempFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(m_strPath, ec);
}

std::string CTempFolder::Write(const std::string& name, const Bytes& bytes) const {
  const std::string path = m_strPath + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string CTempFolder::Fifo(const std::string& name) const {
  const std::string path = m_strPath + name;
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return path;
}

bool EndsWithin(unsigned seconds, const std::string& fifo, const std::function<void()>& work) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) return true;
  // A writer that comes and goes lets a blocked open of the FIFO return, and a read then sees the end.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // With no reader on the FIFO, a non-blocking open for writing fails and nothing is closed.
  if (writer >= 0) close(writer);
  // The wait runs even after the deadline, so false comes only once work has ended. Work blocked
  // anywhere but on the FIFO keeps this waiting.
  done.wait();
  return false;
}

std::map<std::string, Bytes> FilesUnder(const std::string& folder) {
  // Keys are paths relative to folder, so the map holds files in sorted path order. A missing
  // folder gives an empty map.
  std::map<std::string, Bytes> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Loaded LoadBytes(const Bytes& bytes, int openKind, EngineStatus* status) {
  // The temporary file is removed when this function returns, after Load.
  CTempFolder folder;
  const std::string path = folder.Write("movie.swf", bytes);
  Loaded loaded;
  loaded.doc = std::make_unique<CInputScript>();
  loaded.doc->m_pStatus = status;
  loaded.doc->ResetScript(nullptr, path.c_str());
  loaded.result = loaded.doc->Load(openKind);
  return loaded;
}

std::vector<WalkedTag> WalkTags(const Bytes& fws) {
  std::vector<WalkedTag> tags;
  if (fws.size() < 9) return tags;
  const unsigned bits = fws[8] >> 3;
  // The rect's field width is the top five bits of byte 8, and the rect, frame rate and frame
  // count come before the first tag. For 0x78 >> 3 = 15, (5 + 60 + 7) / 8 = 9 rect bytes, so the
  // first tag starts at 21.
  size_t pos = 8 + (5 + 4 * bits + 7) / 8 + 4;
  while (pos + 2 <= fws.size()) {
    const uint16_t word = static_cast<uint16_t>(fws[pos] | (fws[pos + 1] << 8));
    size_t length = word & 0x3F;
    size_t body = pos + 2;
    if (length == 0x3F) {
      if (body + 4 > fws.size()) break;
      length = fws[body] | (fws[body + 1] << 8) | (fws[body + 2] << 16) | (size_t{fws[body + 3]} << 24);
      body += 4;
    }
    // A body running past the file's end is cut to what remains. The End tag (code 0) stops the
    // walk.
    if (body + length > fws.size()) length = fws.size() - body;
    tags.push_back({static_cast<uint16_t>(word >> 6), body, length});
    if ((word >> 6) == 0) break;
    pos = body + length;
  }
  return tags;
}

Bytes Uncompressed(const Bytes& file) {
  // Anything other than FWS or CWS, ZWS included, gives an empty result.
  if (file.size() < 8 || file[1] != 'W' || file[2] != 'S') return {};
  if (file[0] == 'F') return file;
  if (file[0] != 'C') return {};
  const uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t{file[7]} << 24);
  Bytes out(file.begin(), file.begin() + 8);
  out[0] = 'F';
  z_stream zs{};
  inflateInit(&zs);
  zs.next_in = const_cast<Bytef*>(file.data() + 8);
  zs.avail_in = static_cast<uInt>(file.size() - 8);
  // The buffer is the header's length less the 8 header bytes, capped at 2^28. The result keeps
  // whatever inflated into it, so a short or corrupt stream gives a short body.
  Bytes body(length > 8 ? std::min<uint32_t>(length - 8, 1u << 28) : 0);
  zs.next_out = body.data();
  zs.avail_out = static_cast<uInt>(body.size());
  inflate(&zs, Z_FINISH);
  body.resize(zs.total_out);
  inflateEnd(&zs);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

uint64_t DescribedBytes(const Bytes& file) {
  const Bytes fws = Uncompressed(file);
  // Starts from the uncompressed size when the file is FWS or CWS, or else from its raw size. It
  // then adds the data of each lossless bitmap in the loaded dictionary.
  uint64_t size = fws.empty() ? file.size() : fws.size();
  const Loaded loaded = LoadBytes(file);
  if (!loaded.doc) return size;
  for (const TagRecord* record : loaded.doc->m_vecDictionary) {
    if (const auto* bits = RecordAs<DefineBitsLosslessTag>(record)) size += bits->Data().size();
  }
  return size;
}

}  // namespace testing_support
