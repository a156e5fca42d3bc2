#include "engine/com/server/flash_main.h"

#include <algorithm>
#include <mutex>

#include "engine/com/core/export_thread.h"
#include "engine/com/core/fla_thread.h"
#include "engine/com/core/file_kind.h"
#include "engine/com/core/movie_info.h"
#include "engine/com/core/parse_thread.h"
#include "engine/com/core/projector.h"
#include "engine/com/core/save_thread.h"
#include "engine/com/server/config_object.h"
#include "engine/com/server/item_objects.h"
#include "engine/com/server/member_support.h"
#include "engine/com/server/movie_header.h"
#include "engine/com/server/server_module.h"
#include "engine/document/engine_failure.h"
#include "engine/export/document_handle.h"
#include "platform/com/registry.h"
#include "platform/imaging/image.h"
#include "platform/sys/file_io.h"

namespace {

// S_OK when `convert` wrote its file, S_FALSE when it failed (it posted why); memory that ran out posts 23.
template <class Convert>
HRESULT Converted(Convert&& convert) {
  bool written = false;
  const EngineFailure failure = GuardEngineWork([&] { written = convert(); });
  if (failure == EngineFailure::kNone) return written ? S_OK : S_FALSE;
  PostNotify(NotifyError, ErrWriteFailed);
  return failure == EngineFailure::kOutOfMemory ? E_OUTOFMEMORY : E_FAIL;
}

// The live main objects in the order they were made. The newest is the event target; the notification thread
// runs, holding a module lock, while the list is not empty.
std::mutex g_mainsMutex;
std::vector<CFlashMain*> g_vecLiveMains;

void RegisterMain(CFlashMain* main) {
  std::lock_guard lock(g_mainsMutex);
  g_vecLiveMains.push_back(main);
  SetEventTarget(main);
  if (g_vecLiveMains.size() == 1) {
    CTarnwickModule::Lock();  // released when the thread has been joined
    StartNotifyThread(DispatchNotify);
  }
}

// Once this returns, no event is delivered to `main`: messages still queued go to the main object made before it,
// or nowhere when it was the last, whose release also stops and joins the notification thread.
void UnregisterMain(CFlashMain* main) {
  std::lock_guard lock(g_mainsMutex);
  auto it = std::find(g_vecLiveMains.begin(), g_vecLiveMains.end(), main);
  if (it == g_vecLiveMains.end()) return;
  g_vecLiveMains.erase(it);
  SetEventTarget(g_vecLiveMains.empty() ? nullptr : g_vecLiveMains.back());
  RetireEventTarget(main);
  if (g_vecLiveMains.empty()) {
    StopNotifyThread();
    JoinNotifyThread();
    CTarnwickModule::Unlock();
  }
}

void Fire(comrt::ConnectionPoint& point, DISPID dispid, VARTYPE type, uint32_t value) {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = type;
  if (type == VT_UI1) {
    arg.bVal = static_cast<BYTE>(value);
  } else {
    arg.ulVal = value;
  }
  point.Fire(dispid, &arg, 1);
}

}  // namespace

CFlashMain::CFlashMain()
    : m_events(*this, DIID__IFlashMainEvents),
      m_pStatus(new EngineStatus),  // not make_shared: see connection_point.h
      m_Config(new CConfigObject) {
  AddConnectionPoint(m_events);
  m_pStatus->Clear();
  RegisterMain(this);
}

CFlashMain::~CFlashMain() {
  UnregisterMain(this);
  CloseFile();
  m_events.DisconnectAll();
}

// ---- events --------------------------------------------------------------------------------------------------

void CFlashMain::OnErrorEvents(uint32_t uErrorCode) { Fire(m_events, DISPID_OnErrorEvents, VT_UI4, uErrorCode); }
void CFlashMain::OnParseProcess(uint8_t bProcess) { Fire(m_events, DISPID_OnParseProcess, VT_UI1, bProcess); }
void CFlashMain::OnExportProcess(uint8_t bProcess) { Fire(m_events, DISPID_OnExportProcess, VT_UI1, bProcess); }

