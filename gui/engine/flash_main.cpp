/*
 * Binds IEngine to the engine's COM object. The constructor joins a single-threaded apartment and
 * watches its event descriptor, so PumpEvents runs on the GUI thread and the engine's calls reach
 * the sink, which forwards them through Deliver as Qt signals. The engine starts lazily: Main()
 * calls Activate on first use, which finds or creates the object and connects the sink, and
 * Disconnect undoes both. Each member wraps one or a few engine calls and turns a failed result
 * into EngineCallError through CheckEngineResult.
 */
#include "gui/engine/flash_main.h"

#include <QDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/core/guarded.h"
#include "platform/sys/paths.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/hresult.h"
#include "platform/com/object.h"

// The sink of _IFlashMainEvents. It runs on the GUI thread while the apartment is pumped and hands each event to
// its binding until the binding disconnects it.
class CFlashMainEventSink final : public comrt::ComObject<CFlashMainEventSink, comrt::DispatchStub<IDispatch>> {
 public:
  // m_owner is the binding that events go to. Detach clears it, so a sink the engine still holds
  // forwards nothing once its binding is gone.
  explicit CFlashMainEventSink(TFlashMain* owner) : m_owner(owner) {}
  void Detach() { m_owner = nullptr; }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Only the parse, export and error events are handled; any other dispid is refused.
    if (dispid != DISPID_OnParseProcess && dispid != DISPID_OnExportProcess && dispid != DISPID_OnErrorEvents) {
      return DISP_E_MEMBERNOTFOUND;
    }
    // Each handled event carries exactly one argument; any other count is refused before rgvarg is
    // read.
    if (params == nullptr || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    const VARIANT& arg = params->rgvarg[0];
    uint32_t value = 0;
    // The argument may come as a byte or a 32-bit integer. A signed value is reinterpreted, so -1
    // becomes 0xFFFFFFFF, which Deliver turns back into -1 for the progress signals.
    switch (arg.vt) {
      case VT_UI1: value = arg.bVal; break;
      case VT_UI4: value = arg.ulVal; break;
      case VT_I4: value = static_cast<uint32_t>(arg.lVal); break;
      default: return DISP_E_TYPEMISMATCH;
    }
    // A handler's exception must not unwind through the runtime's pump.
    if (m_owner != nullptr) Guarded(nullptr, [&] { m_owner->Deliver(dispid, value); });
    // The event counts as handled even when no binding is attached or the handler threw.
    return S_OK;
  }

 private:
  TFlashMain* m_owner;
};

namespace {

// The command that registers the engine this program would load: the installed program has regsvr and the
// engine beside it, the build has them in its tools and engine folders.
std::string RegisterCommand() {
  // The folder the running executable lies in; when it is empty, neither layout below is tried.
  const std::string here = sys::ExeFolder();
  const auto exists = [](const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; };
  // The installed layout is tried first, then the build layout. A pair is chosen only when both
  // its tool and its engine exist.
  for (const auto& [tool, engine] : {std::pair<std::string, std::string>{"/regsvr", "/libtarnwick.so"},
                                     {"/../tools/regsvr/regsvr", "/../engine/libtarnwick.so"}}) {
    const auto clean = [&here](const std::string& path) {
      return QDir::cleanPath(QString::fromStdString(here + path)).toStdString();
    };
    // cleanPath folds the "..", so an executable folder of /a/bin gives /a/tools/regsvr/regsvr.
    if (!here.empty() && exists(here + tool) && exists(here + engine)) return clean(tool) + " " + clean(engine);
  }
  // With no executable folder, or with neither layout present, the bare command is shown.
  return "regsvr libtarnwick.so";
}

// The BSTR is built from the string's UTF-16 units and its length, so embedded null characters are
// kept.
comrt::Bstr ToBstr(const QString& text) {
  return comrt::Bstr(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<size_t>(text.size())));
}

// Takes the BSTR a getter returned.
QString TakeBstr(comrt::Bstr& text) {
  // Copies the BSTR's UTF-16 units, with its length, into a new QString.
  const std::u16string_view view = text.View();
  return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

std::string ResultCode(HRESULT hr) {
  char code[16];
  // Eight upper-case hex digits after 0x; a result of 5 reads "0x00000005".
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return code;
}

}  // namespace

