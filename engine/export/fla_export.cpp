#include "engine/export/fla_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "engine/document/records/control_tags.h"
#include "engine/export/character_facts.h"
#include "engine/export/document_handle.h"
#include "engine/export/jsfl_literal.h"
#include "platform/sys/file_io.h"
#include "platform/sys/paths.h"

namespace {

// Makes the folders of a script's path, or removes the script an earlier rebuild left there. False (the reason
// in `report`) when neither worked.
bool PrepareScriptPath(const std::string& path, FlaReport& report) {
  if (sys::RemoveExportFile(path) || sys::CreateFolders(path)) return true;
  report.WriteFailed(path);
  return false;
}

std::string PartPath(const std::string& folder, int part) {
  return folder + "/jsfl/rebuildpart" + std::to_string(part) + ".jsfl";
}

// Appends the buffer's text to a new part script and frees the buffer.
bool WritePart(CJsflScript& buffer, const std::string& path, FlaReport& report) {
  const bool written = buffer.AppendToFile(path.c_str()) == 1;
  buffer.Free();
  if (!written) report.WriteFailed(path);
  return written;
}

// Part 1: the document settings.
bool WriteSettingsPart(CDocumentHandle& handle, const std::string& path, FlaReport& report) {
  const CInputScript& doc = *handle.Document();
  const RectRecord& stage = doc.m_MovieHeader.m_FrameSize;
  CJsflScript& part = handle.m_PartScript;
  part.BeginScript(kJsflScriptCapacity);
  part.AppendOutputPanel(0);
  // The tool's Stage is at least one pixel each way.
  part.AppendDocumentSize(std::max((stage.m_nXMax - stage.m_nXMin) / 20, 1),
                          std::max((stage.m_nYMax - stage.m_nYMin) / 20, 1));
  part.AppendFrameRate(FlaFrameRate(doc.m_MovieHeader.m_nFrameRate));
  const RgbaRecord background = doc.m_pBackground ? doc.m_pBackground->m_Color : RgbaRecord{};
  part.AppendBackgroundColor(background.m_nRed, background.m_nGreen, background.m_nBlue);
  return WritePart(part, path, report);
}

// The linkage of every exported character that the scripts made a library item of.
bool WriteLinkagePart(CDocumentHandle& handle, const std::vector<const ExportAssetsTag*>& exportAssets,
                      const std::string& folder, const std::string& path, FlaReport& report) {
  CJsflScript& part = handle.m_PartScript;
  part.BeginScript(kJsflScriptCapacity);
  bool written = true;
  for (const ExportAssetsTag* assets : exportAssets) {
    for (const AssetPair& pair : assets->m_vecAssets) {
      std::string item;
      CharacterItemName(*handle.Document(), pair.m_nCharacterID, item);
      // An export name that is a "__Packages" class path gets its class file.
      ExportAs2ClassFile(&handle, pair.m_nCharacterID, folder.c_str(), pair.m_strName.c_str(), 0, &report.m_Run);
      if (part.GetLength() >= kJsflLinkageFlushLength) {
        written = part.AppendToFile(path.c_str()) == 1 && written;
        part.Create(kJsflScriptCapacity, nullptr);
      }
      if (item.empty() || !report.Made(item)) {
        // Looking up an item that does not exist would stop the script.
        report.Log("no linkage for " + (item.empty() ? "character " + std::to_string(pair.m_nCharacterID) : item) +
                   ": no library item");
        continue;
      }
      part.AppendLinkage(item.c_str(), pair.m_strName.c_str());
    }
  }
  if (!written) report.WriteFailed(path);
  return WritePart(part, path, report) && written;
}

// The stage's timeline as the last part. False when its file could not be written; true also for a stage without
// frames, which writes no part (`parts` is not counted on).
bool WriteStagePart(CDocumentHandle& handle, const CollectedTimeline& main, const std::string& path, uint8_t level,
                    FlaReport& report, bool& written) {
  LogUnmadeItems(main, "stage", report);
  CTimelinePtr timeline;
  CreateTimeline(timeline);
  handle.Status().nExportPercent = 0;
  PostNotify(NotifyExportProgress, 0);
  timeline->ResetAnalysisDeep(level);
  timeline->ResetFileName(path.c_str());
  timeline->ResetFrames(main.m_vecFrames);
  timeline->ResetRemoveObject(main.m_vecRemovals);
  timeline->ResetType(0);
  timeline->SetLibraryItems([&report](const std::string& name) { return report.Made(name); });
  const int code = timeline->FlushToFile(true);
  for (const std::string& note : timeline->Notes()) report.Log("stage: " + note);
  written = code == kTimelineDone;
  if (code == kTimelineWriteFailed) {
    report.WriteFailed(path);
    return false;
  }
  // What the tool cannot hold was left out (and logged) by the writer; a timeline it still refused is left out
  // of the rebuild, which goes on without it.
  if (code != kTimelineDone && code != kTimelineNoPathOrFrames) {
    report.Log("stage timeline left out: " + timeline->FailureText());
  }
  return true;
}

bool CopyTemplate(const std::string& from, const std::string& to, FlaReport& report) {
  if (sys::IsFile(to)) return true;  // made by an earlier rebuild into this folder
  if (sys::CopyExportFile(from, to)) return true;
  report.WriteFailed(to);
  return false;
}

}  // namespace

