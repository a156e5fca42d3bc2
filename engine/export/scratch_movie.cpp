/*
 * Builds a standalone SWF in a second CInputScript that lives on the heap. The constructors copy
 * the open document's file header and fill in the movie header. Both Add overloads append through
 * AddTagToScript: borrowed records are remembered by address so each goes in once, and built
 * records are owned through their TagPtr. A one-frame export calls AddBackground, AddDependencies,
 * AddCharacter, Place, ShowFrame and End in that order, so definitions come before their use, then
 * Save. With the keep constructor, the destructor empties the scratch document and hands it back
 * for the next movie.
 */
#include "engine/export/scratch_movie.h"

#include <algorithm>
#include <new>

#include "engine/document/records/bitmaps.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/sprite.h"
#include "engine/document/references.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"

namespace {

// A shared pointer that refers to an open document's record without owning it.
TagPtr Borrow(const TagRecord* record) { return TagPtr(TagPtr(), const_cast<TagRecord*>(record)); }

}  // namespace

uint32_t AddTagToScript(CInputScript& scratch, TagPtr record) {
  if (!record) return 0;
  const uint16_t id = GetCharacterId(*record);
  if (IsDefiningTag(record->Code())) {
    // Id 0 is a character like any other here: some encoders number their video streams so.
    if (scratch.m_vecDictionary[id]) return 0;
    // The dictionary keeps a raw pointer. What keeps the record alive is the TagPtr pushed below,
    // or the open document for a borrowed one.
    scratch.m_vecDictionary[id] = record.get();
  }
  // The tag code is checked as well as the cast, so only a record coded JPEGTables takes the
  // tables slot.
  if (auto* tables = RecordAs<JpegTablesTag>(record.get()); tables && record->Code() == TagJPEGTables) {
    scratch.m_pJpegTables = tables;
  }
  scratch.m_vecTags.push_back(std::move(record));
  // The count includes this record, so a successful add never returns 0, the value callers read as
  // a refusal.
  return static_cast<uint32_t>(scratch.m_vecTags.size());
}

// Example: 24 fps is 0x1800 (6144) and doubles to 12288. Any rate of 0x8000 or more would pass
// 0xFFFF, so it saturates at 0xFFFF.
uint16_t DoubledFrameRate(uint16_t rate) { return static_cast<uint16_t>(std::min(uint32_t{rate} * 2, 0xFFFFu)); }

CScratchMovie::CScratchMovie(const CInputScript& source, uint8_t version, const RectRecord& stage,
                             uint16_t frameRate, uint16_t frameCount)
    : m_Source(source), m_pDoc(new CInputScript) {
  SetHeaders(version, stage, frameRate, frameCount);
}

CScratchMovie::CScratchMovie(std::unique_ptr<CInputScript>& keep, const CInputScript& source, uint8_t version,
                             const RectRecord& stage, uint16_t frameRate, uint16_t frameCount)
    : m_Source(source), m_pDoc(keep ? std::move(keep) : std::make_unique<CInputScript>()), m_pKeep(&keep) {
  SetHeaders(version, stage, frameRate, frameCount);
}

CScratchMovie::~CScratchMovie() {
  // Only the keep constructor sets m_pKeep. A movie from the other constructor frees its document
  // through m_pDoc.
  if (!m_pKeep) return;
  try {
    // The document is emptied before the handback so the next movie starts with no tags. If
    // emptying throws bad_alloc, `keep` stays null and m_pDoc frees the document, so the
    // destructor throws nothing.
    m_pDoc->EmptyBuiltDocument();
    *m_pKeep = std::move(m_pDoc);
  } catch (const std::bad_alloc&) {
    // The next movie makes a document of its own.
  }
}

void CScratchMovie::SetHeaders(uint8_t version, const RectRecord& stage, uint16_t frameRate, uint16_t frameCount) {
  m_pDoc->SetFileHeader(m_Source.m_FileHeader);
  // 'F' is the signature of an uncompressed SWF, whatever the open file's first byte was.
  m_pDoc->m_FileHeader[0] = 'F';
  // Byte 3 is the SWF version. Version 0 keeps the one copied from the source.
  if (version != 0) m_pDoc->m_FileHeader[3] = version;
  m_pDoc->m_MovieHeader.m_FrameSize = stage;
  m_pDoc->m_MovieHeader.m_nFrameRate = frameRate;
  m_pDoc->m_MovieHeader.m_nFrameCount = frameCount;
}