void CheckEngineResult(const char* member, HRESULT hr) {
  // Any success code returns quietly. A failure throws a message made of the member's name, the
  // result's system text and its hex code, and the exception keeps the result itself.
  if (SUCCEEDED(hr)) return;
  throw EngineCallError("The engine's " + std::string(member) + " failed: " + comrt::HResultMessage(hr) + " (" +
                        ResultCode(hr) + ").",
                    hr);
}

TFlashMain::TFlashMain(QObject* parent) : IEngine(parent) {
  // m_apartment records whether this call succeeded. Only then does the destructor leave the
  // apartment, and without it Activate refuses to start the engine.
  m_apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // With a negative descriptor no notifier is made, so PumpEvents is never connected.
  const int fd = CoGetApartmentEventFd();
  if (fd >= 0) {
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TFlashMain::PumpEvents);
  }
}

TFlashMain::~TFlashMain() {
  // The sink is disconnected and the engine released before the notifier goes and before the
  // apartment is left, because those calls still need the apartment.
  Disconnect();
  m_notifier.reset();
  if (m_apartment) CoUninitialize();
}

// Runs on the GUI thread whenever the apartment's descriptor becomes readable; any sink Invoke
// happens inside this call.
void TFlashMain::PumpEvents() { CoPumpApartment(0, nullptr); }

// The two progress events pass their value on as a percentage. Every other event the sink lets
// through, which is OnErrorEvents, becomes an error code.
void TFlashMain::Deliver(DISPID event, uint32_t value) {
  switch (event) {
    case DISPID_OnParseProcess: Q_EMIT ParseProcess(static_cast<int>(value)); break;
    case DISPID_OnExportProcess: Q_EMIT ExportProcess(static_cast<int>(value)); break;
    default: Q_EMIT ErrorEvents(value); break;
  }
}

void TFlashMain::Activate() {
  // Without an apartment no COM object can be made, so this throws before making any COM call.
  if (!m_apartment) {
    throw EngineCallError("The engine cannot be started: this thread has no COM apartment.", CO_E_NOTINITIALIZED);
  }
  comrt::ComPtr<IFlashMain> main;
  comrt::ComPtr<IUnknown> running;
  // An engine already registered as running is used first. If there is none, or it has no
  // IFlashMain, a new in-process engine is created.
  HRESULT hr = GetActiveObject(CLSID_FlashMain, nullptr, running.Put());
  if (SUCCEEDED(hr) && running) hr = running.As(main);
  if (FAILED(hr) || !main) {
    hr = CoCreateInstance(CLSID_FlashMain, nullptr, CLSCTX_INPROC_SERVER, IID_IFlashMain, main.PutVoid());
  }
  // A call that succeeds but leaves no object is reported as E_POINTER. The message ends with the
  // command that registers the engine.
  if (FAILED(hr) || !main) {
    throw EngineCallError("The engine cannot be started: " + comrt::HResultMessage(hr) + " (" + ResultCode(hr) +
                              "). Register it first, as the user who runs the program: " + RegisterCommand(),
                          FAILED(hr) ? hr : E_POINTER);
  }
  comrt::ComPtr<IConnectionPointContainer> container;
  comrt::ComPtr<IConnectionPoint> point;
  hr = main.As(container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IFlashMainEvents, point.Put());
  // The sink keeps a raw pointer back to this binding. When connecting fails it is detached before
  // the throw, so it can never reach this object.
  auto* sinkObject = new CFlashMainEventSink(this);
  comrt::ComPtr<IDispatch> sink(sinkObject);
  DWORD cookie = 0;
  if (SUCCEEDED(hr)) hr = point->Advise(sink.Get(), &cookie);
  if (FAILED(hr)) {
    sinkObject->Detach();
    throw EngineCallError("The engine's events cannot be connected: " + comrt::HResultMessage(hr) + " (" +
                          ResultCode(hr) + ").",
                      hr);
  }
  // The members are set only after every step has succeeded. A throw leaves the binding inactive,
  // and the next Main() call tries again.
  m_main = std::move(main);
  m_point = std::move(point);
  m_sink = std::move(sink);
  m_sinkObject = sinkObject;
  m_cookie = cookie;
}

void TFlashMain::Disconnect() {
  // A cookie of 0 means there is no connection, so a binding that was never activated skips
  // Unadvise. Detach then covers any reference to the sink that outlives the connection.
  if (m_point && m_cookie != 0) m_point->Unadvise(m_cookie);
  if (m_sinkObject != nullptr) m_sinkObject->Detach();
  m_sinkObject = nullptr;
  m_cookie = 0;
  m_point.Reset();
  m_main.Reset();
  m_sink.Reset();
}

