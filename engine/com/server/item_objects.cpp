/*
 * Implements the members of the item objects that write files, decode values on demand or change
 * the open movie. Exports hand ExportItemFile a lambda that receives the document and the output
 * path, and the export-dispatch calls are wrapped in AtOutputPath. Reads and edits run through
 * RunOnDocument, on the caller's stack or on a worker. Results (tag code, colors, bounds, texts)
 * are copied back into the item record only on S_OK, so getters of copied fields read them without
 * the document. Script texts are made once and cached in the item; one worker call also makes
 * ahead the texts of scripts not yet asked for.
 */
#include "engine/com/server/item_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "engine/actionscript/as1/script_file.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/com/core/edit_text.h"
#include "engine/com/core/file_kind.h"
#include "engine/com/core/image_bitmap.h"
#include "engine/com/server/item_work.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/tag_codes.h"
#include "engine/document/tag_names.h"
#include "engine/export/dispatch.h"
#include "engine/export/image_replace.h"
#include "engine/export/sound_export.h"
#include "engine/export/swf_export.h"
#include "engine/export/text_export.h"
#include "platform/com/text.h"
#include "platform/sys/file_io.h"
#include "platform/sys/shift_jis.h"

// ---- file-writing members ---------------------------------------------------------------------------------------

namespace {

// The standalone movie of a character by its kind (shapes, morphs, fonts, texts, buttons, sprites, videos).
HRESULT ExportCharacterMovie(const CFlashItem& item, BSTR path) {
  const uint32_t id = item.m_nCharacterID;
  return ExportItemFile(item.m_pDocument, path, PathCheck::Folder, [id](CInputScript& doc, const std::string& to) {
    return ExportCharacterSwf(doc, id, to);
  });
}

// The character exported through the dispatch with one export option set first.
HRESULT ExportWithOption(const CFlashItem& item, BSTR path, int kind, uint8_t option) {
  const uint32_t id = item.m_nCharacterID;
  return ExportItemFile(item.m_pDocument, path, PathCheck::Folder, [=](CInputScript& doc, const std::string& to) {
    // The export type is set on the same document the dispatch export then runs on, inside the
    // lambda, so ExportCharacter sees the kind and option chosen here.
    doc.SetExportType(kind, option);
    return AtOutputPath(doc, to, [id](CInputScript& d) { return ExportCharacter(d, id); });
  });
}

}  // namespace

HRESULT CFlashImageObject::ExportSWF(BSTR strFilePath) {
  const uint32_t id = Item().m_nCharacterID;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::NoFolder,
                        [id](CInputScript& doc, const std::string& path) { return ExportImageSwf(doc, id, path); });
}

HRESULT CFlashImageObject::ExportImage(BSTR strFilePath) {
  const uint32_t id = Item().m_nCharacterID;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::NoFolder,
                        [id](CInputScript& doc, const std::string& path) {
                          return AtOutputPath(doc, path, [id](CInputScript& d) { return ExportCharacter(d, id); });
                        });
}

// Unlike the other exports, a path that can't be converted, is empty or names a missing location
// returns S_FALSE here, before ExportItemFile sees it.
HRESULT CFlashImageObject::ExportBitmap(BSTR strFilePath) {
  CDocumentHandle* handle = Item().m_pDocument;
  const uint32_t id = Item().m_nCharacterID;
  if (!handle) return NoDocument();
  std::string path;
  if (!PathFromBstr(strFilePath, path) || path.empty() || IsPathMissing(path)) return S_FALSE;  // nothing written
  return ExportItemFile(handle, strFilePath, PathCheck::NoFolder, [=](CInputScript&, const std::string& to) {
    // The bitmap is written through the handle, not the CInputScript passed in; false becomes
    // NotExportable.
    return ExportImageAsBitmap(handle, id, to) ? ExportStatus::Written : ExportStatus::NotExportable;
  });
}