// ---- the component -------------------------------------------------------------------------------------------

HRESULT CFlashMain::get_Version(FLOAT* pVal) { return GetValue(pVal, 1.0f); }

HRESULT CFlashMain::get_Name(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText("Tarnwick Component", pVal);
}

HRESULT CFlashMain::get_Company(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText("TW", pVal);
}

HRESULT CFlashMain::get_Description(BSTR* pVal) { return get_Name(pVal); }

HRESULT CFlashMain::GetPathFromDecompiler(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText(CTarnwickModule::ModulePath(), pVal);
}

// ---- the header ----------------------------------------------------------------------------------------------

bool CFlashMain::HeaderInfo(SwfInfo& info) const {
  if (m_pCachedInfo) {
    info = *m_pCachedInfo;
    return true;
  }
  if (!m_pDocumentHandle) return false;
  std::lock_guard lock(m_pDocumentHandle->DocLock());
  return GetMovieInfoOf(m_pDocumentHandle, info);  // all 0 until the parse has loaded the file
}

template <class T, class Pick>
HRESULT CFlashMain::HeaderValue(T* pVal, Pick pick) {
  if (!pVal) return E_POINTER;
  SwfInfo info;
  if (!HeaderInfo(info)) {
    *pVal = 0;
    return NoDocument();
  }
  *pVal = static_cast<T>(pick(info));
  return S_OK;
}

HRESULT CFlashMain::get_SWFDataSize(ULONG* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return i.m_nFileLength; });
}
HRESULT CFlashMain::get_SWFVersion(BYTE* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return i.m_nVersion; });
}
HRESULT CFlashMain::get_IsCompressed(BOOL* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return i.m_bCompressed ? -1 : 0; });
}
HRESULT CFlashMain::get_FrameCount(USHORT* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return i.m_nFrameCount; });
}
HRESULT CFlashMain::get_FrameRateOrg(FLOAT* pVal) { return get_FrameRate(pVal); }
HRESULT CFlashMain::get_FrameRate(FLOAT* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return i.m_fFrameRate; });
}
HRESULT CFlashMain::get_MovieWidth(ULONG* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return static_cast<uint32_t>(int64_t{i.m_nXMax} - i.m_nXMin); });
}
HRESULT CFlashMain::get_MovieHeight(ULONG* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return static_cast<uint32_t>(int64_t{i.m_nYMax} - i.m_nYMin); });
}
HRESULT CFlashMain::get_BackgroundColor(OLE_COLOR* pVal) {
  return HeaderValue(pVal, [](const SwfInfo& i) { return i.m_nRed | i.m_nGreen << 8 | uint32_t{i.m_nBlue} << 16; });
}

// A put changes the open document; from then on the getters read the document, not a header cached before.
HRESULT CFlashMain::PutHeader(HeaderField field, double value) {
  if (!m_pDocumentHandle) return NoDocument();
  const HRESULT hr = ChangeMovieHeader(*m_pDocumentHandle, field, value);
  if (hr == S_OK) m_pCachedInfo.reset();
  return hr;
}

HRESULT CFlashMain::put_FrameRate(FLOAT newVal) { return PutHeader(HeaderField::FrameRate, newVal); }
HRESULT CFlashMain::put_MovieWidth(ULONG newVal) { return PutHeader(HeaderField::Width, newVal); }
HRESULT CFlashMain::put_MovieHeight(ULONG newVal) { return PutHeader(HeaderField::Height, newVal); }
HRESULT CFlashMain::put_BackgroundColor(OLE_COLOR newVal) { return PutHeader(HeaderField::Background, newVal); }

