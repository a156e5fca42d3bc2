// Class files: the ActionScript 2 classes of "__Packages" sprites and the ActionScript 3 classes of the ABC
// blocks, each written as <folder>/<package folders>/<Class>.as.
//
// Class paths come from the movie, so every part becomes a safe file name of its own: '/', '\', ':', '*', '?',
// '"', '<', '>', '|' and control characters turn into '_', an empty part into "_". A part longer than a file name
// may be is shortened to its first bytes, '~' and eight hex digits of a hash of the whole part, so that two long
// parts keep names of their own. A path longer than the engine takes is not cut: an AS3 class is then reported as
// left out. The caller holds the handle's DocLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDocumentHandle;
class CInputScript;
class CMainFrameFiles;
struct DoAbcTag;

// What one export run has done. The run writes each file once; a file it writes in parts (the class script of a
// sprite after the sprite's own scripts) is started afresh the first time the run writes it and appended to
// afterwards, so a second run into the same folder gives the same files.
class CExportRun {
 public:
  CExportRun();
  ~CExportRun();
  CExportRun(const CExportRun&) = delete;
  CExportRun& operator=(const CExportRun&) = delete;

  // True the first time the run is asked for `key` (a path, or the name of a unit of work).
  bool FirstRequest(const std::string& key) { return m_Requested.insert(key).second; }
  // The files the run has written.
  void MarkWritten(const std::string& path) { m_Written.insert(path); }
  bool Wrote(const std::string& path) const { return m_Written.count(path) != 0; }
  // The files the run could not write, in the order it met them, each with why when that is known ("" else).
  void NotWritten(const std::string& path, const std::string& reason = {}) {
    m_vecNotWritten.push_back(path);
    m_vecReasons.push_back(reason);
  }
  const std::vector<std::string>& Unwritten() const { return m_vecNotWritten; }
  const std::vector<std::string>& Reasons() const { return m_vecReasons; }
  // What the run's main frame files carry from one to the next.
  CMainFrameFiles& MainFrames();

 private:
  std::set<std::string> m_Requested;
  std::set<std::string> m_Written;
  std::vector<std::string> m_vecNotWritten;
  std::vector<std::string> m_vecReasons;  // as long as m_vecNotWritten
  std::unique_ptr<CMainFrameFiles> m_pMainFrames;
};

// The parts of `text` between the separators, in order; empty parts included ("a..b" gives "a", "", "b").
void SplitString(std::vector<std::string>& parts, const std::string& text, char separator);

// The file name a class-path part becomes (see above), shortened when it is longer than a file name may be; empty
// only for an extension that leaves no room.
std::string SafeFileNamePart(const std::string& part, const char* extension = "");

// The path under `root` of the class path `parts[first..]`: each part a folder, the last the file with ".as".
// Empty when there is no part from `first`, the path is longer than the system takes, or it would not lie under the
// root.
std::string ClassFilePath(const std::string& root, const std::vector<std::string>& parts, size_t first);

// Writes the DoInitAction class script of sprite `spriteId` as the file of the class path `classPath` (its first
// `length` bytes; 0: up to its end) under `folder`, for a path that begins with "__Packages": the parts after the
// first name the folders and the file. The file is appended to when `run` has written it already, else written
// anew (always anew without a run); a class path without a path the system takes is noted in the run as not
// written. True when the text begins with "__Packages" (also when the class had nothing to write or was skipped);
// false for a missing text, a folder of 2 characters or fewer, or a handle without document.
bool ExportAs2ClassFile(CDocumentHandle* handle, uint32_t spriteId, const char* folder, const char* classPath,
                        size_t length, CExportRun* run = nullptr);

// Writes the AS3 class of script item `index` of the document under `folder`, named by its qualified name; within
// one `run` an item the run exported already is skipped, a second class of a qualified name the run has written is
// written beside it as "<Class>~2.as" (then ~3 ...), and a class that has no path the system takes or could not be
// written is noted in the run as not written.
// True when the item is an AS3 class and the folder has at least 3 characters (also when the class was skipped or
// its file could not be written).
bool ExportAs3ClassFile(CDocumentHandle* handle, uint32_t index, const char* folder, CExportRun* run = nullptr);

// For each item j of the DoABC record `tag` (0 to its number of script items - 1), its index in the document's
// script items (-1 for one that is missing); empty for a block without model.
std::vector<int> As3ScriptItemsOf(const CInputScript& doc, const DoAbcTag& tag);
