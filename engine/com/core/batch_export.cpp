#include "engine/com/core/batch_export.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/actionscript/as1/script_file.h"
#include "engine/com/core/config.h"
#include "engine/com/core/notify.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/engine_failure.h"
#include "engine/document/records/abc.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/media.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/export/class_files.h"
#include "engine/export/dispatch.h"
#include "engine/export/document_handle.h"
#include "engine/export/native_image.h"
#include "engine/export/sound_export.h"
#include "engine/export/swf_export.h"
#include "engine/export/timeline_writer.h"
#include "platform/sys/paths.h"

namespace {

enum ResourceKind : int {
  kImage = 1, kShape, kMorph, kSound, kVideo, kFont, kText, kButton, kSprite,
  kScript, kFrame, kOther, kAs3Script, kLabel,
};

uint8_t CurrentFormat(const CConfig* config, int configKind) {
  return config ? config->GetCurExportType(configKind) : 0;
}

// The resource kind an item of this tag code exports as; 0 for a code that takes the kind of its character.
int KindOfCode(uint16_t code) {
  switch (code) {
    case TagShowFrame: return kFrame;
    case TagDoAction:
    case TagDoInitAction: return kScript;
    case TagSoundStreamBlock: return kSound;
    case TagFrameLabel: return kLabel;
    case TagExportAssets: return kOther;
    case TagDoABC: return kAs3Script;
    default: return 0;
  }
}

const TagRecord* Character(const CInputScript& doc, uint32_t id) {
  return id < doc.m_vecDictionary.size() ? doc.m_vecDictionary[id] : nullptr;
}

uint16_t CodeOf(const CInputScript& doc, uint32_t id) {
  const TagRecord* record = Character(doc, id);
  return record ? record->Code() : 0;
}

std::string FileOf(const std::string& root, const char* kindFolder, const std::string& stem, uint32_t number,
                   const std::string& extension) {
  return root + "/" + kindFolder + "/" + stem + std::to_string(number) + "." + extension;
}

// A file of the run that could not be written: the export goes on with the other items and reports them at its end.
void NotWritten(CExportRun* run, const std::string& path, const char* reason = "") {
  if (run) run->NotWritten(path, reason);
}

// What an item that writes nothing means: for most kinds that there is nothing of that kind to write (a sprite
// without stream sound); for an image, that no picture could be had from it.
enum class EmptyItem { Nothing, Lost };

// Stores the path and runs the exporter, unless the run has written that file already. A path that cannot be
// stored, an exporter that could not write its file or ran out of memory, an item whose record could not be read,
// and an empty item that is `Lost` are files not written.
template <typename Export>
void WriteOnce(CInputScript& doc, const std::string& path, CExportRun* run, Export&& exporter,
               EmptyItem empty = EmptyItem::Nothing) {
  if (path.empty() || (run && !run->FirstRequest(path))) return;
  if (doc.SetOutputPath(path.c_str()) == 0) return NotWritten(run, path, "the path cannot be used");
  ExportStatus status = ExportStatus::WriteFailed;
  const EngineFailure failure = GuardEngineWork([&] { status = exporter(); });
  if (failure != EngineFailure::kNone) return NotWritten(run, path, EngineFailureText(failure));
  if (status == ExportStatus::WriteFailed) NotWritten(run, path);
  if (status == ExportStatus::Unreadable) NotWritten(run, path, "its record could not be read");
  if (status == ExportStatus::NothingToWrite && empty == EmptyItem::Lost) {
    NotWritten(run, path, "it holds no picture (no pixels, or data that does not inflate)");
  }
}

// The same for a script writer, which reports by its own codes.
void ScriptWritten(CExportRun* run, const std::string& path, int result) {
  if (result == kScriptWritten && run) run->MarkWritten(path);
  if (result == kScriptIoError) NotWritten(run, path);
}

void ExportScriptItem(CInputScript& doc, uint16_t code, uint32_t id, const std::string& root, const CConfig* config,
                      CExportRun* run) {
  const std::string ext = CurrentFormat(config, ConfigScript) == ExportFormatText ? "txt" : "as";
  if (code == TagDoInitAction) {
    // The class script of a sprite goes after the sprite's own scripts, in the same file.
    const std::string path = FileOf(root, "actions", "sprite", id, ext);
    if (run && !run->FirstRequest("init:" + std::to_string(id))) return;
    if (doc.SetOutputPath(path.c_str()) == 0) return NotWritten(run, path);
    const bool append = run ? run->Wrote(path) : true;
    ScriptWritten(run, path, ExportActions(doc, id, kClassScript, append ? "a" : "w"));
    return;
  }
  std::string path;
  const uint16_t owner = CodeOf(doc, id);
  if (id == 0) {
    path = root + "/actions/MainMovie." + ext;
  } else if (owner == TagDefineButton || owner == TagDefineButton2) {
    path = FileOf(root, "actions", "button", id, ext);
  } else if (owner == TagDefineSprite) {
    path = FileOf(root, "actions", "sprite", id, ext);
  } else {
    path = FileOf(root, "actions", "action", id, ext);
  }
  if (path.empty() || (run && !run->FirstRequest(path))) return;
  if (doc.SetOutputPath(path.c_str()) == 0) return NotWritten(run, path);
  ScriptWritten(run, path, ExportActionsOf(doc, id));
}

void ExportSoundItem(CInputScript& doc, uint16_t code, uint32_t id, const std::string& root, const CConfig* config,
                     CExportRun* run) {
  // A stream sound comes as code 19 with its timeline's id (0 the main timeline, else a sprite), an event sound
  // with the DefineSound's code and id (which may be 0).
  const bool stream = code == TagSoundStreamBlock;
  if (CurrentFormat(config, ConfigSound) != ExportFormatSound) {
    const std::string path = FileOf(root, "sound", "sound", id, "swf");
    WriteOnce(doc, path, run, [&] { return ExportSoundSwf(doc, code, id, path); });
    return;
  }
  if (stream) {
    const std::string ext = StreamSoundExtension(doc, id);
    if (ext.empty()) return;
    WriteOnce(doc, FileOf(root, "sound", "soundstream", id, ext), run, [&] { return ExportSoundNative(doc, id); });
    return;
  }
  const auto* sound = dynamic_cast<const DefineSoundTag*>(Character(doc, id));
  if (!sound) return;
  WriteOnce(doc, FileOf(root, "sound", "sound", id, EventSoundExtension(*sound)), run,
            [&] { return ExportCharacter(doc, id); });
}

void ExportKindItem(CDocumentHandle& handle, int kind, uint16_t code, uint32_t id, const std::string& root,
                    const CConfig* config, CExportRun* run) {
  CInputScript& doc = *handle.Document();
  auto character = [&](const char* folder, const char* ext, EmptyItem empty = EmptyItem::Nothing) {
    WriteOnce(doc, FileOf(root, folder, folder, id, ext), run, [&] { return ExportCharacter(doc, id); }, empty);
  };
  switch (kind) {
    case kImage: {
      const TagRecord* record = Character(doc, id);
      if (!record) return;
      if (CurrentFormat(config, ConfigImage) == ExportFormatNative) {
        const std::string ext = NativeImageExtension(doc, *record);
        if (!ext.empty()) character("image", ext.c_str(), EmptyItem::Lost);
        return;
      }
      const std::string path = FileOf(root, "image", "image", id, "swf");
      WriteOnce(doc, path, run, [&] { return ExportImageSwf(doc, id, path); }, EmptyItem::Lost);
      return;
    }
    case kShape: {
      const bool svg = CurrentFormat(config, ConfigShape) == ExportFormatSvg;
      doc.SetExportType(kShape, svg ? 1 : 0);
      character("shape", svg ? "svg" : "swf");
      return;
    }
    case kMorph: character("morph", "swf"); return;
    case kSound: ExportSoundItem(doc, code, id, root, config, run); return;
    case kVideo:
      if (CurrentFormat(config, ConfigVideo) == ExportFormatFlv) {
        WriteOnce(doc, FileOf(root, "video", "video", id, "flv"), run, [&] { return ExportVideoFlv(doc, id); });
      } else {
        character("video", "swf");
      }
      return;
    case kFont: character("font", "swf"); return;
    case kText: {
      const bool txt = CurrentFormat(config, ConfigText) == ExportFormatText;
      doc.SetExportType(kText, txt ? 1 : 0);
      character("text", txt ? "txt" : "swf");
      return;
    }
    case kButton: character("button", "swf"); return;
    case kSprite: character("sprite", "swf"); return;
    case kScript: ExportScriptItem(doc, code, id, root, config, run); return;
    case kFrame:
      doc.SetExportType(kFrame, 0);
      WriteOnce(doc, FileOf(root, "frame", "frame", id, "swf"), run, [&] {
        return ExportFrame(doc, 0, id, run ? &run->MainFrames() : nullptr);
      });
      return;
    case kOther:
      WriteOnce(doc, FileOf(root, "other", "export assets", id, "swf"), run, [&] { return ExportOtherSwf(doc, id); });
      return;
    case kAs3Script:
      ExportAs3ClassFile(&handle, id, (root + "/actions").c_str(), run);
      return;
    case kLabel: {
      const uint8_t format = CurrentFormat(config, ConfigLabel);
      const char* name = format == ExportFormatText ? "label.txt" : format == ExportFormatXml ? "label.xml" : nullptr;
      if (name && doc.SetOutputPath((root + "/frame/" + name).c_str()) != 0) ExportFrameLabels(doc, 0, format);
      return;
    }
    default: return;
  }
}

std::string RootOf(const std::string& folder) {
  std::string root = folder;
  if (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  return root;
}

uint8_t Percent(size_t done, size_t count, uint8_t cap) {
  if (count == 0) return cap;
  return static_cast<uint8_t>(std::min<size_t>(cap, done * 100 / count));
}

void PostPercent(EngineStatus& status, uint8_t percent) {
  status.nExportPercent = percent;
  PostNotify(NotifyExportProgress, percent);
}

// The end of an export thread: error 23 when the run left a file out, then 100 and export-running cleared, or
// after an abort request no 100, the request cleared and export-running left for the closing member.
void FinishExport(EngineStatus& status, const CExportRun* run = nullptr) {
  if (run && !run->Unwritten().empty()) {
    const std::string& reason = run->Reasons().front();
    DebugOutput(("export: " + std::to_string(run->Unwritten().size()) + " files could not be written, the first " +
                 run->Unwritten().front() + (reason.empty() ? "" : ": " + reason) + "\n")
                    .c_str());
    PostNotify(NotifyError, ErrWriteFailed);
  }
  if (status.bExportAbort.load()) {
    status.bExportAbort = 0;
    return;
  }
  PostPercent(status, 100);
  status.bExportRunning = 0;
}

struct ItemCall {
  uint16_t code;
  uint32_t id;
};

// What the walk of the main tag table exports for one tag.
class CWalkCalls {
 public:
  CWalkCalls(const CInputScript& doc, uint8_t group) : m_Doc(doc), m_nGroup(group) {
    const auto& others = doc.m_Items.m_vecOthers;
    for (size_t i = 0; i < others.size(); ++i) m_Others.emplace(others[i]->m_pTagRecord, static_cast<uint32_t>(i + 1));
  }

  void Of(const TagRecord& tag, std::vector<ItemCall>& calls) {
    const uint16_t code = tag.Code();
    const uint16_t id = GetCharacterId(tag);
    auto in = [code](std::initializer_list<uint16_t> codes) {
      return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    if (m_nGroup == 0 || m_nGroup == kScript) ScriptCalls(tag, calls);
    switch (m_nGroup) {
      case 0:
        if (code == TagShowFrame) calls.push_back({TagShowFrame, ++m_nFrame});
        if (code == TagSoundStreamBlock) calls.push_back({TagSoundStreamBlock, 0});
        if (code == TagFrameLabel) calls.push_back({TagFrameLabel, ++m_nLabel});
        if (code == TagDoABC || code == TagDoABCOld) As3Calls(tag, calls);
        if (IsDefiningTag(code)) calls.push_back({code, id});  // id 0 is a character id like any other
        SpriteStreamCall(tag, calls);
        OtherCall(tag, calls);
        return;
      case kImage:
        if (in({6, 20, 21, 35, 36})) calls.push_back({code, id});
        return;
      case kShape:
        if (in({2, 22, 32, 83})) calls.push_back({code, id});
        return;
      case kMorph:
        if (in({46, 84})) calls.push_back({code, id});
        return;
      case kSound:
        if (code == TagDefineSound) calls.push_back({code, id});
        if (code == TagSoundStreamBlock) calls.push_back({TagSoundStreamBlock, 0});
        SpriteStreamCall(tag, calls);
        return;
      case kVideo:
        if (code == TagDefineVideoStream) calls.push_back({code, id});
        return;
      case kFont:
        if (in({10, 48, 75})) calls.push_back({code, id});
        return;
      case kText:
        if (in({11, 33, 37})) calls.push_back({code, id});
        return;
      case kButton:
        if (in({7, 34})) calls.push_back({code, id});
        return;
      case kSprite:
        if (code == TagDefineSprite) calls.push_back({code, id});
        return;
      case kFrame:
        if (code == TagShowFrame) calls.push_back({TagShowFrame, ++m_nFrame});
        return;
      case kOther: OtherCall(tag, calls); return;
      case kAs3Script:
        if (code == TagDoABC || code == TagDoABCOld) As3Calls(tag, calls);
        return;
      case kLabel:
        if (code == TagFrameLabel) calls.push_back({TagFrameLabel, ++m_nLabel});
        return;
      default: return;
    }
  }

 private:
  // A button's or sprite's own scripts, and the scripts of the main timeline (its DoActions and the clip actions
  // of its placements); a DoInitAction adds its sprite's class script.
  void ScriptCalls(const TagRecord& tag, std::vector<ItemCall>& calls) {
    const uint16_t code = tag.Code();
    const auto* place = code == TagPlaceObject2 || code == TagPlaceObject3 ? dynamic_cast<const PlaceObject2Tag*>(&tag)
                                                                            : nullptr;
    if (code == TagDefineButton || code == TagDefineButton2 || code == TagDefineSprite) {
      calls.push_back({TagDoAction, GetCharacterId(tag)});
    } else if (code == TagDoAction || (place && place->m_nHasClipActions)) {
      calls.push_back({TagDoAction, 0});
    } else if (code == TagDoInitAction) {
      uint16_t sprite = 0;
      ReadInitActionSprite(m_Doc, tag, sprite);
      calls.push_back({TagDoInitAction, sprite});
    }
  }

  // The stream sound of a sprite's own timeline.
  void SpriteStreamCall(const TagRecord& tag, std::vector<ItemCall>& calls) {
    const uint16_t id = GetCharacterId(tag);
    if (tag.Code() == TagDefineSprite && id != 0 && HasSoundStreamBlocks(m_Doc, id)) {
      calls.push_back({TagSoundStreamBlock, id});
    }
  }

  // A DoABC whose body the loader refused (kept as its bytes) has no script items.
  void As3Calls(const TagRecord& tag, std::vector<ItemCall>& calls) {
    const auto* abc = RecordAs<DoAbcTag>(tag);
    if (!abc) return;
    for (const int index : As3ScriptItemsOf(m_Doc, *abc)) {
      if (index >= 0) calls.push_back({TagDoABC, static_cast<uint32_t>(index)});
    }
  }

  void OtherCall(const TagRecord& tag, std::vector<ItemCall>& calls) {
    const auto found = m_Others.find(&tag);
    if (found != m_Others.end()) calls.push_back({TagExportAssets, found->second});
  }

  const CInputScript& m_Doc;
  uint8_t m_nGroup;
  uint32_t m_nFrame = 0;
  uint32_t m_nLabel = 0;
  std::unordered_map<const TagRecord*, uint32_t> m_Others;
};

// The tag code a queued (id, kind) pair exports by; 0 for nothing.
uint16_t CodeOfQueued(const CInputScript& doc, uint32_t id, uint8_t kind) {
  if (kind == kSound && (id == 0 || CodeOf(doc, id) == TagDefineSprite)) return TagSoundStreamBlock;
  if (kind >= kImage && kind <= kSprite) return CodeOf(doc, id);
  switch (kind) {
    case kScript: return TagDoAction;
    case kFrame: return TagShowFrame;
    case kOther: return TagExportAssets;
    case kAs3Script: return TagDoABC;
    case kLabel: return TagFrameLabel;
    default: return 0;
  }
}

// Waits for a running parse of the document; false when the export was asked to stop and the movie is not whole
// (a close stopped its parse part way). A close that comes once the movie is whole waits for the export to do all
// its work, as it does for an export whose items have begun.
bool WaitForDocument(CDocumentHandle& handle) {
  handle.WaitForParse();
  return handle.Status().bExportAbort.load() == 0 || handle.m_bReady.load() != 0;
}

// The handle of a thread's record; null, after error 4 for a record without document, when there is none.
template <typename Params>
CDocumentHandle* HandleOrEnd(const Params* params) {
  if (params && params->pDocument) return params->pDocument;
  if (params) PostNotify(NotifyError, ErrWorkerNoDocument);
  DefaultEngineStatus().bExportRunning = 0;
  return nullptr;
}

}  // namespace

bool ExportItem(CDocumentHandle* handle, uint16_t code, uint32_t id, const std::string& folder,
                const CConfig* config, CExportRun* run) {
  if (!handle || code == 0) return false;
  std::lock_guard lock(handle->DocLock());
  CInputScript* doc = handle->Document();
  if (!doc) return false;
  int kind = KindOfCode(code);
  if (kind == 0) {
    kind = GetCharacterKind(*doc, id);
    if (kind < kImage || kind > kSprite) return true;  // an imported character or an empty slot
  }
  const std::string root = RootOf(folder);
  const sys::COutputTree tree(root);
  // Memory that runs out in an exporter without a file of its own (scripts, labels) loses that item only.
  const EngineFailure failure = GuardEngineWork([&] { ExportKindItem(*handle, kind, code, id, root, config, run); });
  if (failure != EngineFailure::kNone) {
    NotWritten(run, root + " (item " + std::to_string(id) + " of tag " + std::to_string(code) + ")",
               EngineFailureText(failure));
  }
  return true;
}

void ExportAllThreadProc(std::unique_ptr<ExportThreadParams> params) {
  CDocumentHandle* const owner = HandleOrEnd(params.get());
  if (!owner) return;
  CDocumentHandle& handle = *owner;
  EngineStatus& status = handle.Status();
  if (params->strFolder.empty()) {
    status.bExportRunning = 0;
    return;
  }
  if (!WaitForDocument(handle)) return FinishExport(status);
  const std::string root = RootOf(params->strFolder);
  PostPercent(status, 0);
  const std::shared_ptr<CExportRun> run = params->pRun ? params->pRun : std::make_shared<CExportRun>();
  std::vector<ItemCall> calls;
  size_t count = 0;
  std::unique_ptr<CWalkCalls> walk;
  for (size_t i = 0;; ++i) {
    calls.clear();
    {
      std::lock_guard lock(handle.DocLock());
      if (!handle.Document()) break;
      const CInputScript& doc = *handle.Document();
      if (!walk) walk = std::make_unique<CWalkCalls>(doc, params->nGroup);
      count = doc.m_vecTags.size();
      if (i >= count) break;
      if (!doc.m_vecTags[i]) continue;
      walk->Of(*doc.m_vecTags[i], calls);
    }
    for (const ItemCall& call : calls) ExportItem(&handle, call.code, call.id, root, params->pConfig, run.get());
    PostPercent(status, Percent(i, count, 98));
  }
  PostPercent(status, Percent(count, count, 99));
  FinishExport(status, run.get());
}

void ExportListThreadProc(std::unique_ptr<ExportBatchParams> params) {
  CDocumentHandle* const owner = HandleOrEnd(params.get());
  if (!owner) return;
  CDocumentHandle& handle = *owner;
  EngineStatus& status = handle.Status();
  status.nExportPercent = 0;
  const size_t count = std::min(params->vecIDs.size(), params->vecKinds.size());
  if (params->strFolder.empty() || count == 0) {
    status.bExportRunning = 0;
    return;
  }
  if (!WaitForDocument(handle)) return FinishExport(status);
  PostPercent(status, 0);
  const std::string root = RootOf(params->strFolder);
  const std::shared_ptr<CExportRun> run = params->pRun ? params->pRun : std::make_shared<CExportRun>();
  for (size_t i = 0; i < count; ++i) {
    uint16_t code = 0;
    {
      std::lock_guard lock(handle.DocLock());
      code = CodeOfQueued(*handle.Document(), params->vecIDs[i], params->vecKinds[i]);
    }
    ExportItem(&handle, code, params->vecIDs[i], root, params->pConfig, run.get());
    PostPercent(status, Percent(i, count, 99));
  }
  FinishExport(status, run.get());
}
