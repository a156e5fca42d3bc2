// TarnwickLib: the engine's type library as a C++ header, shared by the engine and its clients.
//
// It holds the identities of the library, its coclasses and interfaces, every interface with its members in
// type-library order, the dispatch ids of the three events and the error codes the error event carries. The vtable
// order of each interface is the binary contract between the engine and its clients: every dual interface begins
// with the slots of IDispatch, then its members in the order below, a property's get before its put. Dispatch ids
// are given in comments; only those of the events are used at run time.
//
// Results: every member returns S_OK or S_FALSE (a problem is reported as an error event and S_FALSE), E_POINTER for
// a null out-pointer. Strings are BSTRs: a returned string is the caller's to free, a null BSTR argument is an empty
// text. Booleans: -1 true, 0 false, except where a member says 1.
#pragma once

#include "engine/com/engine_error.h"
#include "platform/com/comrt.h"

// ---- identities ------------------------------------------------------------------------------------------------

// Type library "Tarnwick 1.0 Type Library", version 1.0.
// {761CEF73-8BD8-4613-9E39-014F5466B530}
inline constexpr GUID LIBID_TarnwickLib = {
    0x761CEF73, 0x8BD8, 0x4613, {0x9E, 0x39, 0x01, 0x4F, 0x54, 0x66, 0xB5, 0x30}};
inline constexpr WORD kTarnwickLibMajor = 1;
inline constexpr WORD kTarnwickLibMinor = 0;
// The application id the server registers under the module name "Tarnwick".
// {3F5543E0-5C5D-45E8-B005-338C8C7A2A4A}
inline constexpr GUID APPID_Tarnwick = {0x3F5543E0, 0x5C5D, 0x45E8, {0xB0, 0x05, 0x33, 0x8C, 0x8C, 0x7A, 0x2A, 0x4A}};

// Coclasses, each registered as "Tarnwick.<name>.1" with the version-independent "Tarnwick.<name>".
// {CA5843D5-18E4-453A-B12C-1F073CE570DF}
inline constexpr GUID CLSID_FlashMain = {0xCA5843D5, 0x18E4, 0x453A, {0xB1, 0x2C, 0x1F, 0x07, 0x3C, 0xE5, 0x70, 0xDF}};
// {6E9C1B05-4AAC-439D-AE95-387A38208226}
inline constexpr GUID CLSID_FlashImage = {0x6E9C1B05, 0x4AAC, 0x439D, {0xAE, 0x95, 0x38, 0x7A, 0x38, 0x20, 0x82, 0x26}};
// {BE21375E-EBFA-4E1E-9385-633321F0DB59}
inline constexpr GUID CLSID_FlashShape = {0xBE21375E, 0xEBFA, 0x4E1E, {0x93, 0x85, 0x63, 0x33, 0x21, 0xF0, 0xDB, 0x59}};
// {3CA9FCEA-0D9F-419E-A591-FF6A9D70884B}
inline constexpr GUID CLSID_FlashMorph = {0x3CA9FCEA, 0x0D9F, 0x419E, {0xA5, 0x91, 0xFF, 0x6A, 0x9D, 0x70, 0x88, 0x4B}};
// {E8254598-3B16-42D4-83EE-EEBB2924C911}
inline constexpr GUID CLSID_FlashSound = {0xE8254598, 0x3B16, 0x42D4, {0x83, 0xEE, 0xEE, 0xBB, 0x29, 0x24, 0xC9, 0x11}};
// {144FE6AC-83A1-4330-9468-BD10C5856CAF}
inline constexpr GUID CLSID_FlashVideo = {0x144FE6AC, 0x83A1, 0x4330, {0x94, 0x68, 0xBD, 0x10, 0xC5, 0x85, 0x6C, 0xAF}};
// {95B5B0A4-C372-4368-8380-C079ED5AF7B3}
inline constexpr GUID CLSID_FlashFont = {0x95B5B0A4, 0xC372, 0x4368, {0x83, 0x80, 0xC0, 0x79, 0xED, 0x5A, 0xF7, 0xB3}};
// {5AFDC488-E341-4CB1-8672-4B6961DB76B1}
inline constexpr GUID CLSID_FlashText = {0x5AFDC488, 0xE341, 0x4CB1, {0x86, 0x72, 0x4B, 0x69, 0x61, 0xDB, 0x76, 0xB1}};
// {C8389AAF-7500-41B1-A415-27B7ED877AAF}
inline constexpr GUID CLSID_FlashButton = {
    0xC8389AAF, 0x7500, 0x41B1, {0xA4, 0x15, 0x27, 0xB7, 0xED, 0x87, 0x7A, 0xAF}};