// Starts the engine on first use, so any member that goes through here can throw Activate's
// EngineCallError.
IFlashMain& TFlashMain::Main() {
  if (!m_main) Activate();
  return *m_main.Get();
}

// The path goes to the engine as a BSTR; any non-zero BOOL counts as true.
bool TFlashMain::IsFlashFile(const QString& path) {
  BOOL value = FALSE;
  CheckEngineResult("IsFlashFile", Main().get_IsFlashFile(ToBstr(path).Get(), &value));
  return value != FALSE;
}

// FileName, IsModified and CloseFile read m_main directly, so they never start the engine. Before
// the engine runs, the name is empty, the movie is unmodified and closing does nothing.
QString TFlashMain::FileName() {
  if (!m_main) return {};  // nothing can be open before the engine is
  comrt::Bstr name;
  CheckEngineResult("FileName", m_main->get_FileName(name.Put()));
  return TakeBstr(name);
}

bool TFlashMain::IsModified() {
  if (!m_main) return false;
  BOOL value = FALSE;
  CheckEngineResult("IsModified", m_main->get_IsModified(&value));
  return value != FALSE;
}

// Unlike IsModified, this starts the engine when it is not running yet.
bool TFlashMain::IsReady() {
  BOOL value = FALSE;
  CheckEngineResult("IsReady", Main().get_IsReady(&value));
  return value != FALSE;
}

void TFlashMain::OpenFileFromSWF(const QString& path) {
  CheckEngineResult("OpenFileFromSWF", Main().OpenFileFromSWF(ToBstr(path).Get()));
}

void TFlashMain::OpenFileFromEXE(const QString& path) {
  CheckEngineResult("OpenFileFromEXE", Main().OpenFileFromEXE(ToBstr(path).Get()));
}

void TFlashMain::ParseSWF() { CheckEngineResult("ParseSWF", Main().ParseSWF()); }

void TFlashMain::CloseFile() {
  if (m_main) CheckEngineResult("CloseFile", m_main->CloseFile());
}

void TFlashMain::SaveFile() { CheckEngineResult("SaveFile", Main().SaveFile()); }

// The level is passed as a byte, so only values from 0 to 255 reach the engine unchanged.
void TFlashMain::SaveFileAsSWF(const QString& path, int level) {
  CheckEngineResult("SaveFileAsSWF", Main().SaveFileAsSWF(ToBstr(path).Get(), static_cast<BYTE>(level)));
}

void TFlashMain::SaveFileAsEXE(const QString& path, int level) {
  CheckEngineResult("SaveFileAsEXE", Main().SaveFileAsEXE(ToBstr(path).Get(), static_cast<BYTE>(level)));
}

void TFlashMain::ReadHeaderInfo(const QString& path) {
  CheckEngineResult("ReadHeaderInfo", Main().ReadHeaderInfo(ToBstr(path).Get()));
}

// Reads the eight header properties one at a time. The first failure throws and no header is
// returned. The frame count arrives as an unsigned 16-bit value, so it is at most 65535.
HeaderInfo TFlashMain::Header() {
  IFlashMain& main = Main();
  HeaderInfo header;
  ULONG size = 0, width = 0, height = 0;
  BYTE version = 0;
  BOOL compressed = FALSE;
  USHORT frames = 0;
  FLOAT rate = 0;
  OLE_COLOR color = 0;
  CheckEngineResult("SWFDataSize", main.get_SWFDataSize(&size));
  CheckEngineResult("SWFVersion", main.get_SWFVersion(&version));
  CheckEngineResult("IsCompressed", main.get_IsCompressed(&compressed));
  CheckEngineResult("FrameCount", main.get_FrameCount(&frames));
  CheckEngineResult("FrameRateOrg", main.get_FrameRateOrg(&rate));
  CheckEngineResult("MovieWidth", main.get_MovieWidth(&width));
  CheckEngineResult("MovieHeight", main.get_MovieHeight(&height));
  CheckEngineResult("BackgroundColor", main.get_BackgroundColor(&color));
  header.dataSize = size;
  header.version = version;
  header.compressed = compressed != FALSE;
  header.frameCount = frames;
  header.frameRate = rate;
  header.width = width;
  header.height = height;
  header.backgroundColor = color;
  return header;
}

