// The COM objects of a movie's items: one class per item interface (FlashImage ... FlashLabel), each holding one
// reference to its item record (engine/document/items/items.h).
//
// The record outlives its document when a client keeps the object: the document detaches its items before it is
// freed (their document and record pointers cleared), and every text a record shows is its own copy. So the getters
// of copied fields answer at any time, and a member that needs the document answers a detached item, like one made
// by a class factory (which has a record of its own and no document), with error 1 and S_FALSE.
//
// Every member checks its out-pointer first (E_POINTER). Indexes are LONG: a negative one is out of range.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/com/TarnwickLib.h"
#include "engine/com/server/member_support.h"
#include "engine/document/items/items.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/object.h"

// The COM face of one item record.
template <class Derived, class Interface, class Record>
class CItemObject : public comrt::ComObject<Derived, comrt::DispatchStub<Interface>> {
 public:
  // Null: a record of the object's own, without a document (as a class factory makes it).
  explicit CItemObject(Record* record = nullptr) : m_pItem(record ? record : new Record) {}

  Record& Item() const { return *m_pItem; }

 private:
  CItemPtr<Record> m_pItem;
};

class CDocumentHandle;
struct DefineEditTextTag;

// Measures an image whose maximum bounds are 0 by its picture: S_OK with both set (pixels x 20 + the minimum),
// S_FALSE with both left 0 when the picture cannot be decoded, error 1 without a document.
HRESULT MeasureImageBounds(CFlashImage& image);

// The nine members the ten character interfaces begin with.
template <class Derived, class Interface, class Record>
class CCharacterObject : public CItemObject<Derived, Interface, Record> {
  static constexpr bool kImage = std::is_same_v<Record, CFlashImage>;
  static constexpr bool kSound = std::is_same_v<Record, CFlashSound>;

 public:
  using CItemObject<Derived, Interface, Record>::CItemObject;

  HRESULT STDMETHODCALLTYPE get_TagTypeName(BSTR* pVal) override {
    if (!pVal) return E_POINTER;
    const char* name = this->Item().m_pszTagName;  // a text's name is unset until the catalogue sets it
    return ReturnText(name ? name : "", pVal);
  }
  HRESULT STDMETHODCALLTYPE get_TagTypeID(USHORT* pVal) override {
    const uint16_t code = this->Item().m_nTagCode;
    return GetValue(pVal, kSound && code == 19 ? 18 : code);  // a stream sound shows its head's code
  }
  HRESULT STDMETHODCALLTYPE get_CharacterID(ULONG* pVal) override {
    return GetValue(pVal, this->Item().m_nCharacterID);
  }
  HRESULT STDMETHODCALLTYPE get_DataOffset(ULONG* pVal) override { return GetValue(pVal, this->Item().m_nDataOffset); }
  HRESULT STDMETHODCALLTYPE get_DataSize(ULONG* pVal) override { return GetValue(pVal, this->Item().m_nDataSize); }
  HRESULT STDMETHODCALLTYPE get_BoundXmin(LONG* pVal) override {
    return GetValue(pVal, kImage ? 0 : this->Item().m_nXmin);
  }
  HRESULT STDMETHODCALLTYPE get_BoundXmax(LONG* pVal) override { return Bound(pVal, this->Item().m_nXmax); }
  HRESULT STDMETHODCALLTYPE get_BoundYmin(LONG* pVal) override {
    return GetValue(pVal, kImage ? 0 : this->Item().m_nYmin);
  }
  HRESULT STDMETHODCALLTYPE get_BoundYmax(LONG* pVal) override { return Bound(pVal, this->Item().m_nYmax); }

 private:
  // An image whose bound is 0 measures itself (both bounds at once).
  HRESULT Bound(LONG* pVal, const int32_t& value) {
    if (!pVal) return E_POINTER;
    HRESULT hr = S_OK;
    if constexpr (kImage) {
      if (value == 0) hr = MeasureImageBounds(this->Item());
    }
    *pVal = value;
    return hr;
  }
};

