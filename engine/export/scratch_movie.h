// The scratch movie of a standalone SWF export: a document of its own that receives a file header, a movie header,
// records the exporter builds, and records borrowed from the open document (the character and everything it
// needs), and is then saved as a plain SWF file.
//
// Borrowed records stay the open document's: the scratch document holds them without owning them and never frees
// them. It lives on the heap, so an export costs the calling thread's stack nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"
#include "engine/export/export_status.h"

// Appends a record to a scratch document. A null record gives 0. A record that defines a character is refused (0)
// when the scratch dictionary already holds its id, so a character several dependencies share is written once;
// otherwise it takes its dictionary slot (id 0 included). A JPEGTables record also becomes the scratch
// document's tables record. The result is the new tag count.
uint32_t AddTagToScript(CInputScript& scratch, TagPtr record);

// A record made in memory with its tag code set.
template <class T>
std::shared_ptr<T> NewRecord(uint16_t code) {
  std::shared_ptr<T> record(new T);
  record->m_Header.m_nTagCode = code;
  return record;
}

class CScratchMovie {
 public:
  // A movie with the open document's file header and `version` (0: the open movie's), this stage, frame rate
  // (8.8) and frame count.
  CScratchMovie(const CInputScript& source, uint8_t version, const RectRecord& stage, uint16_t frameRate,
                uint16_t frameCount);
  // The same on the scratch document that `keep` holds (a new one when it holds none), which goes back there,
  // emptied, when the movie is done: a run of exports sets up one scratch document rather than one a file.
  CScratchMovie(std::unique_ptr<CInputScript>& keep, const CInputScript& source, uint8_t version,
                const RectRecord& stage, uint16_t frameRate, uint16_t frameCount);
  ~CScratchMovie();
  CScratchMovie(const CScratchMovie&) = delete;
  CScratchMovie& operator=(const CScratchMovie&) = delete;

  CInputScript& Doc() { return *m_pDoc; }
  const CInputScript& Source() const { return m_Source; }
  MovieHeader& Header() { return m_pDoc->m_MovieHeader; }

  // A record of the open document, borrowed; a record added before is not added again (an ImportAssets that
  // several dependencies name, the JPEG tables). The tables go in front of the first DefineBits. Returns
  // AddTagToScript's result.
  uint32_t Add(const TagRecord* record);
  // A record built by the exporter, owned by the scratch movie.
  uint32_t Add(TagPtr record);

  // A SetBackgroundColor with the open movie's colour (nothing when it has none), or grey.
  void AddBackground(bool grey = false);
  // The open document's JPEG tables, unless they are in already (nothing when it has none).
  void AddJpegTables();
  // Everything the character `id` needs to display, each once and dependencies first (the character itself is
  // not among them), each with its linked records; without `sounds`, DefineSound records stay out. Returns the
  // ids of all of them.
  std::vector<uint16_t> AddDependencies(uint16_t id, bool sounds = true);
  // A character's record followed by its linked records: a DefineFont's font info, a DefineFont3's align zones,
  // a button's sound and (DefineButton) colour transform.
  void AddCharacter(const TagRecord& record);
  // Makes the movie silent: from here on no DefineSound goes in, a button goes in without its DefineButtonSound
  // and a sprite without its StartSound and StartSound2 tags (a copy of it, when it has any), so the file names
  // no sound it leaves out.
  void LeaveSoundsOut() { m_bSilent = true; }
  // A PlaceObject2 at depth 1 placing `id` with a translation; with `clip`, also a clip depth of 0; with `color`,
  // that colour transform.
  void Place(uint16_t id, int32_t x, int32_t y, bool clip = false, const CxformRecord* color = nullptr);
  void ShowFrame();
  void End();

  // Writes the movie to `path`: Written, NoPath for an empty path, WriteFailed when it could not be written
  // (nothing is left in its place).
  ExportStatus Save(const std::string& path);

 private:
  void SetHeaders(uint8_t version, const RectRecord& stage, uint16_t frameRate, uint16_t frameCount);
  void AddSilentSprite(const TagRecord& sprite);

  const CInputScript& m_Source;
  std::unique_ptr<CInputScript> m_pDoc;
  std::unique_ptr<CInputScript>* m_pKeep = nullptr;
  std::unordered_set<const TagRecord*> m_setBorrowed;
  bool m_bSilent = false;
};

// How a one-frame export differs from the plain one.
struct OneFrameOptions {
  uint8_t version = 0;      // 0: the open movie's
  bool jpegTables = false;  // the tables come first, whether a DefineBits needs them or not
  bool clip = false;        // the placement has a clip depth of 0
  int32_t x = 0, y = 0;     // the placement's translation
  std::optional<CxformRecord> color = std::nullopt;  // the placement's colour transform
};
// The movie of one character on its own: the background (and the tables), its dependencies, the character with
// its linked records, its placement (at 0, 0 unless the options move it), a ShowFrame and End; saved to the document's output path.
ExportStatus ExportOneFrame(CInputScript& doc, const TagRecord& character, const RectRecord& stage,
                            const OneFrameOptions& options = {});

// The open movie's 8.8 frame rate, doubled without wrapping.
uint16_t DoubledFrameRate(uint16_t rate);

// A stage RECT of these edges, each clamped into what a RECT field holds.
RectRecord StageRect(int64_t xmin, int64_t xmax, int64_t ymin, int64_t ymax);
