// The library part of the FLA rebuild: every character that becomes a library item written as an asset file
// with its import and naming statements, the button symbols, and the timeline of every sprite, in tag order.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/document/records/tag_record.h"
#include "engine/export/class_files.h"
#include "engine/export/timeline_collect.h"

class CDocumentHandle;
struct ExportAssetsTag;

// What went wrong in a rebuild that does not stop it: a script file that could not be written (the rebuild then
// fails), and the library items the scripts name but could not make (an asset that was not written, a sprite
// timeline that was refused), one line each.
struct FlaReport {
  bool m_bWriteFailed = false;
  CExportRun m_Run;  // the class files the rebuild has written, and every file it could not write
  std::vector<std::string> m_vecLog;
  std::set<std::string> m_setItems;  // the library items the scripts make

  void MadeItem(const std::string& name) { m_setItems.insert(name); }
  bool Made(const std::string& name) const { return m_setItems.count(name) != 0; }

  void Log(std::string line) { m_vecLog.push_back(std::move(line)); }
  // Marks the rebuild failed because `path` could not be written.
  void WriteFailed(const std::string& path);
  // Logs that the item `itemName` is named by the scripts but was not made, and why.
  void Missing(const std::string& itemName, const std::string& reason);
};

// Where the library part writes: the import script, the part script and the folder the assets go under.
struct LibraryPaths {
  std::string m_strImportPath;
  std::string m_strPartPath;
  std::string m_strAssetFolder;
};

// Walks `tags` (the main timeline's table) and every sprite nested in it, in tag order: assets into their
// subfolders with their statements in the handle's import and part buffers (statements only for assets that were
// written), button symbols and sprite timelines into the part buffer and file. The buffers are appended to their
// files whenever they pass the library's flush length, before every sprite timeline and at the end. Fills `main`
// with the frames of the main timeline and `exportAssets` with its ExportAssets records (one per first exported
// id). Posts export progress while it walks the main timeline. Writes no class files (the caller does). True;
// a script file that could not be written is marked in `report`.
bool ExportLibraryItems(CDocumentHandle& handle, const TagTable& tags, const LibraryPaths& paths,
                        CollectedTimeline& main, std::vector<const ExportAssetsTag*>& exportAssets, uint8_t level,
                        FlaReport& report);

// Appends empty frames to a timeline up to the frame count its header gives (at least one, at most the 16 000 the
// authoring tool holds).
void ExtendToFrameCount(CollectedTimeline& timeline, uint32_t frameCount);

// Logs as missing every library item that the frames of a timeline (`where`: "stage", "sprite9") place or play
// and that the scripts have not made so far.
void LogUnmadeItems(const CollectedTimeline& timeline, const std::string& where, FlaReport& report);

// The file name of a DefineSound's asset: "sound%d" and by format wav (PCM 0 and 3, ADPCM 1 written decoded) or
// mp3 (2); empty for the other formats, which the authoring tool does not import and the rebuild leaves out.
std::string LibrarySoundFileName(uint16_t id, uint8_t format);
