/*
 * Writes ActionScript classes as .as files under an export folder, with one folder per package
 * part. Class names are split on '.', and each part becomes a file-name-safe segment of at most
 * 255 bytes. The joined path is checked against PATH_MAX and against leaving the root. A
 * CExportRun, when given, carries state across calls: the paths already written, the AS3 requests
 * seen and the classes left out.
 */
#include "engine/export/class_files.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/actionscript/as1/script_file.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "engine/document/records/abc.h"
#include "engine/export/document_handle.h"
#include "engine/export/main_frames.h"

CExportRun::CExportRun() = default;
CExportRun::~CExportRun() = default;

CMainFrameFiles& CExportRun::MainFrames() {
  // Created on first use, so a run that never asks for main frames never builds one.
  if (!m_pMainFrames) m_pMainFrames = std::make_unique<CMainFrameFiles>();
  return *m_pMainFrames;
}

namespace {

constexpr size_t kMaxFileNameBytes = 255;
// What a shortened part ends with: '~' and the eight hex digits of its hash.
constexpr size_t kHashSuffixBytes = 9;
// The most of a class path a report of a class left out shows.
constexpr size_t kShownNameBytes = 200;

// FNV-1a over the bytes: two long parts that share their first bytes still get names of their own.
uint32_t NameHash(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The first bytes of `text`, at most `most`, not ending inside a UTF-8 sequence.
std::string Head(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  // Backs up past UTF-8 continuation bytes (10xxxxxx) so the cut falls before a lead byte: cutting
  // "é" (C3 A9) at A9 drops both bytes.
  size_t end = most;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool IsUnsafeNameByte(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

// The folder with one trailing separator dropped.
std::string RootOf(const char* folder) {
  std::string root(folder);
  if (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  return root;
}

bool LiesUnder(const std::string& root, const std::string& path) {
  namespace fs = std::filesystem;
  // The check is lexical only: both paths are normalized and related without touching the file
  // system. An empty result, or one starting with ".." or ".", means the path is the root itself
  // or lies outside it.
  const fs::path relative = fs::path(path).lexically_normal().lexically_relative(fs::path(root).lexically_normal());
  if (relative.empty()) return false;
  const std::string first = relative.begin()->string();
  return first != ".." && first != ".";
}

}  // namespace

void SplitString(std::vector<std::string>& parts, const std::string& text, char separator) {
  // Appends to `parts` without clearing it. "a..b" yields "a", "" and "b", and an empty text
  // yields one empty part.
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      return;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string SafeFileNamePart(const std::string& part, const char* extension) {
  std::string name = part.empty() ? std::string("_") : part;
  for (char& c : name) {
    if (IsUnsafeNameByte(static_cast<unsigned char>(c))) c = '_';
  }
  const size_t extensionBytes = std::strlen(extension);
  if (extensionBytes + kHashSuffixBytes >= kMaxFileNameBytes) return {};
  // Only names over 255 bytes with the extension are cut, and the hash is taken after unsafe bytes
  // were replaced. A 300-byte part with ".as" keeps 243 bytes, then 9 for "~" and the hash, making
  // 255.
  if (name.size() + extensionBytes > kMaxFileNameBytes) {
    char suffix[kHashSuffixBytes + 1];
    std::snprintf(suffix, sizeof suffix, "~%08x", NameHash(name));
    name = Head(name, kMaxFileNameBytes - extensionBytes - kHashSuffixBytes) + suffix;
  }
  return name + extension;
}

std::string ClassFilePath(const std::string& root, const std::vector<std::string>& parts, size_t first) {
  if (first >= parts.size()) return {};
  std::string path = root;
  for (size_t i = first; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string name = SafeFileNamePart(parts[i], last ? ".as" : "");
    if (name.empty()) return {};
    path += '/';
    path += name;
  }
  if (path.size() >= PATH_MAX || !LiesUnder(root, path)) return {};
  return path;
}

bool ExportAs2ClassFile(CDocumentHandle* handle, uint32_t spriteId, const char* folder, const char* classPath,
                        size_t length, CExportRun* run) {
  if (!handle || !handle->Document() || !classPath || !folder || std::strlen(folder) <= 2) return false;
  // A length of 0 means classPath is NUL-terminated; otherwise it is read up to `length` bytes or
  // its first NUL.
  const std::string text = length == 0 ? std::string(classPath) : std::string(classPath, strnlen(classPath, length));
  if (text.rfind("__Packages", 0) != 0) return false;
  std::vector<std::string> parts;
  SplitString(parts, text, '.');
  const std::string root = RootOf(folder);
  // Parts start at 1 to skip the leading "__Packages", so "__Packages.a.B" becomes root/a/B.as.
  // "__Packages" alone gives an empty path and no report.
  const std::string path = ClassFilePath(root, parts, 1);
  CInputScript& doc = *handle->Document();
  if (path.empty() || doc.SetOutputPath(path.c_str()) == 0) {
    // Returns true even though nothing was written. The left-out class is reported only with a run
    // and at least one part after "__Packages".
    if (run && parts.size() > 1) run->NotWritten(root + "/" + Head(text, kShownNameBytes), "the path is longer than the system takes");
    return true;
  }
  // A path this run already wrote is opened with "a+", so a later script for the same class is
  // added to that file rather than replacing it.
  const bool append = run && run->Wrote(path);
  const int written = ExportActions(doc, spriteId, kClassScript, append ? "a+" : "w+");
  if (written == kScriptWritten && run) run->MarkWritten(path);
  if (written == kScriptIoError && run) run->NotWritten(path);
  return true;
}

bool ExportAs3ClassFile(CDocumentHandle* handle, uint32_t index, const char* folder, CExportRun* run) {
  if (!handle || !handle->Document() || !folder || std::strlen(folder) < 3) return false;
  CInputScript& doc = *handle->Document();
  const auto& scripts = doc.m_Items.m_vecScripts;
  if (index >= scripts.size()) return false;
  CFlashScript& item = *scripts[index];
  if (item.m_nOwnerType != 13 || !item.m_pAbcModel || !item.m_pActionRecord) return false;
  const auto* trait = static_cast<const AbcTrait*>(item.m_pActionRecord);
  std::vector<std::string> parts;
  SplitString(parts, trait->FullName(), '.');
  if (run && !run->FirstRequest("as3 class " + std::to_string(index))) return true;  // done in this run
  const std::string root = RootOf(folder);
  // Without a run, this first path is used as is. With a run, if the path for "a.B" was already
  // requested, the loop tries a/B~2.as, then B~3, until a path is new or cannot be made.
  std::string path = ClassFilePath(root, parts, 0);
  // A second class of the same qualified name (another block may define one) goes beside the first, numbered.
  for (uint32_t n = 2; run && !path.empty() && !run->FirstRequest(path); ++n) {
    std::vector<std::string> numbered = parts;
    numbered.back() += "~" + std::to_string(n);
    path = ClassFilePath(root, numbered, 0);
  }
  if (path.empty() || doc.SetOutputPath(path.c_str()) == 0) {
    // No path the system takes: the class is reported as left out.
    if (run) run->NotWritten(root + "/" + Head(trait->FullName(), kShownNameBytes), "the path is longer than the system takes");
    return true;
  }
  if (ExportAs3Script(doc, static_cast<uint16_t>(item.m_nOwnerID), 13, trait, item.m_pAbcModel) == -1 && run) {
    run->NotWritten(path);
  }
  return true;
}

std::vector<int> As3ScriptItemsOf(const CInputScript& doc, const DoAbcTag& tag) {
  std::vector<int> indexes;
  if (!tag.m_pAbcModel) return indexes;
  // Slots stay -1 for script items that no CFlashScript matches. Owner ids at or past
  // m_nScriptItems are skipped, and a later item with the same owner id overwrites an earlier one.
  indexes.assign(tag.m_nScriptItems, -1);
  const auto& scripts = doc.m_Items.m_vecScripts;
  for (size_t i = 0; i < scripts.size(); ++i) {
    const CFlashScript& item = *scripts[i];
    if (item.m_nOwnerType == 13 && item.m_pAbcModel == tag.m_pAbcModel && item.m_nOwnerID < indexes.size()) {
      indexes[item.m_nOwnerID] = static_cast<int>(i);
    }
  }
  return indexes;
}