// Replaces the picture of an image character and updates the item's tag code, tag name and format
// to match the dictionary record that results.
HRESULT CFlashImageObject::ReplaceImage(BSTR strFilePath) {
  CDocumentHandle* handle = Item().m_pDocument;
  const uint32_t id = Item().m_nCharacterID;
  if (!handle) return NoDocument();
  std::string picture;
  // A path that can't be converted is reported as ErrFolderMissing, while an empty path only gives
  // S_FALSE with nothing changed.
  if (!PathFromBstr(strFilePath, picture)) return ReportError(ErrFolderMissing);
  if (picture.empty()) return S_FALSE;
  uint16_t code = 0;
  const HRESULT hr = RunOnDocument(handle, Stack::Caller, [&](CInputScript& doc) -> HRESULT {
    // The id is range-checked so a character beyond the dictionary reads as null instead of
    // indexing past the end.
    const TagRecord* before = id < doc.m_vecDictionary.size() ? doc.m_vecDictionary[id] : nullptr;
    if (!ReplaceImageCharacter(handle, picture.c_str(), id)) return S_FALSE;
    const TagRecord* after = id < doc.m_vecDictionary.size() ? doc.m_vecDictionary[id] : nullptr;
    // A character of another kind keeps its record (the new one is made while the old one still lives).
    if (after == nullptr || after == before) return S_FALSE;
    code = after->Code();
    return S_OK;
  });
  // Item fields are changed only when a new record took the old one's place; any other result
  // leaves the item as it was.
  if (hr != S_OK) return hr;
  Item().m_nTagCode = code;
  // A code past the name table gets an empty name rather than an out-of-range read.
  Item().m_pszTagName = code < kTagTypeNameCount ? TagTypeNames[code] : "";
  Item().m_nFormat = 1;  // JPEG
  return S_OK;
}

HRESULT CFlashShapeObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashShapeObject::ExportSVG(BSTR strFilePath) {
  return ExportWithOption(Item(), strFilePath, 2, 1);  // the shape option 1: SVG
}

HRESULT CFlashMorphObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashSoundObject::ExportSWF(BSTR strFilePath) {
  const uint16_t code = Item().m_nTagCode;  // 19 for a stream sound, whose id is its timeline's
  const uint32_t id = Item().m_nCharacterID;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::Folder,
                        [=](CInputScript& doc, const std::string& path) {
                          // The tag code goes along with the id so the export can tell a stream
                          // sound, whose id names a timeline, from a defined sound.
                          return ExportSoundSwf(doc, code, id, path);
                        });
}

HRESULT CFlashSoundObject::ExportSound(BSTR strFilePath) {
  const uint32_t id = Item().m_nCharacterID;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::Folder,
                        [id](CInputScript& doc, const std::string& path) {
                          return AtOutputPath(doc, path, [id](CInputScript& d) { return ExportSoundNative(d, id); });
                        });
}

// Sounds are not replaced; the movie stays as it is.
HRESULT CFlashSoundObject::ReplaceSound(BSTR) { return S_FALSE; }

HRESULT CFlashVideoObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashVideoObject::ExportFLV(BSTR strFilePath) {
  const uint32_t id = Item().m_nCharacterID;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::Folder,
                        [id](CInputScript& doc, const std::string& path) {
                          return AtOutputPath(doc, path, [id](CInputScript& d) { return ExportVideoFlv(d, id); });
                        });
}

HRESULT CFlashFontObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashTextObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashTextObject::ExportText(BSTR strFilePath) {
  return ExportWithOption(Item(), strFilePath, 7, 1);  // the text option 1: a text file
}

HRESULT CFlashButtonObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashSpriteObject::ExportSWF(BSTR strFilePath) { return ExportCharacterMovie(Item(), strFilePath); }

HRESULT CFlashFrameObject::ExportSWF(BSTR strFilePath) {
  const uint32_t timeline = Item().m_nOwnerSpriteID;
  const uint32_t frame = Item().m_nFrameNumber;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::Folder,
                        [=](CInputScript& doc, const std::string& path) {
                          doc.SetExportType(11, 0);  // the frame option 0: SWF
                          return AtOutputPath(doc, path,
                                              [=](CInputScript& d) { return ExportFrame(d, timeline, frame); });
                        });
}

// Unlike ExportSWF, no export type is set before the export; ExportTimelineFrom is called with the
// same timeline and frame pair.
HRESULT CFlashFrameObject::ExportSWFFrom(BSTR strFilePath) {
  const uint32_t timeline = Item().m_nOwnerSpriteID;
  const uint32_t frame = Item().m_nFrameNumber;
  return ExportItemFile(Item().m_pDocument, strFilePath, PathCheck::Folder,
                        [=](CInputScript& doc, const std::string& path) {
                          return AtOutputPath(doc, path,
                                              [=](CInputScript& d) { return ExportTimelineFrom(d, timeline, frame); });
                        });
}