// BackgroundColor and SetBackgroundColor both use the engine's BackgroundColor property, which is
// also the name given in their error messages.
uint32_t TFlashMain::BackgroundColor() {
  OLE_COLOR color = 0;
  CheckEngineResult("BackgroundColor", Main().get_BackgroundColor(&color));
  return color;
}

void TFlashMain::SetBackgroundColor(uint32_t color) {
  CheckEngineResult("BackgroundColor", Main().put_BackgroundColor(color));
}

// Each kind's setting is a separate property of the engine's Config object, fetched again on every
// call.
void TFlashMain::SetExportFormat(ResKind kind, int format) {
  comrt::ComPtr<IConfig> config;
  CheckEngineResult("Config", Main().get_Config(config.Put()));
  // A successful call that yields no Config object is reported as E_POINTER.
  if (!config) throw EngineCallError("The engine has no export configuration.", E_POINTER);
  // The format is passed as a byte, as are the kind and level arguments elsewhere in this binding.
  const BYTE code = static_cast<BYTE>(format);
  switch (kind) {
    case rkImage: CheckEngineResult("ImageCurExportType", config->put_ImageCurExportType(code)); break;
    case rkShape: CheckEngineResult("ShapeCurExportType", config->put_ShapeCurExportType(code)); break;
    case rkMorph: CheckEngineResult("MorphCurExportType", config->put_MorphCurExportType(code)); break;
    case rkSound: CheckEngineResult("SoundCurExportType", config->put_SoundCurExportType(code)); break;
    case rkVideo: CheckEngineResult("VideoCurExportType", config->put_VideoCurExportType(code)); break;
    case rkFont: CheckEngineResult("FontCurExportType", config->put_FontCurExportType(code)); break;
    case rkText: CheckEngineResult("TextCurExportType", config->put_TextCurExportType(code)); break;
    case rkButton: CheckEngineResult("ButtonCurExportType", config->put_ButtonCurExportType(code)); break;
    case rkSprite: CheckEngineResult("SpriteCurExportType", config->put_SpriteCurExportType(code)); break;
    // Both script kinds share one export setting.
    case rkScript:
    case rkAS3Script: CheckEngineResult("ScriptCurExportType", config->put_ScriptCurExportType(code)); break;
    case rkFrame: CheckEngineResult("FrameCurExportType", config->put_FrameCurExportType(code)); break;
    case rkOther: break;  // other items are always exported as SWF
  }
}

void TFlashMain::AddExport(uint32_t characterId, int kind) {
  CheckEngineResult("AddExport", Main().AddExport(characterId, static_cast<BYTE>(kind)));
}

void TFlashMain::ExportBatch(const QString& folder) {
  CheckEngineResult("ExportBatch", Main().ExportBatch(ToBstr(folder).Get()));
}

void TFlashMain::ExportAllRes(const QString& folder) {
  CheckEngineResult("ExportAllRes", Main().ExportAllRes(ToBstr(folder).Get()));
}

void TFlashMain::ExportFLA(const QString& folder, int level) {
  CheckEngineResult("ExportFLA", Main().ExportFLA(ToBstr(folder).Get(), static_cast<BYTE>(level)));
}

void TFlashMain::EXE2SWF(const QString& exePath, const QString& swfPath) {
  CheckEngineResult("EXE2SWF", Main().EXE2SWF(ToBstr(exePath).Get(), ToBstr(swfPath).Get()));
}

void TFlashMain::SWF2EXE(const QString& swfPath, const QString& exePath) {
  CheckEngineResult("SWF2EXE", Main().SWF2EXE(ToBstr(swfPath).Get(), ToBstr(exePath).Get()));
}

int TFlashMain::ItemCount(ResKind kind) {
  IFlashMain& main = Main();
  ULONG count = 0;
  // Every ResKind has a case. hr keeps S_OK only for a value outside the enum, which then reads as
  // a count of 0.
  HRESULT hr = S_OK;
  switch (kind) {
    case rkImage: hr = main.get_FlashImageCount(&count); break;
    case rkShape: hr = main.get_FlashShapeCount(&count); break;
    case rkMorph: hr = main.get_FlashMorphCount(&count); break;
    case rkSound: hr = main.get_FlashSoundCount(&count); break;
    case rkVideo: hr = main.get_FlashVideoCount(&count); break;
    case rkFont: hr = main.get_FlashFontCount(&count); break;
    case rkText: hr = main.get_FlashTextCount(&count); break;
    case rkButton: hr = main.get_FlashButtonCount(&count); break;
    case rkSprite: hr = main.get_FlashSpriteCount(&count); break;
    case rkScript:
    case rkAS3Script: hr = main.get_FlashScriptCount(&count); break;
    case rkFrame: hr = main.get_FlashFrameCount(&count); break;
    case rkOther: hr = main.get_FlashOtherCount(&count); break;
  }
  CheckEngineResult("item count", hr);
  // Counts above the int range are capped at 2147483647.
  return static_cast<int>(std::min<ULONG>(count, 0x7FFFFFFF));
}

