// Small movies built in memory for tests, and loading them through a temporary file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/document.h"
#include "engine/document/records/basic.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// One tag: header (short or long form) and body.
Bytes Tag(uint16_t code, const Bytes& body, bool longForm = false);

// The bytes `write` puts in a fresh stream: a tag body made with the engine's own writers.
Bytes Body(const std::function<void(CBitstream&)>& write);

// A RECT of these edges.
RectRecord Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);

// A DefineShape tag of this id and bounds whose shape is empty: no styles, no edges.
Bytes ShapeTag(uint16_t id, const RectRecord& bounds);

// A DefineBitsLossless2 picture of 32-bit ARGB pixels, opaque red, green, blue and white in turn.
Bytes LosslessTag(uint16_t id, uint16_t width = 2, uint16_t height = 2);

// An FWS movie of the given version with a 550x400 frame, 24 fps, `frames` frames and these tags.
Bytes Movie(const std::vector<Bytes>& tags, uint8_t version = 10, uint16_t frames = 1);

// The same movie zlib-compressed (CWS).
Bytes Compress(const Bytes& fws);

// A projector: stub bytes, the movie, the marker and the movie's length.
Bytes Projector(const Bytes& stub, const Bytes& movie);

// A private folder for one test, removed with everything in it.
class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  const std::string& Path() const { return m_strPath; }
  std::string Write(const std::string& name, const Bytes& bytes) const;
  // A FIFO of that name, which nothing writes to; its path.
  std::string Fifo(const std::string& name) const;

 private:
  std::string m_strPath;
};

Bytes ReadFile(const std::string& path);

// Runs `work` and tells whether it ended within `seconds`. When it has not, the FIFO `fifo` is opened for writing
// so that a read blocked on it comes back, and the work is waited for.
bool EndsWithin(unsigned seconds, const std::string& fifo, const std::function<void()>& work);

// Every file under `folder`, by its path inside it, with its bytes; empty when there is no such folder.
std::map<std::string, Bytes> FilesUnder(const std::string& folder);

// Loads `bytes` as a movie (written to a temporary file first). Returns the document and the load result.
struct Loaded {
  std::unique_ptr<CInputScript> doc;
  LoadResult result = LoadResult::NoPath;
};
Loaded LoadBytes(const Bytes& bytes, int openKind = OpenSwf, EngineStatus* status = nullptr);

// An independent walk over the tags of an uncompressed movie (header included): code, body offset, body
// length of every top-level tag up to End or the end of the data.
struct WalkedTag {
  uint16_t code;
  size_t bodyOffset;
  size_t bodyLength;
};
std::vector<WalkedTag> WalkTags(const Bytes& fws);

// The uncompressed bytes of a SWF file (CWS inflated); empty when it is neither FWS nor CWS.
Bytes Uncompressed(const Bytes& file);

// What a movie's data can describe, the measure an export's output is bounded by: its uncompressed bytes (the
// file's for what is no movie) and the inflated colour data of its lossless bitmaps.
uint64_t DescribedBytes(const Bytes& file);
// The most an export of the whole movie (or one file of it) may write: 64 times what the data describes (every
// byte drawn, named and decoded several times over, in files with headers of their own) and 1 MiB.
inline uint64_t ExportBound(uint64_t described) { return 64 * described + (uint64_t{1} << 20); }

}  // namespace testing_support