uint32_t CScratchMovie::Add(const TagRecord* record) {
  // A null record, or one borrowed before, gives 0 and leaves the document untouched.
  if (!record || m_setBorrowed.count(record)) return 0;
  // A second tables record is refused once the scratch document has tables, whether borrowed or
  // built.
  if (record->Code() == TagJPEGTables && m_pDoc->m_pJpegTables) return 0;
  // The tables are added first so they come before the DefineBits in tag order.
  if (record->Code() == TagDefineBits) AddJpegTables();
  const uint32_t added = AddTagToScript(*m_pDoc, Borrow(record));
  // Only appended records are remembered. A record refused for a taken id stays out of the set,
  // and the dictionary refuses it again next time.
  if (added) m_setBorrowed.insert(record);
  return added;
}

// Built records skip the borrowed set and the tables handling.
uint32_t CScratchMovie::Add(TagPtr record) { return AddTagToScript(*m_pDoc, std::move(record)); }

void CScratchMovie::AddBackground(bool grey) {
  if (!grey && !m_Source.m_pBackground) return;
  auto background = NewRecord<SetBackgroundColorTag>(TagSetBackgroundColor);
  if (grey) {
    // Mid grey, opaque.
    background->m_Color = {128, 128, 128, 255};
  } else {
    background->m_Color = m_Source.m_pBackground->m_Color;
  }
  // The shared_ptr converts to a TagPtr, so the owning overload takes it.
  Add(background);
}

void CScratchMovie::AddJpegTables() {
  if (m_pDoc->m_pJpegTables || !m_Source.m_pJpegTables) return;
  Add(m_Source.m_pJpegTables);
}

std::vector<uint16_t> CScratchMovie::AddDependencies(uint16_t id, bool sounds) {
  // The ids come from the source document, so they index its dictionary; an empty slot there is
  // skipped.
  std::vector<uint16_t> dependencies = GetDependencies(m_Source, id);
  for (uint16_t dependency : dependencies) {
    const TagRecord* record = m_Source.m_vecDictionary[dependency];
    // A DefineSound goes in only when `sounds` is asked for and the movie is not silent. Every
    // other record goes through AddCharacter.
    if (record && ((sounds && !m_bSilent) || record->Code() != TagDefineSound)) AddCharacter(*record);
  }
  return dependencies;
}

void CScratchMovie::AddCharacter(const TagRecord& record) {
  if (m_bSilent && record.Code() == TagDefineSound) return;
  // In a silent movie, sprites go through AddSilentSprite, which may add a copy without sound
  // starts.
  if (m_bSilent && record.Code() == TagDefineSprite) return AddSilentSprite(record);
  // A refused record returns before its linked records, so they are not offered again.
  if (Add(&record) == 0) return;
  if (const auto* font = dynamic_cast<const DefineFontTag*>(&record)) {
    // Linked records may be null; Add gives 0 for them.
    Add(font->m_pFontInfo);
  } else if (const auto* font2 = dynamic_cast<const DefineFont2Tag*>(&record)) {
    Add(font2->m_pAlignZones);
  } else if (const auto* button = dynamic_cast<const DefineButtonTag*>(&record)) {
    // The colour transform goes in even when the movie is silent; only the sound is left out.
    if (!m_bSilent) Add(button->m_pSound);
    Add(button->m_pCxform);
  } else if (const auto* button2 = dynamic_cast<const DefineButton2Tag*>(&record)) {
    if (!m_bSilent) Add(button2->m_pSound);
  }
}