namespace {

// The item at `index` of a collection through its Item property; null when the engine has none there.
template <class Item>
comrt::ComPtr<Item> FetchItem(IFlashMain& main, HRESULT (STDMETHODCALLTYPE IFlashMain::*getter)(LONG, Item**),
                              int index) {
  // A failed call throws. A successful one that wrote no item returns null, which the callers turn
  // into nullopt, 0 or false.
  comrt::ComPtr<Item> item;
  CheckEngineResult("item", (main.*getter)(index, item.Put()));
  return item;
}

// One property of an item. The value starts at its default, so a member the engine answers with S_FALSE without
// writing its result reads as 0, false or empty.
template <class Value, class Object, class Owner>
Value Get(Object* object, HRESULT (STDMETHODCALLTYPE Owner::*getter)(Value*), const char* member) {
  Value value{};
  CheckEngineResult(member, (object->*getter)(&value));
  return value;
}

// The text counterpart of Get: the BSTR the getter writes is copied into a QString.
template <class Object, class Owner>
QString GetText(Object* object, HRESULT (STDMETHODCALLTYPE Owner::*getter)(BSTR*), const char* member) {
  comrt::Bstr text;
  CheckEngineResult(member, (object->*getter)(text.Put()));
  return TakeBstr(text);
}

// Reads the per-placement properties of a frame, which take the placement's position as their
// first argument.
template <class Value>
Value GetAt(IFlashFrame* frame, HRESULT (STDMETHODCALLTYPE IFlashFrame::*getter)(LONG, Value*), LONG index,
            const char* member) {
  Value value{};
  CheckEngineResult(member, (frame->*getter)(index, &value));
  return value;
}

// Any non-zero BOOL counts as true.
bool Flag(BOOL value) { return value != FALSE; }

// A character item through the members all character kinds begin with.
template <class Item>
comrt::ComPtr<IFlashCharacter> Base(const comrt::ComPtr<Item>& item) {
  // The common interface is reached through the item's own pointer, with no QueryInterface call. A
  // null item gives a null result, and Character then returns nullopt.
  return comrt::ComPtr<IFlashCharacter>(item.Get());
}

}  // namespace

// Fetches the item from its kind's own collection and views it through the common character
// interface.
comrt::ComPtr<IFlashCharacter> TFlashMain::CharacterItem(ResKind kind, int index) {
  IFlashMain& main = Main();
  switch (kind) {
    case rkImage: return Base(FetchItem(main, &IFlashMain::get_FlashImageItem, index));
    case rkShape: return Base(FetchItem(main, &IFlashMain::get_FlashShapeItem, index));
    case rkMorph: return Base(FetchItem(main, &IFlashMain::get_FlashMorphItem, index));
    case rkSound: return Base(FetchItem(main, &IFlashMain::get_FlashSoundItem, index));
    case rkVideo: return Base(FetchItem(main, &IFlashMain::get_FlashVideoItem, index));
    case rkFont: return Base(FetchItem(main, &IFlashMain::get_FlashFontItem, index));
    case rkText: return Base(FetchItem(main, &IFlashMain::get_FlashTextItem, index));
    case rkButton: return Base(FetchItem(main, &IFlashMain::get_FlashButtonItem, index));
    case rkSprite: return Base(FetchItem(main, &IFlashMain::get_FlashSpriteItem, index));
    case rkOther: return Base(FetchItem(main, &IFlashMain::get_FlashOtherItem, index));
    // rkScript, rkAS3Script and rkFrame have no case above, so Character returns nullopt for them.
    default: return {};  // scripts and frames have no character part
  }
}

