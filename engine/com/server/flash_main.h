// CFlashMain, the class of the coclass FlashMain: the one object a client creates. It holds at most one open
// movie, its header and item collections, its export configuration and the batch-export queue, and it is the source
// of the _IFlashMainEvents events.
//
// Events: the newest live main object of the process is the target of every event the engine posts (a parse,
// export or error of any object); when it is released the one made before it takes over. The notification thread
// runs while any main object lives and is joined when the last one goes. Each object keeps its own status values
// (running and abort flags, percentages), which its document and worker threads share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/com/TarnwickLib.h"
#include "engine/com/core/notify.h"
#include "engine/com/core/parse_thread.h"
#include "engine/com/server/movie_header.h"
#include "engine/document/document.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/object.h"
#include "platform/sys/thread.h"

class CConfig;
class CDocumentHandle;

class CFlashMain final
    : public comrt::ComObject<CFlashMain, comrt::DispatchStub<IFlashMain>, comrt::ConnectionPointContainer>,
      public INotifyTarget {
 public:
  CFlashMain();
  ~CFlashMain() override;

  // IFlashMain, in table order.
  HRESULT STDMETHODCALLTYPE get_Version(FLOAT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Company(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FileName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SWFDataAddr(BYTE** pVal) override;
  HRESULT STDMETHODCALLTYPE get_SWFDataSize(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SWFVersion(BYTE* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsCompressed(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FrameCount(USHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FrameRateOrg(FLOAT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FrameRate(FLOAT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_FrameRate(FLOAT newVal) override;
  HRESULT STDMETHODCALLTYPE get_MovieWidth(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_MovieWidth(ULONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_MovieHeight(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_MovieHeight(ULONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_BackgroundColor(OLE_COLOR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BackgroundColor(OLE_COLOR newVal) override;
  HRESULT STDMETHODCALLTYPE get_IsFlashFile(BSTR strFilePath, BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsModified(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE OpenFileFromSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE OpenFileFromEXE(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE SaveFile() override;
  HRESULT STDMETHODCALLTYPE SaveFileAsSWF(BSTR strFilePath, BYTE bLevel) override;
  HRESULT STDMETHODCALLTYPE SaveFileAsEXE(BSTR strFilePath, BYTE bLevel) override;
  HRESULT STDMETHODCALLTYPE CloseFile() override;
  HRESULT STDMETHODCALLTYPE ParseSWF() override;
  HRESULT STDMETHODCALLTYPE AddExport(ULONG uCharacterID, BYTE bKind) override;
  HRESULT STDMETHODCALLTYPE ExportBatch(BSTR strOutputFolder) override;
  HRESULT STDMETHODCALLTYPE ExportGroup(BSTR strOutputFolder, BYTE bKind) override;
  HRESULT STDMETHODCALLTYPE ExportAllRes(BSTR strOutputFolder) override;
  HRESULT STDMETHODCALLTYPE ExportFLA(BSTR strOutputFolder, BYTE bLevel) override;
  HRESULT STDMETHODCALLTYPE EXE2SWF(BSTR strExePath, BSTR strSwfPath) override;
  HRESULT STDMETHODCALLTYPE SWF2EXE(BSTR strSwfPath, BSTR strExePath) override;
  HRESULT STDMETHODCALLTYPE get_FlashImageCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashImageItem(LONG index, IFlashImage** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashShapeCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashShapeItem(LONG index, IFlashShape** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashMorphCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashMorphItem(LONG index, IFlashMorph** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashSoundCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashSoundItem(LONG index, IFlashSound** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashVideoCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashVideoItem(LONG index, IFlashVideo** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashFontCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashFontItem(LONG index, IFlashFont** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashTextCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashTextItem(LONG index, IFlashText** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashButtonCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashButtonItem(LONG index, IFlashButton** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashSpriteCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashSpriteItem(LONG index, IFlashSprite** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashFrameCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashFrameItem(LONG index, IFlashFrame** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashScriptCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashScriptItem(LONG index, IFlashScript** pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashOtherCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashOtherItem(LONG index, IFlashOther** pVal) override;
  HRESULT STDMETHODCALLTYPE get_Config(IConfig** pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsReady(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE ReadHeaderInfo(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE GetPathFromDecompiler(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashLabelCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_FlashLabelItem(LONG index, IFlashLabel** pVal) override;

  // INotifyTarget: the notification thread fires the events through the connection point.
  void OnErrorEvents(uint32_t uErrorCode) override;
  void OnParseProcess(uint8_t bProcess) override;
  void OnExportProcess(uint8_t bProcess) override;

 private:
  // The header record the header properties read: the one ReadHeaderInfo cached, else the open document's.
  // False when there is neither.
  bool HeaderInfo(SwfInfo& info) const;
  template <class T, class Pick>
  HRESULT HeaderValue(T* pVal, Pick pick);
  HRESULT OpenFile(BSTR strFilePath, int openKind);
  HRESULT PutHeader(HeaderField field, double value);
  HRESULT SaveAs(BSTR strFilePath, BYTE bLevel, bool isExe);
  HRESULT StartSave(std::string path, BYTE bLevel, bool isExe, bool clearModified);
  HRESULT ExportAll(BSTR strOutputFolder, BYTE bGroup);
  const CConfig& ExportConfig();

  // Runs `read` on the open document's item lists under its lock; error 1 without an open document.
  template <class Read>
  HRESULT WithItems(Read read);
  template <class Record>
  HRESULT ItemCount(std::vector<CItemPtr<Record>> ItemLists::*list, ULONG* pVal);
  template <class Object, class Interface, class Record>
  HRESULT ItemAt(std::vector<CItemPtr<Record>> ItemLists::*list, LONG index, Interface** pVal);

  comrt::ConnectionPoint m_events;
  std::shared_ptr<EngineStatus> m_pStatus;       // shared with the document and the worker threads
  comrt::ComPtr<IConfig> m_Config;               // one reference for the object's life
  CDocumentHandle* m_pDocumentHandle = nullptr;  // owned; null when no document is open
  BYTE* m_pSwfDataAddr = nullptr;                // what SWFDataAddr returned last; not owned
  std::vector<uint32_t> m_vecExportIDs;          // the batch-export queue, in AddExport order
  std::vector<uint8_t> m_vecExportKinds;
  std::unique_ptr<SwfInfo> m_pCachedInfo;  // the header ReadHeaderInfo read last
  // The worker threads of the open document, each joined before the next of its kind starts and all joined before
  // the document is freed. The parse thread is kept for the next parse, of this document or the next one, and
  // frees the document it parsed when it is closed.
  sys::CWorkerThread m_hParseThread{kParseThreadReuse};
  sys::CWorkerThread m_hExportThread;
  sys::CWorkerThread m_hSaveThread;
};