// {8506D3DB-8D8C-47F8-9846-A285BB4114FC}
inline constexpr GUID CLSID_FlashSprite = {
    0x8506D3DB, 0x8D8C, 0x47F8, {0x98, 0x46, 0xA2, 0x85, 0xBB, 0x41, 0x14, 0xFC}};
// {9FE88857-2BC8-418D-A119-2A83F1878AD1}
inline constexpr GUID CLSID_FlashScript = {
    0x9FE88857, 0x2BC8, 0x418D, {0xA1, 0x19, 0x2A, 0x83, 0xF1, 0x87, 0x8A, 0xD1}};
// {93F8A211-5F57-4D7C-BBCE-0F9B2A18F0ED}
inline constexpr GUID CLSID_FlashOther = {0x93F8A211, 0x5F57, 0x4D7C, {0xBB, 0xCE, 0x0F, 0x9B, 0x2A, 0x18, 0xF0, 0xED}};
// {921879A3-087D-49B8-9C78-BA335E8517F0}
inline constexpr GUID CLSID_FlashFrame = {0x921879A3, 0x087D, 0x49B8, {0x9C, 0x78, 0xBA, 0x33, 0x5E, 0x85, 0x17, 0xF0}};
// {CDA5B4C0-9144-4DC0-835E-285252FC3250}
inline constexpr GUID CLSID_Config = {0xCDA5B4C0, 0x9144, 0x4DC0, {0x83, 0x5E, 0x28, 0x52, 0x52, 0xFC, 0x32, 0x50}};
// {71907F62-3DC9-44E0-8272-258D35D15929}
inline constexpr GUID CLSID_FlashLabel = {0x71907F62, 0x3DC9, 0x44E0, {0x82, 0x72, 0x25, 0x8D, 0x35, 0xD1, 0x59, 0x29}};

// Interfaces: the default interface of each coclass, and the source interface of FlashMain.
// {B304BDB3-5750-4308-AF14-DE61AEC65FB7}
inline constexpr GUID IID_IFlashMain = {0xB304BDB3, 0x5750, 0x4308, {0xAF, 0x14, 0xDE, 0x61, 0xAE, 0xC6, 0x5F, 0xB7}};
// {6B00C86C-67F8-460B-AB94-88E7883D10F4}
inline constexpr GUID IID_IFlashImage = {0x6B00C86C, 0x67F8, 0x460B, {0xAB, 0x94, 0x88, 0xE7, 0x88, 0x3D, 0x10, 0xF4}};
// {6D7EE7BF-633C-4B34-AB4F-47DED85825BA}
inline constexpr GUID IID_IFlashShape = {0x6D7EE7BF, 0x633C, 0x4B34, {0xAB, 0x4F, 0x47, 0xDE, 0xD8, 0x58, 0x25, 0xBA}};
// {E2BDA8FE-5B13-40C1-8D97-ABDC04BE080D}
inline constexpr GUID IID_IFlashMorph = {0xE2BDA8FE, 0x5B13, 0x40C1, {0x8D, 0x97, 0xAB, 0xDC, 0x04, 0xBE, 0x08, 0x0D}};
// {5ABBE141-5B9C-4887-B436-FC429CA2451D}
inline constexpr GUID IID_IFlashSound = {0x5ABBE141, 0x5B9C, 0x4887, {0xB4, 0x36, 0xFC, 0x42, 0x9C, 0xA2, 0x45, 0x1D}};
// {D94E835F-209C-4678-995D-11C3307F736D}
inline constexpr GUID IID_IFlashVideo = {0xD94E835F, 0x209C, 0x4678, {0x99, 0x5D, 0x11, 0xC3, 0x30, 0x7F, 0x73, 0x6D}};
// {734DB6EB-818C-41A5-BF85-0974DC6980F0}
inline constexpr GUID IID_IFlashFont = {0x734DB6EB, 0x818C, 0x41A5, {0xBF, 0x85, 0x09, 0x74, 0xDC, 0x69, 0x80, 0xF0}};
// {D84EBD1A-81A9-432A-B10E-661B6C6C5B76}
inline constexpr GUID IID_IFlashText = {0xD84EBD1A, 0x81A9, 0x432A, {0xB1, 0x0E, 0x66, 0x1B, 0x6C, 0x6C, 0x5B, 0x76}};
// {B451B149-4785-4DDF-A98E-4BB6B23746EB}
inline constexpr GUID IID_IFlashButton = {0xB451B149, 0x4785, 0x4DDF, {0xA9, 0x8E, 0x4B, 0xB6, 0xB2, 0x37, 0x46, 0xEB}};
// {4EBF8A21-7EB9-4CBF-9355-244DE08F528A}
inline constexpr GUID IID_IFlashSprite = {0x4EBF8A21, 0x7EB9, 0x4CBF, {0x93, 0x55, 0x24, 0x4D, 0xE0, 0x8F, 0x52, 0x8A}};
// {6375F74D-6162-4329-A12F-5F026401EAB8}
inline constexpr GUID IID_IFlashScript = {0x6375F74D, 0x6162, 0x4329, {0xA1, 0x2F, 0x5F, 0x02, 0x64, 0x01, 0xEA, 0xB8}};
// {D714294B-6266-457F-A9A6-E080CBCCECAC}
inline constexpr GUID IID_IFlashOther = {0xD714294B, 0x6266, 0x457F, {0xA9, 0xA6, 0xE0, 0x80, 0xCB, 0xCC, 0xEC, 0xAC}};
// {836ED4A3-68E1-4466-91EF-5C520CD31339}
inline constexpr GUID IID_IFlashFrame = {0x836ED4A3, 0x68E1, 0x4466, {0x91, 0xEF, 0x5C, 0x52, 0x0C, 0xD3, 0x13, 0x39}};
// {7C9EEF41-742D-435B-B469-3B27FF5DB71F}
inline constexpr GUID IID_IConfig = {0x7C9EEF41, 0x742D, 0x435B, {0xB4, 0x69, 0x3B, 0x27, 0xFF, 0x5D, 0xB7, 0x1F}};
// {3898A586-3FF7-4B33-A7BB-6E8D83288D83}
inline constexpr GUID IID_IFlashLabel = {0x3898A586, 0x3FF7, 0x4B33, {0xA7, 0xBB, 0x6E, 0x8D, 0x83, 0x28, 0x8D, 0x83}};
// {375631A7-2220-4B60-9601-07E7C385691E}
inline constexpr GUID DIID__IFlashMainEvents = {
    0x375631A7, 0x2220, 0x4B60, {0x96, 0x01, 0x07, 0xE7, 0xC3, 0x85, 0x69, 0x1E}};