// Each common property is read with its own call. If any one fails the call throws, and the
// properties already read are discarded.
std::optional<CharacterInfo> TFlashMain::Character(ResKind kind, int index) {
  comrt::ComPtr<IFlashCharacter> item = CharacterItem(kind, index);
  if (!item) return std::nullopt;
  IFlashCharacter* c = item.Get();
  CharacterInfo info;
  info.tagTypeName = GetText(c, &IFlashCharacter::get_TagTypeName, "TagTypeName");
  info.tagTypeId = Get(c, &IFlashCharacter::get_TagTypeID, "TagTypeID");
  info.characterId = Get(c, &IFlashCharacter::get_CharacterID, "CharacterID");
  info.dataOffset = Get(c, &IFlashCharacter::get_DataOffset, "DataOffset");
  info.dataSize = Get(c, &IFlashCharacter::get_DataSize, "DataSize");
  info.boundXmin = Get(c, &IFlashCharacter::get_BoundXmin, "BoundXmin");
  info.boundXmax = Get(c, &IFlashCharacter::get_BoundXmax, "BoundXmax");
  info.boundYmin = Get(c, &IFlashCharacter::get_BoundYmin, "BoundYmin");
  info.boundYmax = Get(c, &IFlashCharacter::get_BoundYmax, "BoundYmax");
  return info;
}

// Image, Sound, Font, Text and Script each fetch their item again and read only the members after
// the common ones; Character reads those separately.
std::optional<ImageInfo> TFlashMain::Image(int index) {
  comrt::ComPtr<IFlashImage> item = FetchItem(Main(), &IFlashMain::get_FlashImageItem, index);
  if (!item) return std::nullopt;
  ImageInfo info;
  info.format = Get(item.Get(), &IFlashImage::get_Format, "Format");
  return info;
}

std::optional<SoundInfo> TFlashMain::Sound(int index) {
  comrt::ComPtr<IFlashSound> item = FetchItem(Main(), &IFlashMain::get_FlashSoundItem, index);
  if (!item) return std::nullopt;
  IFlashSound* s = item.Get();
  SoundInfo info;
  info.format = Get(s, &IFlashSound::get_Format, "Format");
  info.sampleRate = Get(s, &IFlashSound::get_SampleRate, "SampleRate");
  info.sampleSize = Get(s, &IFlashSound::get_SampleSize, "SampleSize");
  info.sampleType = Get(s, &IFlashSound::get_SampleType, "SampleType");
  info.sampleCount = Get(s, &IFlashSound::get_SampleCount, "SampleCount");
  info.isStreamSound = Flag(Get(s, &IFlashSound::get_IsStreamSound, "IsStreamSound"));
  return info;
}

std::optional<FontInfo> TFlashMain::Font(int index) {
  comrt::ComPtr<IFlashFont> item = FetchItem(Main(), &IFlashMain::get_FlashFontItem, index);
  if (!item) return std::nullopt;
  IFlashFont* f = item.Get();
  FontInfo info;
  info.fontName = GetText(f, &IFlashFont::get_FontName, "FontName");
  info.encoding = Get(f, &IFlashFont::get_Encoding, "Encoding");
  info.languageCode = Get(f, &IFlashFont::get_LanguageCode, "LanguageCode");
  info.isItalic = Flag(Get(f, &IFlashFont::get_IsItalic, "IsItalic"));
  info.isBold = Flag(Get(f, &IFlashFont::get_IsBold, "IsBold"));
  info.codeTable = GetText(f, &IFlashFont::get_CodeTable, "CodeTable");
  return info;
}

std::optional<TextInfo> TFlashMain::Text(int index) {
  comrt::ComPtr<IFlashText> item = FetchItem(Main(), &IFlashMain::get_FlashTextItem, index);
  if (!item) return std::nullopt;
  IFlashText* t = item.Get();
  TextInfo info;
  info.usingFontName = GetText(t, &IFlashText::get_UsingFontName, "UsingFontName");
  info.usingFontId = Get(t, &IFlashText::get_UsingFontID, "UsingFontID");
  info.textString = GetText(t, &IFlashText::get_TextString, "TextString");
  info.colorR = Get(t, &IFlashText::get_ColorR, "ColorR");
  info.colorG = Get(t, &IFlashText::get_ColorG, "ColorG");
  info.colorB = Get(t, &IFlashText::get_ColorB, "ColorB");
  info.colorA = Get(t, &IFlashText::get_ColorA, "ColorA");
  info.variableName = GetText(t, &IFlashText::get_VariableName, "VariableName");
  // For a static text the engine does not answer the edit-text properties, so Get's default of
  // zero or false stands.
  info.usingFontHeight = Get(t, &IFlashText::get_UsingFontHeight, "UsingFontHeight");
  info.leftMargin = Get(t, &IFlashText::get_LeftMargin, "LeftMargin");
  info.rightMargin = Get(t, &IFlashText::get_RightMargin, "RightMargin");
  info.indent = Get(t, &IFlashText::get_Indent, "Indent");
  info.leading = Get(t, &IFlashText::get_Leading, "Leading");
  info.isWordWrap = Flag(Get(t, &IFlashText::get_IsWordWrap, "IsWordWrap"));
  info.isMultiline = Flag(Get(t, &IFlashText::get_IsMultiline, "IsMultiline"));
  info.isPassword = Flag(Get(t, &IFlashText::get_IsPassword, "IsPassword"));
  info.isReadOnly = Flag(Get(t, &IFlashText::get_IsReadOnly, "IsReadOnly"));
  info.isAutoSize = Flag(Get(t, &IFlashText::get_IsAutoSize, "IsAutoSize"));
  return info;
}

