// A movie parsed and exported as a user exports it: every character in every form the export dispatch offers and
// as its standalone SWF, the sounds and videos in their own files, the first and last frame of every timeline as
// SWF and as SVG, the script and class files of the batch export, and the FLA rebuild's scripts. The files go to
// a scratch folder (fuzz.sh points TMPDIR at a memory file system), emptied after every input. A file larger than
// the movie's data can describe (ExportBound; a script file: the decompiler's text budget) is a finding.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/com/core/batch_export.h"
#include "engine/com/core/fla_thread.h"
#include "engine/actionscript/print/text_budget.h"
#include "engine/com/core/parse_thread.h"
#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/document/timeline.h"
#include "engine/export/dispatch.h"
#include "engine/export/document_handle.h"
#include "engine/export/library_items.h"
#include "engine/export/sound_export.h"
#include "engine/export/swf_export.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/movie_builder.h"

namespace {

enum Kind { kImage = 1, kShape = 2, kSound = 4, kVideo = 5, kText = 7, kSprite = 9 };

struct HandleDeleter {
  void operator()(CDocumentHandle* handle) const { FreeDocumentHandle(handle); }
};

// The output folder of one input, made anew.
std::string OutputFolder() {
  const std::string folder = fuzz_support::ScratchPath("out");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// Every form of a character: the dispatch with each value of the export options until it has no more (at most
// three forms a kind), then the standalone SWF and the forms outside the dispatch.
void ExportEveryForm(CInputScript& doc, uint32_t id, int kind, const std::string& folder) {
  const std::string stem = folder + "/" + std::to_string(id);
  for (uint8_t option = 0; option < 4; ++option) {
    for (const int optionKind : {kImage, kShape, kText}) doc.SetExportType(optionKind, option);
    if (doc.SetOutputPath((stem + "-" + std::to_string(option)).c_str()) == 0) return;
    if (ExportCharacter(doc, id) == ExportStatus::OptionOutside) break;
    if (kind != kImage && kind != kShape && kind != kText) break;
  }
  ExportCharacterSwf(doc, id, stem + ".swf");
  const std::string other = stem + "-other";
  if (doc.SetOutputPath(other.c_str()) == 0) return;
  if (kind == kSound || kind == kSprite) ExportSoundNative(doc, id);
  if (kind == kSprite) ExportSoundSwf(doc, TagSoundStreamBlock, id, other + ".swf");
  if (kind == kVideo) ExportVideoFlv(doc, id);
}

// The first and the last frame of a timeline (0 the main one, else a sprite), as SWF and as SVG.
void ExportEndFrames(CInputScript& doc, uint32_t timelineId, const std::string& folder) {
  const CTimelineModel* timeline = GetTimeline(doc, timelineId);
  if (!timeline || timeline->FrameCount() == 0) return;
  for (const uint32_t frame : {1u, timeline->FrameCount()}) {
    for (const uint8_t svg : {0, 1}) {
      const std::string path = folder + "/frame" + std::to_string(timelineId) + "-" + std::to_string(frame) +
                               (svg ? ".svg" : ".swf");
      doc.SetExportType(11, svg);
      if (doc.SetOutputPath(path.c_str()) != 0) ExportFrame(doc, timelineId, frame);
    }
  }
}

// Aborts on a file of the folder larger than what the input can describe.
void CheckSizes(const std::string& folder, const uint8_t* data, size_t size) {
  const uint64_t bound = testing_support::ExportBound(testing_support::DescribedBytes(testing_support::Bytes(data, data + size)));
  const uint64_t scriptBound = std::min<uint64_t>(CTextBudget::kCeiling, CTextBudget::kFloor + CTextBudget::kPerCodeByte * size);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const uint64_t written = it->file_size(error);
    const uint64_t most = it->path().extension() == ".as" ? scriptBound : bound;
    if (!error && written > most) {
      std::fprintf(stderr, "%s: %llu bytes, more than the %llu the movie can describe\n", it->path().c_str(),
                   static_cast<unsigned long long>(written), static_cast<unsigned long long>(most));
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz_support::WriteMovieFile(data, size)) return 0;
  std::unique_ptr<CDocumentHandle, HandleDeleter> handle(
      CreateDocumentHandle(fuzz_support::ScratchPath("input.swf").c_str(), OpenSwf, std::make_shared<EngineStatus>()));
  if (ParseDocument(handle.get()) <= 0 || !handle->m_bReady) return 0;
  CInputScript& doc = *handle->Document();
  const std::string folder = OutputFolder();

  ExportEndFrames(doc, 0, folder);
  if (doc.SetOutputPath((folder + "/stream0").c_str()) != 0) ExportSoundNative(doc, 0);
  ExportSoundSwf(doc, TagSoundStreamBlock, 0, folder + "/stream0.swf");
  for (uint32_t id = 0; id < doc.m_vecDictionary.size(); ++id) {
    if (!doc.m_vecDictionary[id]) continue;
    const int kind = GetCharacterKind(doc, id);
    ExportEveryForm(doc, id, kind, folder);
    if (kind == kSprite) ExportEndFrames(doc, id, folder);
  }
  for (uint32_t index = 1; index <= doc.m_Items.m_vecOthers.size(); ++index) {
    if (doc.SetOutputPath((folder + "/other" + std::to_string(index) + ".swf").c_str()) != 0) {
      ExportOtherSwf(doc, index);
    }
  }
  // The batch export's script and class files (AS1/2 scripts, AS3 classes), then the FLA rebuild.
  for (const uint8_t group : {10, 13}) {
    auto params = std::make_unique<ExportThreadParams>();
    params->pDocument = handle.get();
    params->strFolder = folder + "/batch";
    params->nGroup = group;
    ExportAllThreadProc(std::move(params));
  }
  auto fla = std::make_unique<FlaThreadParams>();
  fla->pDocument = handle.get();
  fla->strFolder = folder + "/fla";
  fla->pReport = std::make_shared<FlaReport>();
  ExportFlaThreadProc(std::move(fla));
  CheckSizes(folder, data, size);
  return 0;
}