const char* FlaTemplateName(const CInputScript& doc) {
  if (doc.m_FileHeader[3] > 8 && doc.m_pFileAttributes) {
    return doc.m_pFileAttributes->m_bActionScript3 ? "astemp93.dat" : "astemp92.dat";
  }
  return "astemp82.dat";
}

int FlaFrameRate(uint16_t rate88) { return std::max(rate88 >> 8, 1); }

std::string FlaMovieName(const CDocumentHandle& handle) {
  std::string name = handle.m_strFileName;
  if (name.empty() && handle.Document()) name = sys::FileNameOf(handle.Document()->m_strInputPath);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string FlaCommandScript(int parts, const std::string& movieName) {
  std::string text = JsflFolderUriStatement(false) + "\r\n";
  text += "fl.runScript(folderURI+\"jsfl/import.jsfl\");\r\n";
  for (int i = 1; i <= parts; ++i) {
    text += "fl.runScript(folderURI+\"jsfl/rebuildpart" + std::to_string(i) + ".jsfl\");\r\n";
  }
  if (!movieName.empty()) {
    text += "fl.saveDocument(fl.getDocumentDOM(),folderURI+\"" + JsflUriPath(movieName) + "_flash_done.fla\");\r\n";
  }
  return text;
}

bool ExportFla(CDocumentHandle& handle, const std::string& folder, uint8_t level, FlaReport& report) {
  CInputScript* doc = handle.Document();
  handle.m_nPartScriptCount = 0;
  if (!doc || folder.empty()) {
    report.Log(doc ? "no output folder" : "no document");
    return false;
  }
  if (const std::string parent = sys::FolderOf(folder); !parent.empty() && !sys::IsFolder(parent)) {
    report.Log("the folder of " + folder + " does not exist");
    report.WriteFailed(folder);  // nothing of the rebuild can be written there, as for the resource export
    return false;
  }
  const sys::COutputTree tree(folder);
  // A command script of an earlier rebuild would run scripts this one did not finish.
  const std::string command = folder + "/rebuildcommand.jsfl";
  if (std::remove(command.c_str()) != 0 && errno != ENOENT) {
    report.WriteFailed(command);
    return false;
  }
  const std::string importPath = folder + "/jsfl/import.jsfl";
  if (!PrepareScriptPath(importPath, report)) return false;

  const std::string movie = FlaMovieName(handle);
  const std::string templatePath = GetExeFolder() + FlaTemplateName(*doc);
  std::string opening = JsflFolderUriStatement(true) + "\n";
  if (sys::IsFile(templatePath)) {
    if (!CopyTemplate(templatePath, folder + "/" + movie + "_flash.fla", report)) return false;
    opening += "fl.openDocument(folderURI+\"" + JsflUriPath(movie) + "_flash.fla\");\n";
  } else {
    opening += "fl.createDocument(\"timeline\");\n";
  }
  handle.m_ImportScript.Create(kJsflScriptCapacity, opening.c_str());

  handle.m_nPartScriptCount = 1;
  std::string partPath = PartPath(folder, 1);
  if (!PrepareScriptPath(partPath, report) || !WriteSettingsPart(handle, partPath, report)) {
    handle.m_ImportScript.Free();
    return false;
  }

  handle.m_nPartScriptCount = 2;
  partPath = PartPath(folder, 2);
  CollectedTimeline main;
  std::vector<const ExportAssetsTag*> exportAssets;
  bool result = PrepareScriptPath(partPath, report);
  if (result) {
    handle.m_PartScript.SetFilePath(partPath.c_str());
    handle.m_PartScript.BeginLibraryScript(kJsflScriptCapacity);
    const LibraryPaths paths{importPath, partPath, folder};
    result = ExportLibraryItems(handle, doc->m_vecTags, paths, main, exportAssets, level, report) &&
             !report.m_bWriteFailed;
  }
  handle.m_ImportScript.Free();
  handle.m_PartScript.Free();

  if (result && !exportAssets.empty()) {
    partPath = PartPath(folder, ++handle.m_nPartScriptCount);
    result = PrepareScriptPath(partPath, report) && WriteLinkagePart(handle, exportAssets, folder, partPath, report);
  }
  if (result) {
    partPath = PartPath(folder, handle.m_nPartScriptCount + 1);
    bool written = false;
    result = PrepareScriptPath(partPath, report) && WriteStagePart(handle, main, partPath, level, report, written);
    if (written) ++handle.m_nPartScriptCount;
  }
  if (result) {
    handle.Status().nExportPercent = 99;
    PostNotify(NotifyExportProgress, 99);
  }
  return result && !report.m_bWriteFailed;
}
