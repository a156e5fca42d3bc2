#include "engine/com/server/item_objects.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/document/tag_codes.h"
#include "platform/com/text.h"

// ---- not built yet: exporting, measuring, replacing and decompiling an item ------------------------------------

HRESULT CFlashImageObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashImageObject::ExportImage(BSTR) { return NotBuiltYet(); }
HRESULT CFlashImageObject::ExportBitmap(BSTR) { return NotBuiltYet(); }
HRESULT CFlashImageObject::ReplaceImage(BSTR) { return NotBuiltYet(); }
HRESULT CFlashShapeObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashShapeObject::ExportSVG(BSTR) { return NotBuiltYet(); }
HRESULT CFlashMorphObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashSoundObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashSoundObject::ExportSound(BSTR) { return NotBuiltYet(); }
HRESULT CFlashSoundObject::ReplaceSound(BSTR) { return NotBuiltYet(); }
HRESULT CFlashVideoObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashVideoObject::ExportFLV(BSTR) { return NotBuiltYet(); }
HRESULT CFlashFontObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashTextObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashTextObject::ExportText(BSTR) { return NotBuiltYet(); }
HRESULT CFlashTextObject::ReplaceText(BSTR, ULONG, OLE_COLOR, BYTE) { return NotBuiltYet(); }
HRESULT CFlashButtonObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashSpriteObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashFrameObject::ExportSWF(BSTR) { return NotBuiltYet(); }
HRESULT CFlashScriptObject::ExportAS(BSTR) { return NotBuiltYet(); }

HRESULT CFlashTextObject::get_TextString(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return NotBuiltYet();
}

HRESULT CFlashScriptObject::get_LineCount(ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  return NotBuiltYet();
}

HRESULT CFlashScriptObject::get_ScriptText(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return NotBuiltYet();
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
  if (!text.m_pszFontName.empty()) return ReturnText(text.m_pszFontName, pVal);
  if (text.m_nFontID == 0) return ReturnText("", pVal);
  return ReturnText("Font " + std::to_string(text.m_nFontID), pVal);
}

bool CFlashTextObject::IsEditText() const { return Item().m_nTagCode == TagDefineEditText; }

HRESULT CFlashTextObject::get_VariableName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!IsEditText()) return S_FALSE;
  return NotBuiltYet();
}

HRESULT CFlashSpriteObject::get_SubFrameItem(LONG index, IFlashFrame** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  const auto& frames = Item().m_vecSubFrames;
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) {
    return ReportError(ErrIndexOutOfRange);
  }
  return NewItemObject<CFlashFrameObject>(frames[static_cast<size_t>(index)].get(), pVal);
}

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
    std::u16string name =
        comrt::Utf8ToWide(std::string_view(script.m_szName, strnlen(script.m_szName, sizeof script.m_szName)));
    if (name.size() > kShown) {
      size_t cut = kShown;
      if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
      name.resize(cut);
    }
    return ReturnText(name, pVal);
  }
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
      return ReturnText("", pVal);
  }
  char name[32];
  std::snprintf(name, sizeof name, pattern, script.m_nOwnerID);
  return ReturnText(name, pVal);
}

HRESULT CFlashLabelObject::get_LabelText(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText(Item().m_pszLabelText, pVal);
}