// ---- events ----------------------------------------------------------------------------------------------------

// _IFlashMainEvents is a dispinterface: a sink implements IDispatch (or answers DIID__IFlashMainEvents with it),
// and each event arrives as Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD) with one positional
// argument, on the thread that connected the sink, while that thread pumps its apartment.
inline constexpr DISPID DISPID_OnParseProcess = 1;   // (VT_UI1 bProcess) parse progress 0-100; 100 means done
inline constexpr DISPID DISPID_OnExportProcess = 2;  // (VT_UI1 bProcess) export progress 0-100; 100 means done
inline constexpr DISPID DISPID_OnErrorEvents = 3;    // (VT_UI4 uErrorCode) an EngineError code

// ---- interfaces ------------------------------------------------------------------------------------------------

struct IConfig;
struct IFlashImage;
struct IFlashShape;
struct IFlashMorph;
struct IFlashSound;
struct IFlashVideo;
struct IFlashFont;
struct IFlashText;
struct IFlashButton;
struct IFlashSprite;
struct IFlashFrame;
struct IFlashScript;
struct IFlashOther;
struct IFlashLabel;

// The main object: one open movie, its header, its item collections, the export queue and the worker threads.
struct IFlashMain : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Version(FLOAT* pVal) = 0;     // 0x01
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;         // 0x02
  virtual HRESULT STDMETHODCALLTYPE get_Company(BSTR* pVal) = 0;      // 0x03
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;  // 0x04
  virtual HRESULT STDMETHODCALLTYPE get_FileName(BSTR* pVal) = 0;     // 0x05
  // The document's copy of the movie (header and uncompressed body); valid in this process while it is open.
  virtual HRESULT STDMETHODCALLTYPE get_SWFDataAddr(BYTE** pVal) = 0;                   // 0x06
  virtual HRESULT STDMETHODCALLTYPE get_SWFDataSize(ULONG* pVal) = 0;                   // 0x07
  virtual HRESULT STDMETHODCALLTYPE get_SWFVersion(BYTE* pVal) = 0;                     // 0x08
  virtual HRESULT STDMETHODCALLTYPE get_IsCompressed(BOOL* pVal) = 0;                   // 0x09
  virtual HRESULT STDMETHODCALLTYPE get_FrameCount(USHORT* pVal) = 0;                   // 0x0A
  virtual HRESULT STDMETHODCALLTYPE get_FrameRateOrg(FLOAT* pVal) = 0;                  // 0x0B
  virtual HRESULT STDMETHODCALLTYPE get_FrameRate(FLOAT* pVal) = 0;                     // 0x0C
  virtual HRESULT STDMETHODCALLTYPE put_FrameRate(FLOAT newVal) = 0;                    // 0x0C
  virtual HRESULT STDMETHODCALLTYPE get_MovieWidth(ULONG* pVal) = 0;                    // 0x0D, pixels
  virtual HRESULT STDMETHODCALLTYPE put_MovieWidth(ULONG newVal) = 0;                   // 0x0D
  virtual HRESULT STDMETHODCALLTYPE get_MovieHeight(ULONG* pVal) = 0;                   // 0x0E, pixels
  virtual HRESULT STDMETHODCALLTYPE put_MovieHeight(ULONG newVal) = 0;                  // 0x0E
  virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(OLE_COLOR* pVal) = 0;           // 0x0F, red in the lowest byte
  virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(OLE_COLOR newVal) = 0;          // 0x0F
  virtual HRESULT STDMETHODCALLTYPE get_IsFlashFile(BSTR strFilePath, BOOL* pVal) = 0;  // 0x10
  virtual HRESULT STDMETHODCALLTYPE get_IsModified(BOOL* pVal) = 0;                     // 0x11
  virtual HRESULT STDMETHODCALLTYPE OpenFileFromSWF(BSTR strFilePath) = 0;              // 0x12
  virtual HRESULT STDMETHODCALLTYPE OpenFileFromEXE(BSTR strFilePath) = 0;              // 0x13
  virtual HRESULT STDMETHODCALLTYPE SaveFile() = 0;                                     // 0x14
  virtual HRESULT STDMETHODCALLTYPE SaveFileAsSWF(BSTR strFilePath, BYTE bLevel) = 0;   // 0x16
  virtual HRESULT STDMETHODCALLTYPE SaveFileAsEXE(BSTR strFilePath, BYTE bLevel) = 0;   // 0x15
  virtual HRESULT STDMETHODCALLTYPE CloseFile() = 0;                                    // 0x17
  virtual HRESULT STDMETHODCALLTYPE ParseSWF() = 0;                                     // 0x18
  virtual HRESULT STDMETHODCALLTYPE AddExport(ULONG uCharacterID, BYTE bKind) = 0;      // 0x19
  virtual HRESULT STDMETHODCALLTYPE ExportBatch(BSTR strOutputFolder) = 0;              // 0x1A
  virtual HRESULT STDMETHODCALLTYPE ExportGroup(BSTR strOutputFolder, BYTE bKind) = 0;  // 0x1B
  virtual HRESULT STDMETHODCALLTYPE ExportAllRes(BSTR strOutputFolder) = 0;             // 0x1C
  virtual HRESULT STDMETHODCALLTYPE ExportFLA(BSTR strOutputFolder, BYTE bLevel) = 0;   // 0x1D
  virtual HRESULT STDMETHODCALLTYPE EXE2SWF(BSTR strExePath, BSTR strSwfPath) = 0;      // 0x1E
  virtual HRESULT STDMETHODCALLTYPE SWF2EXE(BSTR strSwfPath, BSTR strExePath) = 0;      // 0x1F
  // The item collections: the number of items of a kind, and the item at a zero-based index with a reference
  // for the caller (null with S_FALSE and error 14 for an index out of range, negative ones included).
  virtual HRESULT STDMETHODCALLTYPE get_FlashImageCount(ULONG* pVal) = 0;                      // 0x20
  virtual HRESULT STDMETHODCALLTYPE get_FlashImageItem(LONG index, IFlashImage** pVal) = 0;    // 0x21
  virtual HRESULT STDMETHODCALLTYPE get_FlashShapeCount(ULONG* pVal) = 0;                      // 0x22
  virtual HRESULT STDMETHODCALLTYPE get_FlashShapeItem(LONG index, IFlashShape** pVal) = 0;    // 0x23
  virtual HRESULT STDMETHODCALLTYPE get_FlashMorphCount(ULONG* pVal) = 0;                      // 0x24
  virtual HRESULT STDMETHODCALLTYPE get_FlashMorphItem(LONG index, IFlashMorph** pVal) = 0;    // 0x25
  virtual HRESULT STDMETHODCALLTYPE get_FlashSoundCount(ULONG* pVal) = 0;                      // 0x26
  virtual HRESULT STDMETHODCALLTYPE get_FlashSoundItem(LONG index, IFlashSound** pVal) = 0;    // 0x27
  virtual HRESULT STDMETHODCALLTYPE get_FlashVideoCount(ULONG* pVal) = 0;                      // 0x28
  virtual HRESULT STDMETHODCALLTYPE get_FlashVideoItem(LONG index, IFlashVideo** pVal) = 0;    // 0x29
  virtual HRESULT STDMETHODCALLTYPE get_FlashFontCount(ULONG* pVal) = 0;                       // 0x2A
  virtual HRESULT STDMETHODCALLTYPE get_FlashFontItem(LONG index, IFlashFont** pVal) = 0;      // 0x2B
  virtual HRESULT STDMETHODCALLTYPE get_FlashTextCount(ULONG* pVal) = 0;                       // 0x2C
  virtual HRESULT STDMETHODCALLTYPE get_FlashTextItem(LONG index, IFlashText** pVal) = 0;      // 0x2D
  virtual HRESULT STDMETHODCALLTYPE get_FlashButtonCount(ULONG* pVal) = 0;                     // 0x2E
  virtual HRESULT STDMETHODCALLTYPE get_FlashButtonItem(LONG index, IFlashButton** pVal) = 0;  // 0x2F
  virtual HRESULT STDMETHODCALLTYPE get_FlashSpriteCount(ULONG* pVal) = 0;                     // 0x30
  virtual HRESULT STDMETHODCALLTYPE get_FlashSpriteItem(LONG index, IFlashSprite** pVal) = 0;  // 0x31
  virtual HRESULT STDMETHODCALLTYPE get_FlashFrameCount(ULONG* pVal) = 0;                      // 0x32, main timeline
  virtual HRESULT STDMETHODCALLTYPE get_FlashFrameItem(LONG index, IFlashFrame** pVal) = 0;    // 0x33
  virtual HRESULT STDMETHODCALLTYPE get_FlashScriptCount(ULONG* pVal) = 0;                     // 0x34
  virtual HRESULT STDMETHODCALLTYPE get_FlashScriptItem(LONG index, IFlashScript** pVal) = 0;  // 0x35
  virtual HRESULT STDMETHODCALLTYPE get_FlashOtherCount(ULONG* pVal) = 0;                      // 0x36
  virtual HRESULT STDMETHODCALLTYPE get_FlashOtherItem(LONG index, IFlashOther** pVal) = 0;    // 0x37
  virtual HRESULT STDMETHODCALLTYPE get_Config(IConfig** pVal) = 0;                            // 0x38
  virtual HRESULT STDMETHODCALLTYPE get_IsReady(BOOL* pVal) = 0;                               // 0x39
  virtual HRESULT STDMETHODCALLTYPE ReadHeaderInfo(BSTR strFilePath) = 0;                      // 0x3A
  virtual HRESULT STDMETHODCALLTYPE GetPathFromDecompiler(BSTR* pVal) = 0;                     // 0x3B
  virtual HRESULT STDMETHODCALLTYPE get_FlashLabelCount(ULONG* pVal) = 0;                      // 0x3C
  virtual HRESULT STDMETHODCALLTYPE get_FlashLabelItem(LONG index, IFlashLabel** pVal) = 0;    // 0x3D
};