HRESULT CFlashMain::ReadHeaderInfo(BSTR strFilePath) {
  std::string path;
  if (!PathFromBstr(strFilePath, path)) {
    m_pCachedInfo.reset();
    return ReportError(ErrFolderMissing);
  }
  const bool folderMissing = IsPathMissing(path);
  const int kind = GetFlashFileKind(path);  // posts 13 for a missing folder
  if (kind == FileKindNone) {
    // Not a movie: the header of an earlier file must not stay behind as if it were this one's.
    m_pCachedInfo.reset();
    if (!folderMissing) PostNotify(NotifyError, ErrNotSwf);
    return S_FALSE;
  }
  auto scratch = std::make_unique<CInputScript>();
  std::unique_ptr<SwfInfo> info = scratch->ReadSwfInfo(path.c_str(), kind == FileKindProjector ? OpenExe : OpenSwf);
  if (!info) {
    m_pCachedInfo.reset();
    return ReportError(ErrHeaderUnreadable);
  }
  m_pCachedInfo = std::move(info);
  return S_OK;
}

// ---- files ---------------------------------------------------------------------------------------------------

HRESULT CFlashMain::get_IsFlashFile(BSTR strFilePath, BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  std::string path;
  if (!PathFromBstr(strFilePath, path)) return ReportError(ErrFolderMissing);
  if (GetFlashFileKind(path) == FileKindNone) return S_FALSE;
  *pVal = -1;
  return S_OK;
}

HRESULT CFlashMain::get_FileName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!m_pDocumentHandle) {
    const HRESULT hr = ReturnText("", pVal);
    return FAILED(hr) ? hr : NoDocument();
  }
  std::string name;
  {
    std::lock_guard lock(m_pDocumentHandle->DocLock());
    name = m_pDocumentHandle->m_strFileName;
  }
  const HRESULT hr = ReturnText(name, pVal);
  if (FAILED(hr)) return hr;
  return name.empty() ? S_FALSE : S_OK;  // empty until the parse has named it
}

HRESULT CFlashMain::get_SWFDataAddr(BYTE** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!m_pDocumentHandle) return NoDocument();
  std::lock_guard lock(m_pDocumentHandle->DocLock());
  ByteBuffer& copy = m_pDocumentHandle->Document()->m_vecFileCopy;
  m_pSwfDataAddr = copy.empty() ? nullptr : copy.data();
  *pVal = m_pSwfDataAddr;
  return m_pSwfDataAddr ? S_OK : S_FALSE;  // nothing before the parse has loaded the file
}

HRESULT CFlashMain::get_IsModified(BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 1;  // without a document: 1, a value of its own
  if (!m_pDocumentHandle) return NoDocument();
  *pVal = m_pDocumentHandle->m_bModified ? -1 : 0;
  return S_OK;
}

HRESULT CFlashMain::get_IsReady(BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  if (!m_pDocumentHandle) return NoDocument();
  *pVal = m_pDocumentHandle->m_bReady ? -1 : 0;
  return S_OK;
}

HRESULT CFlashMain::OpenFileFromSWF(BSTR strFilePath) { return OpenFile(strFilePath, OpenSwf); }
HRESULT CFlashMain::OpenFileFromEXE(BSTR strFilePath) { return OpenFile(strFilePath, OpenExe); }

HRESULT CFlashMain::OpenFile(BSTR strFilePath, int openKind) {
  // The open movie is closed first: a failed open leaves no movie open, so nothing later works on the old one.
  CloseFile();
  m_pCachedInfo.reset();
  std::string path;
  if (!PathFromBstr(strFilePath, path)) return ReportError(ErrFolderMissing);
  try {
    m_pDocumentHandle = CreateDocumentHandle(path.c_str(), openKind, m_pStatus);  // the file is not read yet
  } catch (const std::bad_alloc&) {
    m_pDocumentHandle = nullptr;
  }
  if (!m_pDocumentHandle) return NoDocument();
  return S_OK;
}