std::optional<ScriptInfo> TFlashMain::Script(int index) {
  comrt::ComPtr<IFlashScript> item = FetchItem(Main(), &IFlashMain::get_FlashScriptItem, index);
  if (!item) return std::nullopt;
  IFlashScript* s = item.Get();
  ScriptInfo info;
  info.ownerType = Get(s, &IFlashScript::get_OwnerType, "OwnerType");
  info.ownerId = Get(s, &IFlashScript::get_OwnerID, "OwnerID");
  info.lineCount = Get(s, &IFlashScript::get_LineCount, "LineCount");
  info.scriptName = GetText(s, &IFlashScript::get_ScriptName, "ScriptName");
  return info;
}

std::optional<QString> TFlashMain::ScriptText(int index) {
  comrt::ComPtr<IFlashScript> item = FetchItem(Main(), &IFlashMain::get_FlashScriptItem, index);
  if (!item) return std::nullopt;
  return GetText(item.Get(), &IFlashScript::get_ScriptText, "ScriptText");
}

// A missing sprite reads as 0 frames. Counts above the int range are capped like ItemCount's.
int TFlashMain::SubFrameCount(int spriteIndex) {
  comrt::ComPtr<IFlashSprite> sprite = FetchItem(Main(), &IFlashMain::get_FlashSpriteItem, spriteIndex);
  if (!sprite) return 0;
  const ULONG count = Get(sprite.Get(), &IFlashSprite::get_SubFrameCount, "SubFrameCount");
  return static_cast<int>(std::min<ULONG>(count, 0x7FFFFFFF));
}

comrt::ComPtr<IFlashFrame> TFlashMain::FrameItem(const ItemRef& frame) {
  // A main-timeline frame comes straight from the frame collection. A sprite's frame needs kind
  // rkSprite and a subFrame of 0 or more, and is then fetched through the sprite's SubFrameItem.
  // Any other ref gives null.
  if (frame.kind == rkFrame) return FetchItem(Main(), &IFlashMain::get_FlashFrameItem, frame.index);
  if (!frame.IsSpriteFrame()) return {};
  comrt::ComPtr<IFlashSprite> sprite = FetchItem(Main(), &IFlashMain::get_FlashSpriteItem, frame.index);
  if (!sprite) return {};
  comrt::ComPtr<IFlashFrame> item;
  // Whether the sub-frame exists is left to the engine: the result is null when it writes no item,
  // and a failed call throws.
  CheckEngineResult("SubFrameItem", sprite->get_SubFrameItem(frame.subFrame, item.Put()));
  return item;
}

// FrameIndex and Placements both resolve the ref through FrameItem, so they accept the same refs
// and give nullopt for the same ones.
std::optional<uint32_t> TFlashMain::FrameIndex(const ItemRef& frame) {
  comrt::ComPtr<IFlashFrame> item = FrameItem(frame);
  if (!item) return std::nullopt;
  return Get(item.Get(), &IFlashFrame::get_FrameIndex, "FrameIndex");
}