// The nine members, dispatch ids 1 to 9, that the ten character interfaces begin with. It is a C++ base for
// their common vtable part, not an interface of its own: it has no IID and no object answers for it.
struct IFlashCharacter : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_TagTypeName(BSTR* pVal) = 0;   // 1
  virtual HRESULT STDMETHODCALLTYPE get_TagTypeID(USHORT* pVal) = 0;   // 2
  virtual HRESULT STDMETHODCALLTYPE get_CharacterID(ULONG* pVal) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_DataOffset(ULONG* pVal) = 0;   // 4
  virtual HRESULT STDMETHODCALLTYPE get_DataSize(ULONG* pVal) = 0;     // 5
  virtual HRESULT STDMETHODCALLTYPE get_BoundXmin(LONG* pVal) = 0;     // 6, twips
  virtual HRESULT STDMETHODCALLTYPE get_BoundXmax(LONG* pVal) = 0;     // 7
  virtual HRESULT STDMETHODCALLTYPE get_BoundYmin(LONG* pVal) = 0;     // 8
  virtual HRESULT STDMETHODCALLTYPE get_BoundYmax(LONG* pVal) = 0;     // 9
};

struct IFlashImage : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE get_Format(BYTE* pVal) = 0;           // 10: 0 BMP, 1 JPEG, 2 PNG, 3 PCX
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 11
  virtual HRESULT STDMETHODCALLTYPE ExportImage(BSTR strFilePath) = 0;    // 12
  virtual HRESULT STDMETHODCALLTYPE ExportBitmap(BSTR strFilePath) = 0;   // 13
  virtual HRESULT STDMETHODCALLTYPE ReplaceImage(BSTR strFilePath) = 0;   // 14
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 15
};