HRESULT CFlashMain::CloseFile() {
  if (m_pDocumentHandle) {
    // Every thread of the document is asked to stop and joined, whether or not its flag says it runs: a thread
    // that has just been started may not have reached its first statement. A parse stops after its current tag;
    // a save is finished (its target is written whole or not at all).
    m_pStatus->bParseAbort = 1;
    m_pStatus->bExportAbort = 1;
    m_hParseThread.Join();
    m_hExportThread.Join();
    m_hSaveThread.Join();
    // Freeing the handle detaches the items clients still hold; it is done on the parse thread, which made the
    // records, and is over before CloseFile returns.
    FreeParsedDocument(m_pDocumentHandle, m_hParseThread);
    m_pDocumentHandle = nullptr;
    m_pSwfDataAddr = nullptr;
  }
  m_pStatus->bParseRunning = 0;
  m_pStatus->bParseAbort = 0;
  m_pStatus->bExportRunning = 0;
  m_pStatus->bExportAbort = 0;
  return S_OK;
}

// While this object's parse still runs, nothing new starts and its events still come; after a parse that has
// ended, a new one answers at once with 0 and 100.
HRESULT CFlashMain::ParseSWF() {
  if (!m_pDocumentHandle) return NoDocument();
  return StartParseThread(m_pDocumentHandle, m_hParseThread) == ThreadStart::Failed ? S_FALSE : S_OK;
}

HRESULT CFlashMain::StartSave(std::string path, BYTE bLevel, bool isExe, bool clearModified) {
  // A target the user may not write is refused here, untouched; the thread refuses it too should that change.
  if (!sys::MayReplaceUserFile(path)) return ReportError(ErrWriteFailed);
  auto params = std::make_unique<SaveThreadParams>();
  params->pDocument = m_pDocumentHandle;
  params->strTargetPath = std::move(path);
  params->nLevel = bLevel;
  params->bIsExe = isExe ? 1 : 0;
  params->bClearModified = clearModified ? 1 : 0;
  return StartSaveThread(std::move(params), m_hSaveThread) == ThreadStart::Started ? S_OK : S_FALSE;
}

HRESULT CFlashMain::SaveAs(BSTR strFilePath, BYTE bLevel, bool isExe) {
  if (!m_pDocumentHandle) return NoDocument();
  std::string path;
  if (!PathFromBstr(strFilePath, path)) return ReportError(ErrFolderMissing);
  return StartSave(std::move(path), bLevel, isExe, false);
}

HRESULT CFlashMain::SaveFileAsSWF(BSTR strFilePath, BYTE) { return SaveAs(strFilePath, 0, false); }
HRESULT CFlashMain::SaveFileAsEXE(BSTR strFilePath, BYTE bLevel) { return SaveAs(strFilePath, bLevel, true); }

// The document's own file, as the kind its extension names. The modified flag is cleared by the save once the
// file is written; a save that fails, or a file of another extension, keeps it.
HRESULT CFlashMain::SaveFile() {
  if (!m_pDocumentHandle) return NoDocument();
  std::string path;
  {
    std::lock_guard lock(m_pDocumentHandle->DocLock());
    path = m_pDocumentHandle->Document()->m_strInputPath;
  }
  std::string extension = GetFileExtension(path.c_str());
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension != "swf" && extension != "exe") return ReportError(ErrWriteFailed);
  return StartSave(std::move(path), 0, extension == "exe", true);
}

// The conversions need no document; each posts its own error. Memory that runs out on the way (the player stub
// is read whole) is error 23 and E_OUTOFMEMORY; the target is untouched.
HRESULT CFlashMain::EXE2SWF(BSTR strExePath, BSTR strSwfPath) {
  std::string exe, swf;
  if (!PathFromBstr(strExePath, exe) || !PathFromBstr(strSwfPath, swf)) return ReportError(ErrFolderMissing);
  return Converted([&] { return ExtractSwfFromExe(swf, exe); });
}

HRESULT CFlashMain::SWF2EXE(BSTR strSwfPath, BSTR strExePath) {
  std::string swf, exe;
  if (!PathFromBstr(strSwfPath, swf) || !PathFromBstr(strExePath, exe)) return ReportError(ErrFolderMissing);
  return Converted([&] { return BuildProjectorExe(exe, swf); });
}

// ---- exports -------------------------------------------------------------------------------------------------

HRESULT CFlashMain::AddExport(ULONG uCharacterID, BYTE bKind) {
  m_vecExportIDs.push_back(uCharacterID);
  m_vecExportKinds.push_back(bKind);
  return S_OK;
}