std::optional<std::vector<Placement>> TFlashMain::Placements(const ItemRef& frame) {
  comrt::ComPtr<IFlashFrame> item = FrameItem(frame);
  if (!item) return std::nullopt;
  IFlashFrame* f = item.Get();
  const ULONG count = Get(f, &IFlashFrame::get_ItemCount, "ItemCount");
  std::vector<Placement> placements;
  // The bound keeps each position inside LONG's positive range when it is cast.
  for (ULONG k = 0; k < count && k < 0x7FFFFFFF; ++k) {
    const auto at = static_cast<LONG>(k);
    Placement p;
    p.depth = GetAt(f, &IFlashFrame::get_Depth, at, "Depth");
    p.characterType = GetAt(f, &IFlashFrame::get_CharacterType, at, "CharacterType");
    p.characterId = GetAt(f, &IFlashFrame::get_CharacterID, at, "CharacterID");
    // The name and the colour transform are BSTR properties that take a position, so they are read
    // directly rather than through GetAt.
    comrt::Bstr name;
    CheckEngineResult("CharacterName", f->get_CharacterName(at, name.Put()));
    p.characterName = TakeBstr(name);
    p.translateX = GetAt(f, &IFlashFrame::get_TranslateX, at, "TranslateX");
    p.translateY = GetAt(f, &IFlashFrame::get_TranslateY, at, "TranslateY");
    p.scaleX = GetAt(f, &IFlashFrame::get_ScaleX, at, "ScaleX");
    p.scaleY = GetAt(f, &IFlashFrame::get_ScaleY, at, "ScaleY");
    p.rotateSkew1 = GetAt(f, &IFlashFrame::get_RotateSkew1th, at, "RotateSkew1th");
    p.rotateSkew2 = GetAt(f, &IFlashFrame::get_RotateSkew2nd, at, "RotateSkew2nd");
    comrt::Bstr transform;
    CheckEngineResult("ColorTransform", f->get_ColorTransform(at, transform.Put()));
    p.colorTransform = TakeBstr(transform);
    placements.push_back(std::move(p));
  }
  return placements;
}

namespace {

// Calls the ExportSWF member of an item that may be null; false when it is.
template <class Item>
bool CallExportSWF(const comrt::ComPtr<Item>& item, const QString& path) {
  // A missing item returns false without calling the engine; a failing call throws.
  if (!item) return false;
  CheckEngineResult("ExportSWF", item->ExportSWF(ToBstr(path).Get()));
  return true;
}

}  // namespace

bool TFlashMain::ExportSWF(const ItemRef& item, const QString& path) {
  IFlashMain& main = Main();
  // Frames of either timeline go through FrameItem. Main() above has already started the engine,
  // even for a kind that exports nothing.
  if (item.kind == rkFrame || item.IsSpriteFrame()) return CallExportSWF(FrameItem(item), path);
  switch (item.kind) {
    case rkImage: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashImageItem, item.index), path);
    case rkShape: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashShapeItem, item.index), path);
    case rkMorph: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashMorphItem, item.index), path);
    case rkSound: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashSoundItem, item.index), path);
    case rkVideo: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashVideoItem, item.index), path);
    case rkFont: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashFontItem, item.index), path);
    case rkText: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashTextItem, item.index), path);
    case rkButton: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashButtonItem, item.index), path);
    case rkSprite: return CallExportSWF(FetchItem(main, &IFlashMain::get_FlashSpriteItem, item.index), path);
    default: return false;  // scripts and other items export no movie
  }
}

// Unlike ExportSWF, only frame refs qualify; any other ref gives false.
bool TFlashMain::ExportSWFFrom(const ItemRef& frame, const QString& path) {
  comrt::ComPtr<IFlashFrame> item = FrameItem(frame);
  if (!item) return false;
  CheckEngineResult("ExportSWFFrom", item->ExportSWFFrom(ToBstr(path).Get()));
  return true;
}

// ReplaceImage and ReplaceText return false only when the item is missing. A successful call
// returns true even when the engine rejects the new content.
bool TFlashMain::ReplaceImage(int index, const QString& picture) {
  comrt::ComPtr<IFlashImage> item = FetchItem(Main(), &IFlashMain::get_FlashImageItem, index);
  if (!item) return false;
  CheckEngineResult("ReplaceImage", item->ReplaceImage(ToBstr(picture).Get()));
  return true;
}

bool TFlashMain::ReplaceText(int index, const QString& text, uint32_t fontId, uint32_t color, int alpha) {
  comrt::ComPtr<IFlashText> item = FetchItem(Main(), &IFlashMain::get_FlashTextItem, index);
  if (!item) return false;
  // Alpha is clamped before the byte cast, so 300 becomes 255 and -5 becomes 0.
  CheckEngineResult("ReplaceText", item->ReplaceText(ToBstr(text).Get(), fontId, color,
                                                     static_cast<BYTE>(std::clamp(alpha, 0, 255))));
  return true;
}
