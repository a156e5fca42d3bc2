// The catalogue: while the tag loop reads a movie, it turns the tags into the item records clients read
// (items/items.h), tracks the main timeline's display list and files a frame item per frame.
#pragma once

#include <cstdint>
#include <string>

#include "engine/document/items/display_entry.h"
#include "engine/document/items/items.h"

class CInputScript;
class CFlashImage;
class CAbcModel;
class CDisplayHistory;
class CTimelineModel;
struct TagRecord;
struct TimelineState;

// What the catalogue does after the tag loop has read a record (its frame counter already counts a ShowFrame). A
// timeline's stream-sound head waits in `timeline` for the first SoundStreamBlock after it, which files the item.
void CatalogueTag(CInputScript& doc, TagRecord& record, TimelineState& timeline);

// Character items. `frame` is the 1-based main-timeline frame the definition stands in.
void AddImageItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame);
// What an image item takes from its bitmap record, when filed and when the record is replaced: the format its
// native export writes (1 JPEG for the JPEG records; for the lossless ones 0 BMP, 2 PNG or 3 PCX as the
// document's image option asks) and, for a lossless record, its pixel size; a JPEG's is measured when asked for.
void SetImageItemFacts(const CInputScript& doc, CFlashImage& image, const TagRecord& record);
// A DefineSound, or with code 19 the stream sound whose head stands at `offset` (`id` its timeline).
void AddSoundItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame);
void AddShapeItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame);
void AddMorphItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame);
void AddFontItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                 const TagRecord& record, uint32_t frame);
void AddTextItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                 const TagRecord& record, uint32_t frame);
void AddButtonItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                   const TagRecord& record, uint32_t frame);
// Also stores the bounds it files in the DefineSprite record.
void AddSpriteItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                   TagRecord& record, uint32_t frame);
void AddVideoItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record, uint32_t frame);
// A FrameLabel of the timeline `owner` (0 the main timeline) standing in frame `frame` (1-based).
void AddLabelItem(CInputScript& doc, uint32_t owner, const TagRecord& label, uint32_t frame);
// ExportAssets (id 0) and ImportAssets (its first imported id).
void AddOtherItem(CInputScript& doc, uint32_t id, uint16_t code, uint32_t offset, uint32_t size,
                  const TagRecord& record);

// Files the frame item of main-timeline frame `frameNumber` (1-based), which the main timeline model has ended.
void AddFrameItem(CInputScript& doc, uint32_t frameNumber);
// The frame item of a timeline's frame (0-based), showing its display list with the character kinds as they are
// at the tag being read.
CItemPtr<CFlashFrame> MakeFrameItem(CInputScript& doc, const CTimelineModel& timeline, uint32_t frameIndex);
// What a frame item shows of one display-list entry; kinds as they were at tag number `sequence`.
FramePlacement MakeFramePlacement(const DisplayEntry& entry, const CDisplayHistory& history, uint32_t sequence);
// The text a frame item shows for a colour transform.
std::string ColorTransformText(const CxformRecord& cxform);

// Files a script item, or marks an existing one of the same owner as holding that timeline's actions too.
// `name` is an AS3 class name (code 82). Returns the item made or found.
CFlashScript* AddScriptItem(CInputScript& doc, uint32_t owner, uint16_t code, const void* record,
                            CAbcModel* model, const char* name = nullptr);

// The id when the other list holds an ImportAssets item with that character id, else 0.
uint32_t IsImportedCharacter(const CInputScript& doc, uint32_t id);