// The queue goes to the batch even when an export runs already and the batch is refused (18).
HRESULT CFlashMain::ExportBatch(BSTR strOutputFolder) {
  if (!m_pDocumentHandle) return NoDocument();
  // A batch refused for its queue keeps it.
  if (m_vecExportIDs.empty() || m_vecExportKinds.empty()) return ReportError(ErrExportListEmpty);
  if (m_vecExportIDs.size() != m_vecExportKinds.size()) return ReportError(ErrExportListMismatch);
  std::string folder;
  if (!PathFromBstr(strOutputFolder, folder)) return ReportError(ErrFolderMissing);
  auto params = std::make_unique<ExportBatchParams>();
  params->pDocument = m_pDocumentHandle;
  params->vecIDs.swap(m_vecExportIDs);
  params->vecKinds.swap(m_vecExportKinds);
  params->strFolder = std::move(folder);
  params->pConfig = &ExportConfig();
  return StartExportListThread(std::move(params), m_hExportThread) == ThreadStart::Started ? S_OK : S_FALSE;
}

HRESULT CFlashMain::ExportGroup(BSTR strOutputFolder, BYTE bKind) { return ExportAll(strOutputFolder, bKind); }
HRESULT CFlashMain::ExportAllRes(BSTR strOutputFolder) { return ExportAll(strOutputFolder, 0); }

HRESULT CFlashMain::ExportAll(BSTR strOutputFolder, BYTE bGroup) {
  if (!m_pDocumentHandle) return NoDocument();
  std::string folder;
  if (!PathFromBstr(strOutputFolder, folder)) return ReportError(ErrFolderMissing);
  auto params = std::make_unique<ExportThreadParams>();
  params->pDocument = m_pDocumentHandle;
  params->strFolder = std::move(folder);
  params->nGroup = bGroup;
  params->pConfig = &ExportConfig();
  return StartExportAllThread(std::move(params), m_hExportThread) == ThreadStart::Started ? S_OK : S_FALSE;
}

// The object's configuration as the exports read it; it lives as long as the object, which joins every export
// before it goes.
const CConfig& CFlashMain::ExportConfig() { return static_cast<CConfigObject*>(m_Config.Get())->Config(); }

HRESULT CFlashMain::ExportFLA(BSTR strOutputFolder, BYTE bLevel) {
  if (!m_pDocumentHandle) return NoDocument();
  std::string folder;
  if (!PathFromBstr(strOutputFolder, folder)) return ReportError(ErrFolderMissing);
  auto params = std::make_unique<FlaThreadParams>();
  params->pDocument = m_pDocumentHandle;
  params->strFolder = std::move(folder);
  params->nLevel = bLevel;
  return StartExportFlaThread(std::move(params), m_hExportThread) == ThreadStart::Started ? S_OK : S_FALSE;
}

HRESULT CFlashMain::get_Config(IConfig** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_Config.Get();
  m_Config->AddRef();
  return S_OK;
}

// ---- item collections ----------------------------------------------------------------------------------------

template <class Read>
HRESULT CFlashMain::WithItems(Read read) {
  if (!m_pDocumentHandle) return NoDocument();
  std::lock_guard lock(m_pDocumentHandle->DocLock());
  return read(m_pDocumentHandle->Document()->m_Items);
}

template <class Record>
HRESULT CFlashMain::ItemCount(std::vector<CItemPtr<Record>> ItemLists::*list, ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  return WithItems([&](const ItemLists& items) {
    *pVal = static_cast<ULONG>((items.*list).size());
    return S_OK;
  });
}

template <class Object, class Interface, class Record>
HRESULT CFlashMain::ItemAt(std::vector<CItemPtr<Record>> ItemLists::*list, LONG index, Interface** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return WithItems([&](const ItemLists& items) {
    const auto& vec = items.*list;
    if (index < 0 || static_cast<size_t>(index) >= vec.size()) return ReportError(ErrIndexOutOfRange);
    return NewItemObject<Object>(vec[static_cast<size_t>(index)].get(), pVal);
  });
}

