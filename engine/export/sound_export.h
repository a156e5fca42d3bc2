// Sounds and video streams written as files a user can play, at the document's output path: event sounds as WAV
// (ADPCM, decoded) or as their coded data, a timeline's stream sound as MP3 or WAV or its coded data, a video
// stream as an FLV file with the main timeline's stream sound.
#pragma once

#include <cstdint>
#include <string>

#include "engine/export/export_status.h"

class CInputScript;
class CTimelineModel;
struct DefineSoundTag;
struct SoundStreamHeadTag;
struct TagRecord;

// Id 0: the main timeline's stream sound; a DefineSprite: its stream sound; a DefineSound: the event sound.
ExportStatus ExportSoundNative(CInputScript& doc, uint32_t id);
// ADPCM (format 1) as a 16-bit WAV; MP3 (2) without its 2-byte seek prefix; any other format as its data.
ExportStatus ExportEventSound(CInputScript& doc, const DefineSoundTag& sound);
// An event sound as the authoring tool imports it into a library: ADPCM (1) decoded and PCM (0, 3) as their
// samples, each as a WAV file; MP3 (2) without its seek prefix. NotExportable (and no file) for the codings the tool
// does not import.
ExportStatus ExportLibrarySound(CInputScript& doc, const DefineSoundTag& sound);
// The extension of that file for a sound's format: "wav" or "mp3"; empty for the codings left out.
std::string LibrarySoundExtension(uint8_t format);
// The stream sound of a DefineSprite, or of the main timeline for null: MP3 blocks without their 4-byte prefix,
// one after the other; ADPCM blocks decoded and PCM blocks as they are, under one WAV header; other codings as
// their blocks. NothingToWrite (and no file) for a timeline without stream blocks.
ExportStatus ExportStreamSound(CInputScript& doc, const TagRecord* sprite);
// An FLV file of a DefineVideoStream's frames and the stream sound of the timeline that plays it (the main
// timeline when it shows a frame of the stream, else the first sprite that does). NothingToWrite, and no file,
// for a stream no timeline shows.
ExportStatus ExportVideoFlv(CInputScript& doc, uint32_t streamId);
// The video frames that FLV holds: 0 for a stream no timeline shows.
uint32_t FlvVideoFrameCount(const CInputScript& doc, uint32_t streamId);
// The stream head a timeline's blocks are read by: its first SoundStreamHead, else the one the document read last.
const SoundStreamHeadTag* StreamHeadOf(const CInputScript& doc, const CTimelineModel& timeline);

// The extension of an event sound's file: "raw" (formats 0 and the unknown ones), "wav" (1), "mp3" (2),
// "war" (3), "nel" (Nellymoser 4, 5, 6), "speex" (11).
std::string EventSoundExtension(const DefineSoundTag& sound);
// The extension of a timeline's stream-sound file (0 the main timeline, else a sprite id): "mp3", "wav" for ADPCM
// and PCM, "nel", "speex", "raw"; empty when the timeline has no stream blocks.
std::string StreamSoundExtension(const CInputScript& doc, uint32_t timelineId);