// ---- measuring images --------------------------------------------------------------------------------------------

HRESULT MeasureImageBounds(CFlashImage& image) {
  // Fills the image's right and bottom bounds from the measured pixel size; the left and top
  // bounds must already be set.
  const uint32_t id = image.m_nCharacterID;
  uint32_t width = 0, height = 0;
  const HRESULT hr = RunOnDocument(image.m_pDocument, Stack::Caller, [&](CInputScript& doc) {
    return MeasureImageCharacter(doc, id, width, height) ? S_OK : S_FALSE;
  });
  // A character that can't be measured leaves the bounds unchanged and the item can be measured
  // again on a later request.
  if (hr != S_OK) return hr;  // not measured: the bounds stay 0 and the next request measures again
  // 20 units per pixel, as SWF's twips. The product is taken in 64 bits so widths above about 214
  // million pixels don't wrap in 32 bits before Xmin is added. Example: width 100, Xmin 40 gives
  // Xmax 2040.
  image.m_nXmax = static_cast<int32_t>(static_cast<int64_t>(width) * 20 + image.m_nXmin);
  image.m_nYmax = static_cast<int32_t>(static_cast<int64_t>(height) * 20 + image.m_nYmin);
  return S_OK;
}

// ---- texts -------------------------------------------------------------------------------------------------------

namespace {

// What GetStaticTextToTemp decoded, as UTF-16: Shift-JIS bytes when the last font had the Shift-JIS flag, else
// UTF-16LE code units, exactly as many as the bytes hold.
std::u16string DecodedStaticText(const std::vector<uint8_t>& bytes, int shiftJis) {
  // Only the value 1 selects Shift-JIS; any other value from GetStaticTextToTemp reads the bytes
  // as UTF-16LE.
  if (shiftJis == 1) {
    return sys::ShiftJisToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // An odd trailing byte is dropped: 5 bytes make 2 code units. Each unit is low byte first, so
  // bytes 0x41 0x00 give u'A'.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return units;
}

}  // namespace

HRESULT CFlashTextObject::get_TextString(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  CFlashText& text = Item();
  if (!text.m_pDocument) return NoDocument();
  if (IsEditText()) return ReturnText(text.m_pszText, pVal);  // the initial text, UTF-8
  // A static text is decoded again on every call: its glyphs' characters in the fonts' code tables.
  std::u16string decoded;
  const uint32_t id = text.m_nCharacterID;
  // The flag tells a document that could not be reached (lambda never ran) from a character that
  // was not found (lambda returned S_FALSE).
  bool ran = false;
  const HRESULT hr = RunOnDocument(text.m_pDocument, Stack::Caller, [&](CInputScript& doc) {
    ran = true;
    const auto* record = FindCharacter<DefineTextTag>(doc, id);
    if (!record) return S_FALSE;
    std::vector<uint8_t> bytes;
    const int shiftJis = GetStaticTextToTemp(doc, *record, bytes, false, false);
    decoded = DecodedStaticText(bytes, shiftJis);
    return S_OK;
  });
  if (!ran) return hr;  // error 1 or 24
  // The decoding is stored as UTF-8 in the item even when no record was found, in which case it is
  // empty.
  text.m_pszText = comrt::WideToUtf8(decoded);  // replaces the previous decoding
  const HRESULT made = ReturnText(decoded, pVal);
  // A failure to build the BSTR wins; otherwise the lambda's S_OK or S_FALSE is returned.
  return FAILED(made) ? made : hr;
}

// Runs `read` on the edit-text record of this character; a static text or a missing record gives
// S_FALSE without calling `read`.
HRESULT CFlashTextObject::EditTextProperty(const std::function<HRESULT(const DefineEditTextTag& record)>& read) {
  if (!IsEditText()) return S_FALSE;  // a static text has no such property: no event
  const uint32_t id = Item().m_nCharacterID;
  return RunOnDocument(Item().m_pDocument, Stack::Caller, [&](CInputScript& doc) {
    const auto* record = FindCharacter<DefineEditTextTag>(doc, id);
    return record ? read(*record) : S_FALSE;
  });
}

namespace {
constexpr BOOL kTrue = -1;  // the edit-text flags read -1 for true
// Any nonzero bit, not only 1, reads as true.
BOOL Flag(uint8_t bit) { return bit ? kTrue : 0; }
}  // namespace

HRESULT CFlashTextObject::get_VariableName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  // pVal was cleared first, so a static text or a missing record leaves it null with S_FALSE.
  return EditTextProperty([&](const DefineEditTextTag& record) { return ReturnText(record.m_strVariableName, pVal); });
}

