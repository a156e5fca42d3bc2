/*
 * Writes the library part of the FLA rebuild by walking the movie's tag table, including each
 * sprite's nested tags. It exports each shape, morph, sound, placed picture, video and text into a
 * subfolder of the asset folder. For each file written it appends an import statement to the
 * import script and a naming statement to the part script. Buttons and sprites that show items not
 * yet made wait in a pending list, which is written once those items exist, when a timeline that
 * places them is written, or at the end with what there is. FlaReport records made items, missing
 * items and failed writes throughout.
 */
#include "engine/export/library_items.h"

#include <algorithm>
#include <memory>
#include <set>

#include "engine/document/catalogue_facts.h"
#include "engine/document/character_lookup.h"
#include "engine/document/records/abc.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_class.h"
#include "engine/document/timeline.h"
#include "engine/export/character_facts.h"
#include "engine/export/dispatch.h"
#include "engine/export/document_handle.h"
#include "engine/export/sound_export.h"
#include "engine/export/swf_export.h"

// Sets the report's failure flag, which nothing here clears, tells the run the path was not
// written, and logs it.
void FlaReport::WriteFailed(const std::string& path) {
  m_bWriteFailed = true;
  m_Run.NotWritten(path);
  Log("cannot write " + path);
}

// Only logs: unlike WriteFailed it sets no flag, so a missing item does not by itself mark a write
// failure.
void FlaReport::Missing(const std::string& itemName, const std::string& reason) {
  Log("missing " + itemName + ": " + reason);
}

// An empty result means the format has no library extension, and TakeTag then reports the sound as
// not importable; otherwise id 12 with extension "mp3" gives "sound12.mp3".
std::string LibrarySoundFileName(uint16_t id, uint8_t format) {
  const std::string extension = LibrarySoundExtension(format);
  return extension.empty() ? std::string() : "sound" + std::to_string(id) + "." + extension;
}

// Only ever adds frames: a timeline already at or past the target keeps all its frames.
void ExtendToFrameCount(CollectedTimeline& timeline, uint32_t frameCount) {
  // The authoring tool's timelines hold at most this many frames.
  constexpr uint32_t kMostFrames = 16000;
  // The target is clamped to 1..16000, so a header count of 0 still gives one frame and 20000
  // gives 16000.
  const size_t count = std::min(std::max<uint32_t>(frameCount, 1), kMostFrames);
  while (timeline.m_vecFrames.size() < count) {
    auto frame = std::make_unique<TimelineFrame>();
    // Each added frame's index is its position, so a 3-frame timeline extended to 5 gains frames 3
    // and 4.
    frame->m_nFrameIndex = static_cast<uint32_t>(timeline.m_vecFrames.size());
    timeline.m_vecFrames.push_back(std::move(frame));
  }
}

void LogUnmadeItems(const CollectedTimeline& timeline, const std::string& where, FlaReport& report) {
  // Names already reported in this call, so a character placed on many frames is reported once per
  // timeline.
  std::set<std::string> logged;
  // Reports a name only when it is non-empty, not yet made and first seen here, e.g. "sprite5
  // places character 7".
  const auto check = [&](const std::string& name, const std::string& what) {
    // A character without a library item is noted by the timeline's writer.
    if (name.empty() || report.Made(name) || !logged.insert(name).second) return;
    report.Missing(name, where + " " + what);
  };
  for (const auto& frame : timeline.m_vecFrames) {
    for (const auto& placement : frame->m_vecPlacements) {
      // Edit texts are made on the stage, not taken from the library.
      if (!placement->m_bHasCharacter || placement->m_bIsEditText) continue;
      check(placement->m_strCharacterName, "places character " + std::to_string(placement->m_nCharacterID));
    }
    for (const auto& sound : frame->m_vecSounds) check(sound->m_strName, "plays it");
  }
}