struct IFlashShape : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 10
  virtual HRESULT STDMETHODCALLTYPE ExportSVG(BSTR strFilePath) = 0;      // 11
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 12
};

struct IFlashMorph : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 10
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 11
};

struct IFlashSound : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE get_Format(BYTE* pVal) = 0;           // 10
  virtual HRESULT STDMETHODCALLTYPE get_SampleRate(BYTE* pVal) = 0;       // 11
  virtual HRESULT STDMETHODCALLTYPE get_SampleSize(BYTE* pVal) = 0;       // 12
  virtual HRESULT STDMETHODCALLTYPE get_SampleType(BYTE* pVal) = 0;       // 13
  virtual HRESULT STDMETHODCALLTYPE get_SampleCount(ULONG* pVal) = 0;     // 14
  virtual HRESULT STDMETHODCALLTYPE get_IsStreamSound(BOOL* pVal) = 0;    // 15: 1 true
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 16
  virtual HRESULT STDMETHODCALLTYPE ExportSound(BSTR strFilePath) = 0;    // 17
  virtual HRESULT STDMETHODCALLTYPE ReplaceSound(BSTR strFilePath) = 0;   // 18
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 19
};

struct IFlashVideo : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 10
  virtual HRESULT STDMETHODCALLTYPE ExportFLV(BSTR strFilePath) = 0;      // 11
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 12
};