HRESULT CFlashTextObject::get_UsingFontHeight(USHORT* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return r.m_nFontHeight; });
}
HRESULT CFlashTextObject::get_LeftMargin(USHORT* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return r.m_nLeftMargin; });
}
HRESULT CFlashTextObject::get_RightMargin(USHORT* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return r.m_nRightMargin; });
}
HRESULT CFlashTextObject::get_Indent(USHORT* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return r.m_nIndent; });
}
HRESULT CFlashTextObject::get_Leading(SHORT* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return r.m_nLeading; });
}
HRESULT CFlashTextObject::get_IsWordWrap(BOOL* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return Flag(r.m_bWordWrap); });
}
HRESULT CFlashTextObject::get_IsMultiline(BOOL* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return Flag(r.m_bMultiline); });
}
HRESULT CFlashTextObject::get_IsPassword(BOOL* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return Flag(r.m_bPassword); });
}
HRESULT CFlashTextObject::get_IsReadOnly(BOOL* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return Flag(r.m_bReadOnly); });
}
HRESULT CFlashTextObject::get_IsAutoSize(BOOL* pVal) {
  return EditTextValue(pVal, [](const DefineEditTextTag& r) { return Flag(r.m_bAutoSize); });
}

HRESULT CFlashTextObject::ReplaceText(BSTR strFilePath, ULONG uFontID, OLE_COLOR TextColor, BYTE bAlpha) {
  CFlashText& text = Item();
  CDocumentHandle* handle = text.m_pDocument;
  if (!handle) return NoDocument();
  // Nothing is changed for a static text: neither the movie nor the item.
  if (!IsEditText()) return S_FALSE;  // a static text has no initial text to replace
  // The new text is stored as UTF-8 whatever the movie's version, so TextString reads back what was given.
  std::string stored = comrt::WideToUtf8(comrt::BstrView(strFilePath));
  // The text is cut at its first embedded NUL; find returns npos when there is none and min keeps
  // the full size. Example: "ab\0c" stores "ab".
  stored.resize(std::min(stored.size(), stored.find('\0')));
  // The top byte of the OLE_COLOR is dropped (both masks are the same 24-bit mask) and the alpha
  // takes its place. Example: color 0x00336699 with alpha 0x80 packs to 0x80336699.
  const uint32_t packed = (TextColor & 0xFFFFFFu & 0x00FFFFFFu) | static_cast<uint32_t>(bAlpha) << 24;
  const uint32_t id = text.m_nCharacterID;
  // The lambda ignores the CInputScript it receives; SetEditText works through the handle.
  const HRESULT hr = RunOnDocument(handle, Stack::Caller, [&](CInputScript&) {
    return SetEditText(handle, stored, id, uFontID, packed) ? S_OK : S_FALSE;
  });
  // The item's colors and text change only when the movie's record was changed.
  if (hr != S_OK) return hr;
  // The low byte of an OLE_COLOR is red: 0x80336699 gives R 0x99, G 0x66, B 0x33.
  text.m_nColorR = static_cast<uint8_t>(packed);
  text.m_nColorG = static_cast<uint8_t>(packed >> 8);
  text.m_nColorB = static_cast<uint8_t>(packed >> 16);
  text.m_nColorA = bAlpha;
  text.m_pszText = std::move(stored);
  return S_OK;
}

// ---- scripts -----------------------------------------------------------------------------------------------------