class CFlashImageObject final : public CCharacterObject<CFlashImageObject, IFlashImage, CFlashImage> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE get_Format(BYTE* pVal) override { return GetValue(pVal, Item().m_nFormat); }
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportImage(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportBitmap(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ReplaceImage(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashShapeObject final : public CCharacterObject<CFlashShapeObject, IFlashShape, CFlashShape> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportSVG(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashMorphObject final : public CCharacterObject<CFlashMorphObject, IFlashMorph, CFlashMorph> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashSoundObject final : public CCharacterObject<CFlashSoundObject, IFlashSound, CFlashSound> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE get_Format(BYTE* pVal) override { return GetValue(pVal, Item().m_nFormat); }
  HRESULT STDMETHODCALLTYPE get_SampleRate(BYTE* pVal) override { return GetValue(pVal, Item().m_nSampleRate); }
  HRESULT STDMETHODCALLTYPE get_SampleSize(BYTE* pVal) override { return GetValue(pVal, Item().m_nSampleSize); }
  HRESULT STDMETHODCALLTYPE get_SampleType(BYTE* pVal) override { return GetValue(pVal, Item().m_nSampleType); }
  HRESULT STDMETHODCALLTYPE get_SampleCount(ULONG* pVal) override { return GetValue(pVal, Item().m_nSampleCount); }
  HRESULT STDMETHODCALLTYPE get_IsStreamSound(BOOL* pVal) override {
    return GetValue(pVal, Item().m_bStreamSound ? 1 : 0);
  }
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportSound(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ReplaceSound(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashVideoObject final : public CCharacterObject<CFlashVideoObject, IFlashVideo, CFlashVideo> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportFLV(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashFontObject final : public CCharacterObject<CFlashFontObject, IFlashFont, CFlashFont> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE get_FontName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Encoding(BYTE* pVal) override { return GetValue(pVal, Item().m_nEncoding); }
  HRESULT STDMETHODCALLTYPE get_LanguageCode(BYTE* pVal) override { return GetValue(pVal, Item().m_nLanguageCode); }
  HRESULT STDMETHODCALLTYPE get_IsItalic(BOOL* pVal) override { return GetValue(pVal, Item().m_bItalic ? 1 : 0); }
  HRESULT STDMETHODCALLTYPE get_IsBold(BOOL* pVal) override { return GetValue(pVal, Item().m_bBold ? 1 : 0); }
  HRESULT STDMETHODCALLTYPE get_CodeTable(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashTextObject final : public CCharacterObject<CFlashTextObject, IFlashText, CFlashText> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE get_UsingFontName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_UsingFontID(ULONG* pVal) override { return GetValue(pVal, Item().m_nFontID); }
  HRESULT STDMETHODCALLTYPE get_TextString(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_ColorR(BYTE* pVal) override { return GetValue(pVal, Item().m_nColorR); }
  HRESULT STDMETHODCALLTYPE get_ColorG(BYTE* pVal) override { return GetValue(pVal, Item().m_nColorG); }
  HRESULT STDMETHODCALLTYPE get_ColorB(BYTE* pVal) override { return GetValue(pVal, Item().m_nColorB); }
  HRESULT STDMETHODCALLTYPE get_ColorA(BYTE* pVal) override { return GetValue(pVal, Item().m_nColorA); }
  HRESULT STDMETHODCALLTYPE get_VariableName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_UsingFontHeight(USHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_LeftMargin(USHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_RightMargin(USHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Indent(USHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Leading(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsWordWrap(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsMultiline(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsPassword(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_IsAutoSize(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportText(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ReplaceText(BSTR strFilePath, ULONG uFontID, OLE_COLOR TextColor, BYTE bAlpha) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }

 private:
  bool IsEditText() const;
  // The edit-text properties come from the DefineEditText record of the item's id: `read` is given it under the
  // document's lock. A static text has none of them and answers 0 (a null text) with S_FALSE and no event.
  HRESULT EditTextProperty(const std::function<HRESULT(const DefineEditTextTag& record)>& read);
  template <class T, class Pick>
  HRESULT EditTextValue(T* pVal, Pick pick) {
    if (!pVal) return E_POINTER;
    *pVal = 0;
    return EditTextProperty([&](const DefineEditTextTag& record) {
      *pVal = static_cast<T>(pick(record));
      return S_OK;
    });
  }
};

class CFlashButtonObject final : public CCharacterObject<CFlashButtonObject, IFlashButton, CFlashButton> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE get_DefinedInFrame(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nDefinedInFrame);
  }
};

class CFlashSpriteObject final : public CCharacterObject<CFlashSpriteObject, IFlashSprite, CFlashSprite> {
 public:
  using CCharacterObject::CCharacterObject;
  HRESULT STDMETHODCALLTYPE get_SubFrameCount(ULONG* pVal) override { return GetValue(pVal, Item().m_nFrameCount); }
  HRESULT STDMETHODCALLTYPE get_SubFrameItem(LONG index, IFlashFrame** pVal) override;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
};

class CFlashOtherObject final : public CCharacterObject<CFlashOtherObject, IFlashOther, CFlashOther> {
 public:
  using CCharacterObject::CCharacterObject;
};

// A frame's objects are rebuilt from its timeline's history when first asked for, and kept.
class CFlashFrameObject final : public CItemObject<CFlashFrameObject, IFlashFrame, CFlashFrame> {
 public:
  using CItemObject::CItemObject;
  HRESULT STDMETHODCALLTYPE get_FrameIndex(ULONG* pVal) override { return GetValue(pVal, Item().m_nFrameIndex + 1); }
  HRESULT STDMETHODCALLTYPE get_ItemCount(ULONG* pVal) override { return GetValue(pVal, Item().m_nItemCount); }
  HRESULT STDMETHODCALLTYPE get_Depth(LONG index, USHORT* pVal) override {
    return Element(index, pVal, &FramePlacement::m_nDepth);
  }
  HRESULT STDMETHODCALLTYPE get_CharacterType(LONG index, BYTE* pVal) override {
    return Element(index, pVal, &FramePlacement::m_nCharacterType);
  }
  HRESULT STDMETHODCALLTYPE get_CharacterID(LONG index, ULONG* pVal) override {
    return Element(index, pVal, &FramePlacement::m_nCharacterID);
  }
  HRESULT STDMETHODCALLTYPE get_CharacterName(LONG index, BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_TranslateX(LONG index, LONG* pVal) override {
    return Element(index, pVal, &FramePlacement::m_nTranslateX);
  }
  HRESULT STDMETHODCALLTYPE get_TranslateY(LONG index, LONG* pVal) override {
    return Element(index, pVal, &FramePlacement::m_nTranslateY);
  }
  HRESULT STDMETHODCALLTYPE get_ScaleX(LONG index, FLOAT* pVal) override {
    return Element(index, pVal, &FramePlacement::m_fScaleX);
  }
  HRESULT STDMETHODCALLTYPE get_ScaleY(LONG index, FLOAT* pVal) override {
    return Element(index, pVal, &FramePlacement::m_fScaleY);
  }
  HRESULT STDMETHODCALLTYPE get_RotateSkew1th(LONG index, FLOAT* pVal) override {
    return Element(index, pVal, &FramePlacement::m_fRotateSkew0);
  }
  HRESULT STDMETHODCALLTYPE get_RotateSkew2nd(LONG index, FLOAT* pVal) override {
    return Element(index, pVal, &FramePlacement::m_fRotateSkew1);
  }
  HRESULT STDMETHODCALLTYPE get_ColorTransform(LONG index, BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE ExportSWF(BSTR strFilePath) override;
  HRESULT STDMETHODCALLTYPE ExportSWFFrom(BSTR strFilePath) override;

 private:
  // The object `index` of the frame's display list; null out of range (negative indexes included).
  const FramePlacement* At(LONG index);
  // A field of object `index`; out of range 0 with S_FALSE and no event.
  template <class T, class V>
  HRESULT Element(LONG index, T* pVal, V FramePlacement::*field) {
    if (!pVal) return E_POINTER;
    const FramePlacement* placement = At(index);
    *pVal = placement ? static_cast<T>(placement->*field) : T{};
    return placement ? S_OK : S_FALSE;
  }

  std::optional<std::vector<FramePlacement>> m_Placements;
};

class CFlashScriptObject final : public CItemObject<CFlashScriptObject, IFlashScript, CFlashScript> {
 public:
  using CItemObject::CItemObject;
  HRESULT STDMETHODCALLTYPE get_OwnerType(BYTE* pVal) override { return GetValue(pVal, Item().m_nOwnerType); }
  HRESULT STDMETHODCALLTYPE get_OwnerID(ULONG* pVal) override {
    return GetValue(pVal, Item().m_nOwnerID != 0 ? Item().m_nOwnerID : Item().m_nActionOwnerID);
  }
  HRESULT STDMETHODCALLTYPE get_LineCount(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_ScriptText(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_ScriptName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE ExportAS(BSTR strFilePath) override;

 private:
  // Makes the script's text and line count once (S_OK), or says why there is none: error 1 without a document,
  // S_FALSE without an event when the script has no text.
  HRESULT MakeText();
};

class CFlashLabelObject final : public CItemObject<CFlashLabelObject, IFlashLabel, CFlashLabel> {
 public:
  using CItemObject::CItemObject;
  HRESULT STDMETHODCALLTYPE get_FrameIndex(ULONG* pVal) override { return GetValue(pVal, Item().m_nFrameIndex); }
  HRESULT STDMETHODCALLTYPE get_LabelType(BYTE* pVal) override { return GetValue(pVal, Item().m_nLabelType); }
  HRESULT STDMETHODCALLTYPE get_LabelText(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_OwnerID(ULONG* pVal) override { return GetValue(pVal, Item().m_nOwnerID); }
};

// A new object of class `Object` for `record`, asked for `Interface`: S_OK with a reference in *out.
template <class Object, class Interface, class Record>
HRESULT NewItemObject(Record* record, Interface** out) {
  return comrt::CreateObject<Object>(comrt::IidOf<Interface>(), reinterpret_cast<void**>(out), record);
}