struct IFlashFont : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE get_FontName(BSTR* pVal) = 0;         // 10
  virtual HRESULT STDMETHODCALLTYPE get_Encoding(BYTE* pVal) = 0;         // 11: 1 ANSI, 2 Shift-JIS, 0 neither
  virtual HRESULT STDMETHODCALLTYPE get_LanguageCode(BYTE* pVal) = 0;     // 12
  virtual HRESULT STDMETHODCALLTYPE get_IsItalic(BOOL* pVal) = 0;         // 13: 1 true
  virtual HRESULT STDMETHODCALLTYPE get_IsBold(BOOL* pVal) = 0;           // 14: 1 true
  virtual HRESULT STDMETHODCALLTYPE get_CodeTable(BSTR* pVal) = 0;        // 15
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 16
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 17
};

struct IFlashText : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE get_UsingFontName(BSTR* pVal) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE get_UsingFontID(ULONG* pVal) = 0;   // 11
  virtual HRESULT STDMETHODCALLTYPE get_TextString(BSTR* pVal) = 0;     // 12
  virtual HRESULT STDMETHODCALLTYPE get_ColorR(BYTE* pVal) = 0;         // 13
  virtual HRESULT STDMETHODCALLTYPE get_ColorG(BYTE* pVal) = 0;         // 14
  virtual HRESULT STDMETHODCALLTYPE get_ColorB(BYTE* pVal) = 0;         // 15
  virtual HRESULT STDMETHODCALLTYPE get_ColorA(BYTE* pVal) = 0;         // 16
  // The edit-text properties (17 to 27): for a static text 0 or an empty text with S_FALSE.
  virtual HRESULT STDMETHODCALLTYPE get_VariableName(BSTR* pVal) = 0;       // 17
  virtual HRESULT STDMETHODCALLTYPE get_UsingFontHeight(USHORT* pVal) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE get_LeftMargin(USHORT* pVal) = 0;       // 19
  virtual HRESULT STDMETHODCALLTYPE get_RightMargin(USHORT* pVal) = 0;      // 20
  virtual HRESULT STDMETHODCALLTYPE get_Indent(USHORT* pVal) = 0;           // 21
  virtual HRESULT STDMETHODCALLTYPE get_Leading(SHORT* pVal) = 0;           // 22
  virtual HRESULT STDMETHODCALLTYPE get_IsWordWrap(BOOL* pVal) = 0;         // 23
  virtual HRESULT STDMETHODCALLTYPE get_IsMultiline(BOOL* pVal) = 0;        // 24
  virtual HRESULT STDMETHODCALLTYPE get_IsPassword(BOOL* pVal) = 0;         // 25
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* pVal) = 0;         // 26
  virtual HRESULT STDMETHODCALLTYPE get_IsAutoSize(BOOL* pVal) = 0;         // 27
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;        // 28
  virtual HRESULT STDMETHODCALLTYPE ExportText(BSTR strFilePath) = 0;       // 29
  // The first argument carries the new text; uFontID has no effect.
  virtual HRESULT STDMETHODCALLTYPE ReplaceText(BSTR strFilePath, ULONG uFontID, OLE_COLOR TextColor,
                                                BYTE bAlpha) = 0;         // 30
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 31
};