namespace {

// A readable name of a sound format for the missing-item log: 4, 5 and 6 read as Nellymoser, 11 as
// Speex, any other code as "format" and its number.
std::string SoundCodingName(uint8_t format) {
  switch (format) {
    case 4:
    case 5:
    case 6: return "Nellymoser";
    case 11: return "Speex";
    default: return "format " + std::to_string(format);
  }
}

// True when any non-removal event places character `id`; WriteSpriteTimeline uses it to pick the
// waiting buttons and sprites a sprite's timeline places.
bool Places(const CTimelineModel& timeline, uint16_t id) {
  return std::any_of(timeline.Events().begin(), timeline.Events().end(), [id](const DepthEvent& event) {
    return event.m_nKind != DepthEventKind::Remove && event.m_Facts.Has(DisplayEntry::kHasCharacter) &&
           event.m_Facts.m_nCharacterID == id;
  });
}

// The pictures that the main timeline or a sprite places by themselves.
std::set<uint16_t> PlacedPictures(const CInputScript& doc) {
  std::set<uint16_t> pictures;
  const auto take = [&doc, &pictures](const CTimelineModel* timeline) {
    if (!timeline) return;
    for (const DepthEvent& event : timeline->Events()) {
      if (event.m_nKind == DepthEventKind::Remove || !event.m_Facts.Has(DisplayEntry::kHasCharacter)) continue;
      // Only characters that a placing event names and that are of kind 1 are kept, so a picture
      // no event places gets no item of its own in TakeTag.
      if (GetCharacterKind(doc, event.m_Facts.m_nCharacterID) == 1) pictures.insert(event.m_Facts.m_nCharacterID);
    }
  };
  take(GetTimeline(doc, 0));
  // Id 0 is skipped, as the main timeline was taken above; each sprite is found through the
  // dictionary, however deeply its tag is nested.
  for (uint32_t id = 1; id < doc.m_vecDictionary.size(); ++id) {
    const TagRecord* record = doc.m_vecDictionary[id];
    if (record && record->Code() == TagDefineSprite) take(GetSpriteTimeline(doc, *record));
  }
  return pictures;
}

// Library item kinds of the naming statements.
enum LibraryKind : int { kImageItem = 1, kShapeItem = 2, kMorphItem = 3, kSoundItem = 4, kVideoItem = 5, kTextItem = 7 };

// One timeline being walked: its table, the next tag and whether its stream sound was taken.
struct WalkLevel {
  const TagTable* m_pTags = nullptr;
  // On the main level, Run reads m_nNext - 1 as the position of the sprite tag whose contents just
  // ended.
  size_t m_nNext = 0;
  const DefineSpriteTag* m_pSprite = nullptr;  // null for the main timeline
  // Only the first sound stream block of a timeline exports its stream sound; later blocks of the
  // same timeline are skipped.
  bool m_bStreamDone = false;
};

// Holds the state one export shares across tags: item boxes, the pending buttons and sprites,
// sprite init actions and the pictures placed by themselves.
class CLibraryWalk {
 public:
  CLibraryWalk(CDocumentHandle& handle, const LibraryPaths& paths, uint8_t level, FlaReport& report)
      : m_handle(handle), m_doc(*handle.Document()), m_paths(paths), m_nLevel(level), m_report(report),
        m_boxes(*handle.Document()), m_mapInitActions(SpriteInitActions(*handle.Document())),
        m_setPlacedPictures(PlacedPictures(*handle.Document())) {
    // The boxes count a character as held when its library item is made or it is an edit text,
    // which the stage draws itself.
    m_boxes.SetHeld([this](uint16_t id) {
      std::string item;
      CharacterItemName(m_doc, id, item);
      return m_report.Made(item) || EditTextDetails(m_doc, id) != nullptr;
    });
  }

  CItemBoxes& Boxes() { return m_boxes; }