void CScratchMovie::AddSilentSprite(const TagRecord& record) {
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(&record);
  auto starts = [](const TagPtr& tag) { return tag->Code() == TagStartSound || tag->Code() == TagStartSound2; };
  // A record that is not a DefineSpriteTag, or a sprite with no StartSound or StartSound2 tag, is
  // borrowed unchanged.
  if (!sprite || std::none_of(sprite->m_vecTags.begin(), sprite->m_vecTags.end(), starts)) {
    Add(&record);
    return;
  }
  // The copy is a new record each time, so the borrowed set cannot catch a repeat; the dictionary
  // check does.
  if (m_pDoc->m_vecDictionary[sprite->m_nCharacterID]) return;  // in already
  auto copy = NewRecord<DefineSpriteTag>(TagDefineSprite);
  copy->m_Header = sprite->m_Header;
  copy->m_nCharacterID = sprite->m_nCharacterID;
  copy->m_nFrameCount = sprite->m_nFrameCount;
  copy->m_nStoredFrameCount = sprite->m_nStoredFrameCount;
  copy->m_Bounds = sprite->m_Bounds;
  copy->m_vecTrailing = sprite->m_vecTrailing;
  // The child TagPtrs are shared with the original sprite, and only the sound-start tags are
  // dropped.
  for (const TagPtr& tag : sprite->m_vecTags) {
    if (!starts(tag)) copy->m_vecTags.push_back(tag);
  }
  Add(TagPtr(std::move(copy)));
}

void CScratchMovie::Place(uint16_t id, int32_t x, int32_t y, bool clip, const CxformRecord* color) {
  auto place = NewRecord<PlaceObject2Tag>(TagPlaceObject2);
  place->m_nHasCharacter = PlaceObject2Tag::kHasCharacter;
  place->m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
  if (clip) place->m_nHasClipDepth = PlaceObject2Tag::kHasClipDepth;
  if (color) {
    place->m_nHasColorTransform = PlaceObject2Tag::kHasColorTransform;
    place->m_ColorTransform = *color;
  }
  // Every placement is at depth 1, and its matrix carries only the translation, with no scale or
  // rotation.
  place->m_nDepth = 1;
  place->m_nCharacterID = id;
  place->m_Matrix.m_nTranslateX = x;
  place->m_Matrix.m_nTranslateY = y;
  Add(place);
}

void CScratchMovie::ShowFrame() { Add(NewRecord<ShowFrameTag>(TagShowFrame)); }

void CScratchMovie::End() { Add(NewRecord<TagRecord>(TagEnd)); }

ExportStatus CScratchMovie::Save(const std::string& path) {
  if (path.empty()) return ExportStatus::NoPath;
  return m_pDoc->SaveSwf(path.c_str(), true) ? ExportStatus::Written : ExportStatus::WriteFailed;
}

RectRecord StageRect(int64_t xmin, int64_t xmax, int64_t ymin, int64_t ymax) {
  // A RECT field has at most 31 bits with its sign.
  constexpr int64_t kLow = -(int64_t{1} << 30), kHigh = (int64_t{1} << 30) - 1;
  // Example: an xmax of 2^31 clamps to 1073741823, and a ymin of -2^40 clamps to -1073741824.
  auto clamp = [&](int64_t v) { return static_cast<int32_t>(std::clamp(v, kLow, kHigh)); };
  RectRecord rect;
  rect.m_nXMin = clamp(xmin);
  rect.m_nXMax = clamp(xmax);
  rect.m_nYMin = clamp(ymin);
  rect.m_nYMax = clamp(ymax);
  return rect;
}

ExportStatus ExportOneFrame(CInputScript& doc, const TagRecord& character, const RectRecord& stage,
                            const OneFrameOptions& options) {
  // A fresh scratch document for each call: frame count 1 and the source's frame rate.
  CScratchMovie movie(doc, options.version, stage, doc.m_MovieHeader.m_nFrameRate, 1);
  movie.AddBackground();
  if (options.jpegTables) movie.AddJpegTables();
  // Dependencies go in before the character, so everything it refers to is defined before it.
  movie.AddDependencies(character.m_nCharacterID);
  movie.AddCharacter(character);
  movie.Place(character.m_nCharacterID, options.x, options.y, options.clip,
              options.color ? &*options.color : nullptr);
  movie.ShowFrame();
  movie.End();
  // The output name comes from the character id with the extension swf; if that name is empty, the
  // result is NoPath.
  return movie.Save(doc.MakeOutputFileName(nullptr, character.m_nCharacterID, "swf"));
}
