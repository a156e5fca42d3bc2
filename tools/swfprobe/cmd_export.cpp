// swfprobe export FILE FORM ID OUT and swfprobe frame FILE TIMELINE N OUT: one line a file, "written PATH" or
// "nothing ID REASON"; the exit code is 0 only when every file was written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/document/document.h"
#include "engine/document/engine_failure.h"
#include "engine/document/tag_class.h"
#include "engine/export/dispatch.h"
#include "platform/sys/paths.h"
#include "tools/swfprobe/export_forms.h"
#include "tools/swfprobe/probe.h"

namespace {

// The function-local static is built on its first call, so forms registered during static
// initialization, in any order, find the vector already constructed.
std::vector<ExportForm>& FormTable() {
  static std::vector<ExportForm> forms;
  return forms;
}

// Accepts only decimal text with nothing after it and a value of at most UINT32_MAX. For example,
// "42" gives 42, while "4x" and the empty string are rejected.
bool ParseNumber(const std::string& text, uint32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' || parsed > UINT32_MAX) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// Returns whether the status counts as written. On failure the "nothing" line carries the id and
// the status text.
bool Report(ExportStatus status, uint32_t id, const std::string& path) {
  if (Wrote(status)) {
    std::printf("written %s\n", path.c_str());
    return true;
  }
  std::printf("nothing %u %s\n", id, ExportStatusText(status));
  return false;
}

// Runs one export; memory that runs out in it is reported for that item ("nothing ID out of memory"), and the
// others go on.
template <typename Export>
bool Guarded(uint32_t id, const std::string& path, Export&& exporter) {
  // This default is used only if the guarded call fails before assigning. In that case the failure
  // branch prints instead.
  ExportStatus status = ExportStatus::WriteFailed;
  const EngineFailure failure = GuardEngineWork([&] { status = exporter(); });
  if (failure == EngineFailure::kNone) return Report(status, id, path);
  std::printf("nothing %u %s\n", id, EngineFailureText(failure));
  return false;
}

std::string FormNames() {
  std::string names;
  // Lists the names comma-separated, in registration order.
  for (const ExportForm& form : ExportForms()) names += std::string(names.empty() ? "" : ", ") + form.name;
  return names;
}

}  // namespace

// Always returns true, so the call can initialize a static bool at namespace scope.
bool RegisterExportForm(const ExportForm& form) {
  FormTable().push_back(form);
  return true;
}

const std::vector<ExportForm>& ExportForms() { return FormTable(); }

const char* ResourceKindName(int kind) {
  static const char* const kNames[] = {"", "image", "shape", "morph", "sound", "video",
                                       "font", "text", "button", "sprite"};
  // Only kinds 1 to 9 have names here; every other kind gives the empty string.
  return kind >= 1 && kind <= 9 ? kNames[kind] : "";
}

std::vector<ExportTarget> StreamSoundTargets(CInputScript& doc,
                                             std::string (*extension)(const CInputScript&, uint32_t)) {
  std::vector<ExportTarget> targets;
  for (uint32_t id = 0; id < doc.m_vecDictionary.size(); ++id) {
    // Id 0 (the main timeline) is checked without a kind test. Other ids qualify only as kind 9,
    // which the table above names "sprite". Id 5 with extension "ext" becomes "soundstream5.ext".
    if ((id == 0 || GetCharacterKind(doc, id) == 9) && HasSoundStreamBlocks(doc, id)) {
      targets.push_back({id, "soundstream" + std::to_string(id) + "." + extension(doc, id)});
    }
  }
  return targets;
}

int CmdExport(const ProbeArgs& args) {
  if (args.positional.size() < 4) return 2;
  const std::string& formName = args.positional[1];
  // "bmp" is not in the registered table. It goes through a parsed document handle instead of the
  // loaded movie.
  if (formName == "bmp") return CmdExportBmp(args);
  const ExportForm* form = nullptr;
  for (const ExportForm& f : ExportForms()) {
    // There is no break, so when two forms share a name, the one registered last wins.
    if (formName == f.name) form = &f;
  }
  if (!form) {
    std::fprintf(stderr, "unknown form %s (forms: bmp, %s)\n", formName.c_str(), FormNames().c_str());
    return 2;
  }
  uint32_t id = 0;
  const bool all = args.positional[2] == "all";
  if (!all && !ParseNumber(args.positional[2], id)) {
    std::fprintf(stderr, "ID must be a number or all (%s: %s)\n", form->name, form->idHelp);
    return 2;
  }
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  // The image format argument is set as export type 1 before any export runs, so every export
  // below sees it.
  doc->SetExportType(1, static_cast<uint8_t>(args.imageFormat));
  const std::string& out = args.positional[3];
  // For a single id, the exit code is 0 only when that one file was written.
  if (!all) return Guarded(id, out, [&] { return form->Export(*doc, id, out); }) ? 0 : 1;
  bool every = true;
  // Adds a trailing slash so target file names can be appended: "out" becomes "out/". An empty OUT
  // stays empty, so the paths are just the file names.
  const std::string folder = out.empty() || out.back() == '/' ? out : out + "/";
  const sys::COutputTree tree(folder);
  for (const ExportTarget& target : form->Targets(*doc)) {
    const std::string path = folder + target.fileName;
    // The call comes before `&& every`, so a failed target does not stop the later ones by
    // short-circuit.
    every = Guarded(target.id, path, [&] { return form->Export(*doc, target.id, path); }) && every;
  }
  return every ? 0 : 1;
}

int CmdFrame(const ProbeArgs& args) {
  if (args.positional.size() < 4) return 2;
  uint32_t timeline = 0, frame = 0;
  if (!ParseNumber(args.positional[1], timeline) || !ParseNumber(args.positional[2], frame)) {
    std::fprintf(stderr, "TIMELINE and N must be numbers\n");
    return 2;
  }
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  const std::string& out = args.positional[3];
  doc->SetOutputPath(out.c_str());
  // Export type 11 is set to 1 with --svg and to 0 without it.
  doc->SetExportType(11, args.svg ? 1 : 0);
  // The frame number serves as the id in a "nothing" line.
  return Report(ExportFrame(*doc, timeline, frame), frame, out) ? 0 : 1;
}