  // Tags are taken in file order, so an item defined before a button or sprite is usually made
  // before they need it; what waits is written once its items exist.
  void Run(const TagTable& tags, std::vector<const ExportAssetsTag*>& exportAssets) {
    // An explicit stack replaces recursion: a sprite pushes its own tag table, and its level pops
    // when that table runs out.
    std::vector<WalkLevel> stack{WalkLevel{&tags, 0, nullptr, false}};
    while (!stack.empty()) {
      WalkLevel& top = stack.back();
      // A sprite's timeline is written only after all its nested tags, so items defined inside it
      // are made first.
      if (top.m_nNext >= top.m_pTags->size()) {
        const DefineSpriteTag* sprite = top.m_pSprite;
        stack.pop_back();
        // The progress step of a sprite directly on the main timeline happens here, at its tag's
        // position, because its tag was skipped when pushed; a waiting or duplicate sprite gets no
        // step.
        if (sprite && TakeSprite(*sprite) && stack.size() == 1) AfterTag(stack.back().m_nNext - 1);
        continue;
      }
      const size_t position = top.m_nNext++;
      const TagRecord* tag = (*top.m_pTags)[position].get();
      if (!tag) continue;
      const bool main = stack.size() == 1;
      // A tag counts as a sprite only when both its type and its code agree; otherwise it falls
      // through to the other cases.
      if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag); sprite && tag->Code() == TagDefineSprite) {
        stack.push_back(WalkLevel{&sprite->m_vecTags, 0, sprite, false});  // its timeline follows its contents
        continue;
      }
      if (tag->Code() == TagSoundStreamBlock) {
        if (!top.m_bStreamDone) {
          top.m_bStreamDone = true;
          // The stream sound is named by its timeline: the sprite's id, or 0 for the main
          // timeline.
          StreamSound(top.m_pSprite ? top.m_pSprite->m_nCharacterID : 0);
        }
      } else if (tag->Code() == TagExportAssets) {
        const auto* assets = dynamic_cast<const ExportAssetsTag*>(tag);
        // Export-assets tags inside sprites are ignored; only main-level ones reach the driver's
        // list.
        if (main && assets) KeepExportAssets(*assets, exportAssets);
      } else if (tag->Code() == TagDoABC || tag->Code() == TagDoABCOld) {
        if (const auto* abc = RecordAs<DoAbcTag>(tag)) ClassFiles(*abc);
      } else {
        TakeTag(*tag);
      }
      // Progress counts positions in the main table only; inside sprites the buffers are still
      // flushed once long.
      if (main) {
        AfterTag(position);
      } else {
        FlushLong();
      }
    }
    // Everything still waiting is written now, with whatever items exist, since the predicate
    // forces every entry.
    WritePendingButtons([](const TagRecord&) { return true; });
    // What is left goes to the files; the driver frees the buffers.
    AppendBuffer(m_handle.m_ImportScript, m_paths.m_strImportPath);
    AppendBuffer(m_handle.m_PartScript, m_paths.m_strPartPath);
  }

 private:
  // The AS3 classes of an ABC block, under the asset folder.
  void ClassFiles(const DoAbcTag& abc) {
    // Negative indexes are skipped; each other one exports one class file into the asset folder.
    for (const int index : As3ScriptItemsOf(m_doc, abc)) {
      if (index >= 0) {
        ExportAs3ClassFile(&m_handle, static_cast<uint32_t>(index), m_paths.m_strAssetFolder.c_str(), &m_report.m_Run);
      }
    }
  }

  void TakeTag(const TagRecord& tag) {
    const uint16_t id = tag.m_nCharacterID;
    switch (tag.Code()) {
      case TagDefineShape:
      case TagDefineShape2:
      case TagDefineShape3:
      case TagDefineShape4: {
        m_doc.m_nShapeExport = 0;
        const std::string file = "shape" + std::to_string(id) + ".swf";
        // A shape other than DefineShape4 with a bitmap id exports through ExportShapeForLibrary,
        // any other through ExportShapeAssetForLibrary; the choice is made before the lambda runs.
        const bool bitmapFilled = tag.Code() != TagDefineShape4 && GetShapeBitmapId(m_doc, id) != 0;
        LibraryAsset(id, "shape", file, kShapeItem, [this, id, bitmapFilled] {
          return bitmapFilled ? ExportShapeForLibrary(m_doc, id) : ExportShapeAssetForLibrary(m_doc, id);
        });
        break;
      }
      case TagDefineMorphShape:
      case TagDefineMorphShape2:
        LibraryAsset(id, "morph", "morph" + std::to_string(id) + ".swf", kMorphItem,
                     [this, id] { return ExportMorphForLibrary(m_doc, id); });
        break;
      case TagDefineSound: {
        const auto* sound = dynamic_cast<const DefineSoundTag*>(&tag);
        if (!sound) break;
        // A format without a library extension yields no file, so the sound is reported under its
        // item name, or "sound" and its id when it has none.
        const std::string file = LibrarySoundFileName(id, sound->m_nFormat);
        if (file.empty()) {
          std::string item;
          CharacterItemName(m_doc, id, item);
          m_report.Missing(item.empty() ? "sound" + std::to_string(id) : item,
                           "a " + SoundCodingName(sound->m_nFormat) + " sound, which the tool does not import");
          break;
        }
        LibraryAsset(id, "sound", file, kSoundItem, [this, sound] { return ExportLibrarySound(m_doc, *sound); });
        break;
      }
      case TagDefineBits:
      case TagDefineBitsJPEG2:
      case TagDefineBitsJPEG3:
      case TagDefineBitsLossless:
      case TagDefineBitsLossless2: {
        // A picture a timeline places by itself (not through a shape's fill) is an item of its own.
        if (m_setPlacedPictures.count(id) == 0) break;
        const std::string file = "image" + std::to_string(id) + ".swf";
        // The full path is captured for ExportImageSwf, which takes it as an argument besides the
        // output path WriteAsset sets.
        const std::string path = m_paths.m_strAssetFolder + "/image/" + file;
        LibraryAsset(id, "image", file, kImageItem, [this, id, path] { return ExportImageSwf(m_doc, id, path); });
        break;
      }
      case TagDefineVideoStream:
        if (FlvVideoFrameCount(m_doc, id) == 0) {
          // A stream of no frames (a video object that plays what a script loads) would be an FLV no player
          // opens: it is an empty video item of the library instead.
          std::string item;
          CharacterItemName(m_doc, id, item);
          // Without a name, or with an item already made, the empty video is not written at all.
          if (item.empty() || m_report.Made(item)) break;
          // Only a successful write records the item; a failed write of the part script is
          // reported from the buffer's own flag.
          if (m_handle.m_PartScript.AddEmptySymbol("video", item.c_str()) == 1) m_report.MadeItem(item);
          if (m_handle.m_PartScript.WriteFailed()) m_report.WriteFailed(m_paths.m_strPartPath);
          // The new item may be the last one a waiting button or sprite needed, so the pending
          // list is retried without forcing.
          WritePendingButtons([](const TagRecord&) { return false; });
          break;
        }
        LibraryAsset(id, "video", "video" + std::to_string(id) + ".flv", kVideoItem,
                     [this, id] { return ExportVideoFlv(m_doc, id); });
        break;
      case TagDefineText:
      case TagDefineText2:
        m_doc.m_nTextExport = 0;
        LibraryAsset(id, "text", "text" + std::to_string(id) + ".swf", kTextItem,
                     [this, id] { return ExportCharacter(m_doc, id); });
        break;
      case TagDefineButton:
      case TagDefineButton2:
        TakeButton(tag);
        break;
      default:
        break;
    }
  }

  // Exports one asset into its subfolder; only a file that was written gets its import and naming statements.
  template <class Export>
  void LibraryAsset(uint16_t id, const char* folder, const std::string& file, int kind, Export exportAsset) {
    std::string item;
    // The name may be empty; WriteAsset then reports by file name and skips the duplicate check.
    CharacterItemName(m_doc, id, item);
    WriteAsset(folder, file, item, kind, exportAsset);
  }

  template <class Export>
  void WriteAsset(const char* folder, const std::string& file, const std::string& item, int kind,
                  Export exportAsset) {
    // Only a named item can be a duplicate; unnamed characters are always exported.
    if (!item.empty() && m_report.Made(item)) {
      m_report.Log("left out a second definition of " + item);
      return;
    }
    const std::string path = m_paths.m_strAssetFolder + "/" + folder + "/" + file;
    ExportStatus status = ExportStatus::NoPath;
    // When SetOutputPath gives 0 the status stays NoPath and the export lambda never runs.
    if (m_doc.SetOutputPath(path.c_str()) != 0) status = exportAsset();
    // Both a failed write and no path count as files not written for the run; any other failing
    // status only reaches the missing-item log.
    if (status == ExportStatus::WriteFailed || status == ExportStatus::NoPath) m_report.m_Run.NotWritten(path);
    if (!Wrote(status)) {
      m_report.Missing(item.empty() ? file : item, std::string(folder) + "/" + file + " " + ExportStatusText(status));
      return;
    }
    // The import takes the folder-relative path, e.g. "shape/shape3.swf", while naming finds the
    // item by its bare file name.
    const std::string relative = std::string(folder) + "/" + file;
    m_handle.m_ImportScript.ImportFile(relative.c_str(), static_cast<int>(relative.size()));
    m_handle.m_PartScript.SetLibraryItemType(file.c_str(), item.c_str(), kind);
    m_report.MadeItem(item);
    // A new item may complete a waiting button or sprite, so the pending list is retried.
    WritePendingButtons([](const TagRecord&) { return false; });
  }

  void StreamSound(uint16_t timelineId) {
    // Only an empty extension, "mp3" or "wav" is exported; an empty one gets the .mp3 name, so the
    // main timeline's stream becomes sound/soundstream0.mp3.
    const std::string extension = StreamSoundExtension(m_doc, timelineId);
    const std::string item = "soundstream" + std::to_string(timelineId);
    if (!extension.empty() && extension != "mp3" && extension != "wav") {
      m_report.Missing(item, "a stream sound of " + extension + " data, which the tool does not import");
      return;
    }
    WriteAsset("sound", item + "." + (extension.empty() ? "mp3" : extension), item, kSoundItem,
               [this, timelineId] { return ExportSoundNative(m_doc, timelineId); });
  }

  // A sprite that places items the walk has not made yet waits for them like a button. False when it waits.
  bool TakeSprite(const DefineSpriteTag& sprite) {
    // A waiting sprite returns false, so Run gives it no progress step; WritePendingButtons writes
    // it later.
    if (WaitsForItems(sprite)) {
      m_vecPendingButtons.push_back(&sprite);
      return false;
    }
    return WriteSpriteTimeline(sprite);
  }

  // A button that shows items the walk has not made yet waits for them, or for a timeline that places it; what
  // still waits at the end is written with what there is.
  void TakeButton(const TagRecord& tag) {
    // A waiting button is queued, while a button written now may complete others, so the pending
    // list is retried after it.
    if (WaitsForItems(tag)) {
      m_vecPendingButtons.push_back(&tag);
      return;
    }
    ButtonSymbol(tag);
    WritePendingButtons([](const TagRecord&) { return false; });
  }

  // Whether a button or sprite shows a character defined in the movie that the walk has not made an item of.
  bool WaitsForItems(const TagRecord& tag) const {
    // A character is unmade when it is not the tag itself, has an item name, that item is not
    // made, and it is no edit text; a self-reference never blocks.
    const auto unmade = [this, &tag](uint16_t id) {
      std::string item;
      return id != tag.m_nCharacterID && CharacterItemName(m_doc, id, item) > 0 && !m_report.Made(item) &&
             !EditTextDetails(m_doc, id);
    };
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(&tag)) {
      const CTimelineModel* model = GetSpriteTimeline(m_doc, *sprite);
      // A sprite without a timeline model never waits.
      if (!model) return false;
      for (const DepthEvent& event : model->Events()) {
        if (event.m_nKind != DepthEventKind::Remove && event.m_Facts.Has(DisplayEntry::kHasCharacter) &&
            unmade(event.m_Facts.m_nCharacterID)) {
          return true;
        }
      }
      return false;
    }
    std::vector<ButtonRecordFacts> records;
    bool hasActions = false;
    // A button whose facts cannot be read never waits and is written at once.
    if (!ReadButtonFacts(m_doc, tag, records, hasActions)) return false;
    return std::any_of(records.begin(), records.end(),
                       [&unmade](const ButtonRecordFacts& record) { return unmade(record.m_nCharacterID); });
  }

  // Writes the waiting buttons and sprites whose items are all made, and those `now` names.
  template <class Now>
  void WritePendingButtons(Now now) {
    // ButtonSymbol, WriteSpriteTimeline and WriteAsset call back into here; the guard keeps a
    // nested call from changing the list while it is being walked.
    if (m_bWritingPending) return;
    m_bWritingPending = true;
    // Each write restarts the scan, since erasing invalidates the iterator and a written entry can
    // unblock one earlier in the list.
    for (bool wrote = true; wrote;) {
      wrote = false;
      for (auto it = m_vecPendingButtons.begin(); it != m_vecPendingButtons.end(); ++it) {
        const TagRecord* tag = *it;
        // An entry is written when the predicate forces it or none of its items is still missing.
        if (!now(*tag) && WaitsForItems(*tag)) continue;
        // Erased before writing, so the entry cannot be taken a second time.
        m_vecPendingButtons.erase(it);
        if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag)) {
          WriteSpriteTimeline(*sprite);
        } else {
          ButtonSymbol(*tag);
        }
        wrote = true;
        break;
      }
    }
    m_bWritingPending = false;
  }

  // The statements that make an edit text of a button record in each state it shows in, through the timeline
  // writer's text element.
  void TextStatements(ButtonRecordCopy& copy) {
    // A character without edit-text details gets no text statements.
    std::unique_ptr<EditTextInfo> info = EditTextDetails(m_doc, copy.m_nCharacterID);
    if (!info) return;
    PlacementCopy placement;
    placement.m_bHasCharacter = placement.m_bHasMatrix = placement.m_bIsEditText = 1;
    placement.m_nDepth = copy.m_nDepth;
    placement.m_nCharacterID = copy.m_nCharacterID;
    placement.m_Matrix = copy.m_Matrix;
    placement.m_Bounds = copy.m_Bounds;
    placement.m_Box = copy.m_Box;
    placement.m_strCharacterName = copy.m_strItemName;
    placement.m_pEditText = std::move(info);
    // The Up, Over, Down and Hit flags map to frames 0 to 3 and to the same index of
    // m_strTextScript.
    const uint8_t states[] = {copy.m_bUp, copy.m_bOver, copy.m_bDown, copy.m_bHitTest};
    for (int f = 0; f < 4; ++f) {
      if (!states[f]) continue;
      // A fresh writer per state, so no state's script carries into the next one; progress
      // reporting is off.
      CTimeline writer;
      writer.SetProgressSink(nullptr);
      // A failed text stops the remaining states; texts of earlier states are kept.
      if (writer.CreateText("", f, &placement) == 0) return;
      std::string& text = copy.m_strTextScript[f];
      for (const char c : writer.Script()) {
        if (c != '\r') text += c;  // the library's statements end with LF
      }
    }
  }

  // Copies each button record with its item name, bounds, box, actions and text statements, keeps
  // only what the library holds, then writes the symbol to the part script.
  void ButtonSymbol(const TagRecord& tag) {
    std::vector<std::unique_ptr<ButtonRecordCopy>> copies;
    const auto copyRecord = [this, &copies](const ButtonRecord& record) {
      auto copy = std::make_unique<ButtonRecordCopy>();
      copy->m_bHitTest = record.m_bStateHitTest;
      copy->m_bDown = record.m_bStateDown;
      copy->m_bOver = record.m_bStateOver;
      copy->m_bUp = record.m_bStateUp;
      copy->m_nCharacterID = record.m_nCharacterID;
      copy->m_nDepth = record.m_nDepth;
      copy->m_Matrix = record.m_Matrix;
      copy->m_ColorTransform = record.m_ColorTransform;
      CharacterItemName(m_doc, record.m_nCharacterID, copy->m_strItemName);
      CharacterPixelBounds(m_doc, record.m_nCharacterID, copy->m_Bounds);
      // The box of the shown character, measured with the items the walk has made so far.
      copy->m_Box = m_boxes.Of(record.m_nCharacterID);
      // For a character of kind 8 the record's script text is copied as its actions.
      if (GetCharacterKind(m_doc, record.m_nCharacterID) == 8) {
        copy->m_strActions = RecordScriptText(m_doc, record.m_nCharacterID, nullptr);
      }
      TextStatements(*copy);
      copies.push_back(std::move(copy));
      // The raw pointer stays valid while `copies` holds the copy, which lasts until the end of
      // ButtonSymbol.
      return copies.back().get();
    };
    if (const auto* button = dynamic_cast<const DefineButtonTag*>(&tag)) {
      for (const ButtonRecord& record : button->m_vecRecords) copyRecord(record);  // its sounds are not written
    } else if (const auto* button2 = dynamic_cast<const DefineButton2Tag*>(&tag)) {
      for (const ButtonRecord& record : button2->m_vecRecords) {
        ButtonRecordCopy* copy = copyRecord(record);
        // Records of a DefineButton2 are always written with their colour transform.
        copy->m_bHasColorTransform = 1;
        copy->m_bHasBlendMode = record.m_bHasBlendMode;
        copy->m_bHasFilterList = record.m_bHasFilterList;
        if (record.m_bHasBlendMode) copy->m_nBlendMode = record.m_nBlendMode;
        if (record.m_bHasFilterList) {
          copy->m_pFilters = &record.m_vecFilters;
          // The count is capped at 255 to fit its byte, so 300 filters are written as 255.
          copy->m_nFilterCount = static_cast<uint8_t>(std::min<size_t>(record.m_vecFilters.size(), 255));
        }
      }
      // The sound entry becomes an extra copy without a character, written as the button's sound
      // layer.
      if (button2->m_pSound) {
        copies.push_back(std::make_unique<ButtonRecordCopy>());
        copies.back()->m_pButtonSounds = button2->m_pSound;
      }
    } else {
      return;  // kept as its bytes
    }
    std::string name;
    CharacterItemName(m_doc, tag.m_nCharacterID, name);
    // A button whose name is already made is logged and not written again.
    if (!name.empty() && m_report.Made(name)) {
      m_report.Log("left out a second definition of " + name);
      return;
    }
    // Only what the library holds goes into the symbol: a record of an item never made, and a sound never made,
    // are left out.
    std::vector<ButtonRecordCopy*> list;
    // A local copy, so the sounds zeroed below leave the document's tag unchanged; it lasts past
    // the AddButtonSymbol call.
    DefineButtonSoundTag heldSounds;
    for (const auto& copy : copies) {
      if (copy->m_pButtonSounds) {
        heldSounds = *copy->m_pButtonSounds;
        bool any = false;
        for (ButtonSound& sound : heldSounds.m_aSounds) {
          // A zero id is an empty slot and is neither counted nor reported.
          if (sound.m_nSoundID == 0) continue;
          const std::string soundName = "sound" + std::to_string(sound.m_nSoundID);
          // A sound counts as held when the report has "sound" and its id; any other slot is
          // reported and zeroed so it is not played.
          if (m_report.Made(soundName)) {
            any = true;
            continue;
          }
          m_report.Missing(soundName, name + " plays it");
          sound.m_nSoundID = 0;
        }
        copy->m_pButtonSounds = &heldSounds;
        // The sound entry goes into the symbol only when at least one of its sounds is held.
        if (any) list.push_back(copy.get());
        continue;
      }
      // A record whose character has no item name is looked up and reported as "shape" and its id.
      const std::string item =
          copy->m_strItemName.empty() ? "shape" + std::to_string(copy->m_nCharacterID) : copy->m_strItemName;
      // A record with text statements for any state is kept, since its text is drawn by the
      // statements rather than taken from the library.
      if (m_report.Made(item) || !copy->m_strTextScript[0].empty() || !copy->m_strTextScript[1].empty() ||
          !copy->m_strTextScript[2].empty() || !copy->m_strTextScript[3].empty()) {
        list.push_back(copy.get());
      } else {
        m_report.Missing(item, name + " shows it");
      }
    }
    m_boxes.Of(tag.m_nCharacterID);  // measured with what the symbol holds as it is written
    CJsflScript& part = m_handle.m_PartScript;
    // An empty list gives an empty button when the button has a name; AddButtonSymbol gives 0 for
    // a null name, so an unnamed button is never made.
    const bool made = list.empty()
                          ? !name.empty() && part.AddEmptySymbol("button", name.c_str()) == 1  // shows nothing
                          : part.AddButtonSymbol(list, static_cast<int>(list.size()),
                                                 name.empty() ? nullptr : name.c_str()) == 1;
    if (made) {
      m_report.MadeItem(name);
    } else {
      // An unnamed button is reported as "button" and its character id.
      m_report.Missing(name.empty() ? "button" + std::to_string(tag.m_nCharacterID) : name, "a button without a name");
    }
    // The buffer's flag stays set once a flush failed, so each later button of the same script
    // file reports the path again.
    if (part.WriteFailed()) m_report.WriteFailed(m_paths.m_strPartPath);
    // Every copy is freed, including those left out of the symbol.
    for (const auto& copy : copies) FreeButtonPlacementCopy(*copy);
  }

  // Keeps one tag per first exported character: a second tag whose first asset is also id 5 is
  // dropped.
  void KeepExportAssets(const ExportAssetsTag& assets, std::vector<const ExportAssetsTag*>& list) {
    if (assets.m_vecAssets.empty()) return;
    const uint16_t first = assets.m_vecAssets.front().m_nCharacterID;
    for (const ExportAssetsTag* kept : list) {
      if (!kept->m_vecAssets.empty() && kept->m_vecAssets.front().m_nCharacterID == first) return;
    }
    list.push_back(&assets);
  }

  // The sprite's timeline after what the part buffer holds. False when the sprite has no frames or its item was
  // made by an earlier definition (nothing is written, the sprite is logged, and the walk goes on at once).
  bool WriteSpriteTimeline(const DefineSpriteTag& sprite) {
    // Sprite items are named "sprite" and their id, and the duplicate check below uses that name.
    const std::string item = "sprite" + std::to_string(sprite.m_nCharacterID);
    const CTimelineModel* model = GetSpriteTimeline(m_doc, sprite);
    // What waits and this timeline places is made first, with what there is.
    if (model) WritePendingButtons([model](const TagRecord& waiting) { return Places(*model, waiting.m_nCharacterID); });
    CollectedTimeline collected;
    // Without a model the collection stays empty and is then extended to the header's count, with
    // at least one frame.
    if (model) collected = CollectTimelineFrames(m_doc, *model, &m_boxes, sprite.m_nStoredFrameCount);
    // A sprite without frames is an empty symbol; one whose header counts more frames than its tags show holds
    // what its last frame shows until then.
    ExtendToFrameCount(collected, sprite.m_nStoredFrameCount);
    if (auto init = m_mapInitActions.find(sprite.m_nCharacterID); init != m_mapInitActions.end()) {
      TakeInitActions(collected, init->second);
    }
    // A duplicate returns false, so Run gives it no progress step.
    if (m_report.Made(item)) {
      m_report.Log("left out a second definition of " + item);
      return false;
    }
    // The timeline writer writes to the part file itself, so the buffered statements must reach
    // the file first and the buffer starts over empty.
    AppendBuffer(m_handle.m_PartScript, m_paths.m_strPartPath);
    m_handle.m_PartScript.Create(kJsflScriptCapacity, nullptr);
    // Sprite id 0 is reported and still counts as taken, so the walk's progress goes on.
    if (sprite.m_nCharacterID == 0) {
      m_report.Missing(item, "a sprite with id 0");  // its script would rebuild the stage
      return true;
    }
    m_boxes.Of(sprite.m_nCharacterID);  // measured with what the timeline holds as it is written
    LogUnmadeItems(collected, item, m_report);
    // One timeline writer is created lazily and reused; every field it reads is reset for each
    // sprite below.
    if (!m_handle.m_pTimeline) CreateTimeline(m_handle.m_pTimeline);
    CTimeline& timeline = *m_handle.m_pTimeline.Get();
    timeline.ResetAnalysisDeep(m_nLevel);
    timeline.ResetFileName(m_paths.m_strPartPath.c_str());
    timeline.ResetFrames(collected.m_vecFrames);
    timeline.ResetRemoveObject(collected.m_vecRemovals);
    timeline.ResetType(sprite.m_nCharacterID);
    timeline.SetLibraryItems([this](const std::string& name) { return m_report.Made(name); });
    const int code = timeline.FlushToFile(false);
    for (const std::string& note : timeline.Notes()) m_report.Log(item + ": " + note);
    // A written timeline records the item and may complete waiting buttons and sprites.
    if (code == kTimelineDone) {
      m_report.MadeItem(item);
      WritePendingButtons([](const TagRecord&) { return false; });
    } else if (code == kTimelineWriteFailed) {
      m_report.WriteFailed(m_paths.m_strPartPath);
    } else if (code != kTimelineDone) {
      m_report.Missing(item, "timeline refused: " + timeline.FailureText());
    }
    return true;
  }

  // The percent is the position over the tag count, capped at 99: position 250 of 1000 tags gives
  // 25; a count of 0 is treated as 1.
  void AfterTag(size_t position) {
    const int tagCount = std::max(m_handle.m_nTagCount.load(), 1);
    const uint32_t percent = static_cast<uint32_t>(std::min<size_t>(position * 100 / tagCount, 99));
    EngineStatus& status = m_handle.Status();
    // A notification is posted only when the percent changes.
    if (percent != status.nExportPercent.load()) {
      PostNotify(NotifyExportProgress, percent);
      status.nExportPercent = static_cast<uint8_t>(percent);
    }
    FlushLong();
  }

  // Each buffer of at least 17408 bytes is appended to its file and begun anew with 20480 bytes of
  // capacity.
  void FlushLong() {
    for (auto [buffer, path] : {std::pair{&m_handle.m_ImportScript, &m_paths.m_strImportPath},
                                std::pair{&m_handle.m_PartScript, &m_paths.m_strPartPath}}) {
      if (buffer->GetLength() < kJsflLibraryFlushLength) continue;
      AppendBuffer(*buffer, *path);
      buffer->Create(kJsflScriptCapacity, nullptr);
    }
  }

  // An empty buffer is skipped; the text stays in the buffer after the append, so callers begin a
  // new text themselves.
  void AppendBuffer(const CJsflScript& buffer, const std::string& path) {
    if (buffer.GetLength() == 0) return;
    if (buffer.AppendToFile(path.c_str()) != 1) m_report.WriteFailed(path);
  }

  CDocumentHandle& m_handle;
  CInputScript& m_doc;
  const LibraryPaths& m_paths;
  uint8_t m_nLevel;
  FlaReport& m_report;
  CItemBoxes m_boxes;
  // Entries are erased as they are written and forced out at the end of Run.
  std::vector<const TagRecord*> m_vecPendingButtons;  // buttons and sprites, in tag order
  // True while WritePendingButtons walks the list.
  bool m_bWritingPending = false;
  // Each sprite's init action texts are added to its collected timeline before it is written.
  std::map<uint16_t, std::vector<std::string>> m_mapInitActions;  // sprite -> its init actions' texts
  // Only pictures in this set are exported as image items.
  std::set<uint16_t> m_setPlacedPictures;  // pictures a timeline places by themselves
};

}  // namespace

// Gives false only when the handle has no document; otherwise runs the walk, fills `main` with the
// main timeline and gives true, whatever items failed.
bool ExportLibraryItems(CDocumentHandle& handle, const TagTable& tags, const LibraryPaths& paths,
                        CollectedTimeline& main, std::vector<const ExportAssetsTag*>& exportAssets, uint8_t level,
                        FlaReport& report) {
  if (!handle.Document()) return false;
  CLibraryWalk walk(handle, paths, level, report);
  walk.Run(tags, exportAssets);
  // The main timeline is collected after the walk, with the walk's boxes, so it sees every item
  // the walk made.
  if (const CTimelineModel* model = GetTimeline(*handle.Document(), 0)) {
    main = CollectTimelineFrames(*handle.Document(), *model, &walk.Boxes(),
                                 handle.Document()->m_MovieHeader.m_nFrameCount);
  }
  // Runs even without a model, so `main` always has at least one frame and no more than 16000.
  ExtendToFrameCount(main, handle.Document()->m_MovieHeader.m_nFrameCount);
  return true;
}