struct IFlashButton : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;      // 10
  virtual HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) = 0;  // 11
};

struct IFlashSprite : IFlashCharacter {
  virtual HRESULT STDMETHODCALLTYPE get_SubFrameCount(ULONG* pVal) = 0;                    // 10
  virtual HRESULT STDMETHODCALLTYPE get_SubFrameItem(LONG index, IFlashFrame** pVal) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;                       // 12
};

struct IFlashOther : IFlashCharacter {};

// One frame of a timeline. The indexed members answer for the i-th object of its display list; an index out of
// range (negative ones included) gives 0, an empty text or null with S_FALSE and no event.
struct IFlashFrame : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_FrameIndex(ULONG* pVal) = 0;                 // 2: one-based
  virtual HRESULT STDMETHODCALLTYPE get_ItemCount(ULONG* pVal) = 0;                  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Depth(LONG index, USHORT* pVal) = 0;         // 4
  virtual HRESULT STDMETHODCALLTYPE get_CharacterType(LONG index, BYTE* pVal) = 0;   // 5
  virtual HRESULT STDMETHODCALLTYPE get_CharacterID(LONG index, ULONG* pVal) = 0;    // 6
  virtual HRESULT STDMETHODCALLTYPE get_CharacterName(LONG index, BSTR* pVal) = 0;   // 7
  virtual HRESULT STDMETHODCALLTYPE get_TranslateX(LONG index, LONG* pVal) = 0;      // 8, twips
  virtual HRESULT STDMETHODCALLTYPE get_TranslateY(LONG index, LONG* pVal) = 0;      // 9
  virtual HRESULT STDMETHODCALLTYPE get_ScaleX(LONG index, FLOAT* pVal) = 0;         // 10
  virtual HRESULT STDMETHODCALLTYPE get_ScaleY(LONG index, FLOAT* pVal) = 0;         // 11
  virtual HRESULT STDMETHODCALLTYPE get_RotateSkew1th(LONG index, FLOAT* pVal) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE get_RotateSkew2nd(LONG index, FLOAT* pVal) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE get_ColorTransform(LONG index, BSTR* pVal) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) = 0;                 // 15
  // The timeline of the frame from this frame on, as a movie that plays from here: what the frame shows as its
  // first frame, then the frames after it.
  virtual HRESULT STDMETHODCALLTYPE ExportSWFFrom(BSTR strFilePath) = 0;             // 16
};

struct IFlashScript : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_OwnerType(BYTE* pVal) = 0;   // 1
  virtual HRESULT STDMETHODCALLTYPE get_OwnerID(ULONG* pVal) = 0;    // 2
  virtual HRESULT STDMETHODCALLTYPE get_LineCount(ULONG* pVal) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_ScriptText(BSTR* pVal) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_ScriptName(BSTR* pVal) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE ExportAS(BSTR strFilePath) = 0;  // 6
};

struct IFlashLabel : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_FrameIndex(ULONG* pVal) = 0;  // 1
  virtual HRESULT STDMETHODCALLTYPE get_LabelType(BYTE* pVal) = 0;    // 2: 1 a named anchor
  virtual HRESULT STDMETHODCALLTYPE get_LabelText(BSTR* pVal) = 0;    // 3
  virtual HRESULT STDMETHODCALLTYPE get_OwnerID(ULONG* pVal) = 0;     // 4
};