HRESULT CFlashMain::get_FlashImageCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecImages, pVal); }
HRESULT CFlashMain::get_FlashImageItem(LONG index, IFlashImage** pVal) {
  return ItemAt<CFlashImageObject>(&ItemLists::m_vecImages, index, pVal);
}
HRESULT CFlashMain::get_FlashShapeCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecShapes, pVal); }
HRESULT CFlashMain::get_FlashShapeItem(LONG index, IFlashShape** pVal) {
  return ItemAt<CFlashShapeObject>(&ItemLists::m_vecShapes, index, pVal);
}
HRESULT CFlashMain::get_FlashMorphCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecMorphs, pVal); }
HRESULT CFlashMain::get_FlashMorphItem(LONG index, IFlashMorph** pVal) {
  return ItemAt<CFlashMorphObject>(&ItemLists::m_vecMorphs, index, pVal);
}
HRESULT CFlashMain::get_FlashSoundCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecSounds, pVal); }
HRESULT CFlashMain::get_FlashSoundItem(LONG index, IFlashSound** pVal) {
  return ItemAt<CFlashSoundObject>(&ItemLists::m_vecSounds, index, pVal);
}
HRESULT CFlashMain::get_FlashVideoCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecVideos, pVal); }
HRESULT CFlashMain::get_FlashVideoItem(LONG index, IFlashVideo** pVal) {
  return ItemAt<CFlashVideoObject>(&ItemLists::m_vecVideos, index, pVal);
}
HRESULT CFlashMain::get_FlashFontCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecFonts, pVal); }
HRESULT CFlashMain::get_FlashFontItem(LONG index, IFlashFont** pVal) {
  return ItemAt<CFlashFontObject>(&ItemLists::m_vecFonts, index, pVal);
}
HRESULT CFlashMain::get_FlashTextCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecTexts, pVal); }
HRESULT CFlashMain::get_FlashTextItem(LONG index, IFlashText** pVal) {
  return ItemAt<CFlashTextObject>(&ItemLists::m_vecTexts, index, pVal);
}
HRESULT CFlashMain::get_FlashButtonCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecButtons, pVal); }
HRESULT CFlashMain::get_FlashButtonItem(LONG index, IFlashButton** pVal) {
  return ItemAt<CFlashButtonObject>(&ItemLists::m_vecButtons, index, pVal);
}
HRESULT CFlashMain::get_FlashSpriteCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecSprites, pVal); }
HRESULT CFlashMain::get_FlashSpriteItem(LONG index, IFlashSprite** pVal) {
  return ItemAt<CFlashSpriteObject>(&ItemLists::m_vecSprites, index, pVal);
}
HRESULT CFlashMain::get_FlashFrameCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecFrames, pVal); }
HRESULT CFlashMain::get_FlashFrameItem(LONG index, IFlashFrame** pVal) {
  return ItemAt<CFlashFrameObject>(&ItemLists::m_vecFrames, index, pVal);
}
HRESULT CFlashMain::get_FlashScriptCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecScripts, pVal); }
HRESULT CFlashMain::get_FlashScriptItem(LONG index, IFlashScript** pVal) {
  return ItemAt<CFlashScriptObject>(&ItemLists::m_vecScripts, index, pVal);
}
HRESULT CFlashMain::get_FlashOtherCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecOthers, pVal); }
HRESULT CFlashMain::get_FlashOtherItem(LONG index, IFlashOther** pVal) {
  return ItemAt<CFlashOtherObject>(&ItemLists::m_vecOthers, index, pVal);
}
HRESULT CFlashMain::get_FlashLabelCount(ULONG* pVal) { return ItemCount(&ItemLists::m_vecLabels, pVal); }
HRESULT CFlashMain::get_FlashLabelItem(LONG index, IFlashLabel** pVal) {
  return ItemAt<CFlashLabelObject>(&ItemLists::m_vecLabels, index, pVal);
}