namespace {

// The text of one script: an AS3 class from its ABC model; a button's or sprite's own actions, then the class
// script of its timeline when it has one; a class script alone. False when it could not be made (it is made again
// on the next request).
bool MakeScriptText(CInputScript& doc, const CFlashScript& script, std::string& text) {
  EngineFailure failure = EngineFailure::kNone;
  // Owner type 13 is an AS3 class. Without a model or a trait the text stays empty and the failure
  // stays none, so this still returns true with an empty text.
  if (script.m_nOwnerType == 13) {
    const auto* trait = static_cast<const AbcTrait*>(script.m_pActionRecord);
    if (script.m_pAbcModel && trait) text = As3ScriptText(*script.m_pAbcModel, *trait, &failure);
  } else if (script.m_nOwnerID != 0) {
    text = ScriptText(doc, script.m_nOwnerID, 0, &failure);
    // The class script is appended only after the own actions were made without failure, and only
    // when there is an action owner.
    if (failure == EngineFailure::kNone && script.m_nActionOwnerID != 0) {
      text += ScriptText(doc, script.m_nActionOwnerID, kClassScript, &failure);
    }
  } else {
    text = ScriptText(doc, script.m_nActionOwnerID, kClassScript, &failure);
  }
  return failure == EngineFailure::kNone;
}

}  // namespace

HRESULT CFlashScriptObject::MakeText() {
  CFlashScript& script = Item();
  // A cached text is never made again: an empty one keeps returning S_FALSE.
  if (script.m_pszText) return script.m_pszText->empty() ? S_FALSE : S_OK;
  std::string text;
  bool taken = false;
  HRESULT hr = RunOnDocument(script.m_pDocument, Stack::Caller, [&](CInputScript&) {
    // Marking the script as asked, on the caller's stack, keeps a worker making texts ahead for
    // other scripts from making this one too.
    script.m_bTextAsked = true;
    if (script.m_pszMadeAhead) {
      // A text made ahead is moved out and the slot cleared, so it is used once and the worker
      // pass below is skipped.
      text = std::move(*script.m_pszMadeAhead);
      script.m_pszMadeAhead.reset();
      taken = true;
    }
    return S_OK;
  });
  if (hr != S_OK) return hr;
  if (!taken) {
    // A client reading one script usually reads them all: the texts of the scripts not asked for yet are made on
    // the same engine thread, rather than one thread each.
    hr = RunOnDocument(script.m_pDocument, Stack::Worker, [&](CInputScript& doc) {
      if (!MakeScriptText(doc, script, text)) return S_FALSE;
      for (const auto& other : doc.m_Items.m_vecScripts) {
        // Skips this script, scripts already asked for and those already made ahead.
        if (other.get() == &script || other->m_bTextAsked || other->m_pszMadeAhead) continue;
        std::string made;
        // A script whose text fails here gets no made-ahead text and is made when it is asked for.
        if (MakeScriptText(doc, *other, made)) other->m_pszMadeAhead = std::move(made);
      }
      return S_OK;
    });
    // On failure m_pszText stays unset, so the next request tries again; m_bTextAsked stays true.
    if (hr != S_OK) return hr;
  }
  // One more line than newlines in a non-empty text: "a\nb" counts 2, and so does "a\n"; an empty
  // text counts 0.
  script.m_nLineCount = text.empty() ? 0 : static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n') + 1);
  script.m_pszText = std::move(text);
  return script.m_pszText->empty() ? S_FALSE : S_OK;
}

HRESULT CFlashScriptObject::get_LineCount(ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  const HRESULT hr = MakeText();
  *pVal = Item().m_nLineCount;
  return hr;
}

HRESULT CFlashScriptObject::get_ScriptText(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = MakeText();
  if (FAILED(hr)) return hr;
  // m_pszText may be unset after an S_FALSE from a failed making, so value_or returns an empty
  // text.
  const HRESULT made = ReturnText(Item().m_pszText.value_or(std::string()), pVal);
  return FAILED(made) ? made : hr;
}

HRESULT CFlashScriptObject::ExportAS(BSTR strFilePath) {
  if (!Item().m_pDocument) return NoDocument();
  std::string path;
  // An unconvertible path and a missing location are both reported as errors; only an empty path
  // is a silent S_FALSE.
  if (!PathFromBstr(strFilePath, path)) return ReportError(ErrFolderMissing);
  if (path.empty()) return S_FALSE;
  if (IsPathMissing(path)) return ReportError(ErrFolderMissing);
  const HRESULT hr = MakeText();
  // An empty text gives S_FALSE and no file is created.
  if (hr != S_OK) return hr;  // no text: no file
  const std::string& text = *Item().m_pszText;
  // The stored UTF-8 bytes are written as they are, with nothing added before them.
  const bool written = sys::WriteExportFile(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return written ? S_OK : S_FALSE;
}

// ---- getters of copied fields ------------------------------------------------------------------------------------

HRESULT CFlashFontObject::get_FontName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText(Item().m_pszFontName, pVal);
}