// The export formats per resource kind: an enumerator property per kind lists the supported formats (S_FALSE
// with 0 after the last, and the next read starts again), a Cur property holds the one chosen. Format codes:
// 1 SWF, 2 native image file, 3 SVG, 4 sound file, 5 FLV, 6 text, 7 ActionScript, 8 XML.
struct IConfig : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_ImageExportType(BYTE* pVal) = 0;       // 1
  virtual HRESULT STDMETHODCALLTYPE get_ShapeExportType(BYTE* pVal) = 0;       // 2
  virtual HRESULT STDMETHODCALLTYPE get_MorphExportType(BYTE* pVal) = 0;       // 3
  virtual HRESULT STDMETHODCALLTYPE get_SoundExportType(BYTE* pVal) = 0;       // 4
  virtual HRESULT STDMETHODCALLTYPE get_VideoExportType(BYTE* pVal) = 0;       // 5
  virtual HRESULT STDMETHODCALLTYPE get_FontExportType(BYTE* pVal) = 0;        // 6
  virtual HRESULT STDMETHODCALLTYPE get_TextExportType(BYTE* pVal) = 0;        // 7
  virtual HRESULT STDMETHODCALLTYPE get_ButtonExportType(BYTE* pVal) = 0;      // 8
  virtual HRESULT STDMETHODCALLTYPE get_SpriteExportType(BYTE* pVal) = 0;      // 9
  virtual HRESULT STDMETHODCALLTYPE get_ScriptExportType(BYTE* pVal) = 0;      // 10
  virtual HRESULT STDMETHODCALLTYPE get_FrameExportType(BYTE* pVal) = 0;       // 11
  virtual HRESULT STDMETHODCALLTYPE get_ImageCurExportType(BYTE* pVal) = 0;    // 12
  virtual HRESULT STDMETHODCALLTYPE put_ImageCurExportType(BYTE newVal) = 0;   // 12
  virtual HRESULT STDMETHODCALLTYPE get_ShapeCurExportType(BYTE* pVal) = 0;    // 13
  virtual HRESULT STDMETHODCALLTYPE put_ShapeCurExportType(BYTE newVal) = 0;   // 13
  virtual HRESULT STDMETHODCALLTYPE get_MorphCurExportType(BYTE* pVal) = 0;    // 14
  virtual HRESULT STDMETHODCALLTYPE put_MorphCurExportType(BYTE newVal) = 0;   // 14
  virtual HRESULT STDMETHODCALLTYPE get_SoundCurExportType(BYTE* pVal) = 0;    // 15
  virtual HRESULT STDMETHODCALLTYPE put_SoundCurExportType(BYTE newVal) = 0;   // 15
  virtual HRESULT STDMETHODCALLTYPE get_VideoCurExportType(BYTE* pVal) = 0;    // 16
  virtual HRESULT STDMETHODCALLTYPE put_VideoCurExportType(BYTE newVal) = 0;   // 16
  virtual HRESULT STDMETHODCALLTYPE get_FontCurExportType(BYTE* pVal) = 0;     // 17
  virtual HRESULT STDMETHODCALLTYPE put_FontCurExportType(BYTE newVal) = 0;    // 17
  virtual HRESULT STDMETHODCALLTYPE get_TextCurExportType(BYTE* pVal) = 0;     // 18
  virtual HRESULT STDMETHODCALLTYPE put_TextCurExportType(BYTE newVal) = 0;    // 18
  virtual HRESULT STDMETHODCALLTYPE get_ButtonCurExportType(BYTE* pVal) = 0;   // 19
  virtual HRESULT STDMETHODCALLTYPE put_ButtonCurExportType(BYTE newVal) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE get_SpriteCurExportType(BYTE* pVal) = 0;   // 20
  virtual HRESULT STDMETHODCALLTYPE put_SpriteCurExportType(BYTE newVal) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE get_ScriptCurExportType(BYTE* pVal) = 0;   // 21
  virtual HRESULT STDMETHODCALLTYPE put_ScriptCurExportType(BYTE newVal) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE get_FrameCurExportType(BYTE* pVal) = 0;    // 22
  virtual HRESULT STDMETHODCALLTYPE put_FrameCurExportType(BYTE newVal) = 0;   // 22
  virtual HRESULT STDMETHODCALLTYPE get_LabelExportType(BYTE* pVal) = 0;       // 23
  virtual HRESULT STDMETHODCALLTYPE get_LabelCurExportType(BYTE* pVal) = 0;    // 24
  virtual HRESULT STDMETHODCALLTYPE put_LabelCurExportType(BYTE newVal) = 0;   // 24
};

COMRT_DECLARE_IID(IFlashMain, IID_IFlashMain);
COMRT_DECLARE_IID(IFlashImage, IID_IFlashImage);
COMRT_DECLARE_IID(IFlashShape, IID_IFlashShape);
COMRT_DECLARE_IID(IFlashMorph, IID_IFlashMorph);
COMRT_DECLARE_IID(IFlashSound, IID_IFlashSound);
COMRT_DECLARE_IID(IFlashVideo, IID_IFlashVideo);
COMRT_DECLARE_IID(IFlashFont, IID_IFlashFont);
COMRT_DECLARE_IID(IFlashText, IID_IFlashText);
COMRT_DECLARE_IID(IFlashButton, IID_IFlashButton);
COMRT_DECLARE_IID(IFlashSprite, IID_IFlashSprite);
COMRT_DECLARE_IID(IFlashScript, IID_IFlashScript);
COMRT_DECLARE_IID(IFlashOther, IID_IFlashOther);
COMRT_DECLARE_IID(IFlashFrame, IID_IFlashFrame);
COMRT_DECLARE_IID(IConfig, IID_IConfig);
COMRT_DECLARE_IID(IFlashLabel, IID_IFlashLabel);