HRESULT CFlashFontObject::get_CodeTable(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText(Item().m_pszCodeTable, pVal);
}

HRESULT CFlashTextObject::get_UsingFontName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  const CFlashText& text = Item();
  // A copied font name wins; else font id 0 gives an empty name and any other id a made-up name
  // such as "Font 12".
  if (!text.m_pszFontName.empty()) return ReturnText(text.m_pszFontName, pVal);
  if (text.m_nFontID == 0) return ReturnText("", pVal);
  return ReturnText("Font " + std::to_string(text.m_nFontID), pVal);
}

bool CFlashTextObject::IsEditText() const { return Item().m_nTagCode == TagDefineEditText; }

HRESULT CFlashSpriteObject::get_SubFrameItem(LONG index, IFlashFrame** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  const auto& frames = Item().m_vecSubFrames;
  // A negative index is rejected before the cast to size_t, where it would become a huge value.
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) {
    return ReportError(ErrIndexOutOfRange);
  }
  return NewItemObject<CFlashFrameObject>(frames[static_cast<size_t>(index)].get(), pVal);
}

// Placement at index, or null when out of range. The index is checked against the item count
// first, so an out-of-range index never builds the list. The list is built once and kept in
// m_Placements, and checked again against its real size.
const FramePlacement* CFlashFrameObject::At(LONG index) {
  if (index < 0 || static_cast<uint32_t>(index) >= Item().m_nItemCount) return nullptr;
  if (!m_Placements) m_Placements = Item().Placements();
  if (static_cast<size_t>(index) >= m_Placements->size()) return nullptr;
  return &(*m_Placements)[static_cast<size_t>(index)];
}

HRESULT CFlashFrameObject::get_CharacterName(LONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  const FramePlacement* placement = At(index);
  if (!placement) {
    // Out of range gives an empty BSTR with S_FALSE, whereas ColorTransform leaves pVal null.
    const HRESULT hr = ReturnText("", pVal);  // out of range: an empty text
    return FAILED(hr) ? hr : S_FALSE;
  }
  return ReturnText(placement->m_strCharacterName, pVal);
}

HRESULT CFlashFrameObject::get_ColorTransform(LONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  const FramePlacement* placement = At(index);
  if (!placement) return S_FALSE;  // out of range: no text at all
  return ReturnText(placement->m_strColorTransform, pVal);
}

HRESULT CFlashScriptObject::get_ScriptName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  const CFlashScript& script = Item();
  if (script.m_nOwnerType == 13) {
    // An AS3 class shows at most 49 characters of its name (a surrogate pair is not split).
    constexpr size_t kShown = 49;
    // strnlen stops at the buffer's end, so a name filling m_szName with no terminator is still
    // read safely.
    std::u16string name =
        comrt::Utf8ToWide(std::string_view(script.m_szName, strnlen(script.m_szName, sizeof script.m_szName)));
    if (name.size() > kShown) {
      size_t cut = kShown;
      // When the 49th unit is a high surrogate it is dropped too, leaving 48 units instead of half
      // a pair.
      if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
      name.resize(cut);
    }
    return ReturnText(name, pVal);
  }
  // A script with no owner id belongs to the main timeline.
  if (script.m_nOwnerID == 0) return ReturnText("MainMovie", pVal);
  const char* pattern = nullptr;
  switch (script.m_nOwnerType) {
    case 8:
      pattern = "button%u";
      break;
    case 9:
      pattern = "sprite%u";
      break;
    case 10:
      pattern = "script%u";
      break;
    default:
      // Owner types other than 8, 9 and 10 get an empty name.
      return ReturnText("", pVal);
  }
  // 32 bytes hold the longest result, "button4294967295" with its terminator.
  char name[32];
  // Example: owner type 9 with owner id 12 gives "sprite12".
  std::snprintf(name, sizeof name, pattern, script.m_nOwnerID);
  return ReturnText(name, pVal);
}

HRESULT CFlashLabelObject::get_LabelText(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText(Item().m_pszLabelText, pVal);
}
