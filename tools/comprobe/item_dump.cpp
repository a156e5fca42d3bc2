/*
 * Builds the text of comprobe dump in m_text, one block per item. Each item method writes a header
 * line through Common or Begin, then its fields in a fixed order. Every getter goes through Value,
 * Str, Indexed or IndexedStr, which pass the HRESULT to Check and return a value-initialised
 * result when the call fails, so the field line is still written. Collections walks every
 * collection of the main object through ForEach, and Sprite nests a frame block for each of its
 * frames. ShowTexts must be set before dumping for the text fields to appear.
 */
#include "tools/comprobe/item_dump.h"

#include <cstdio>

#include "platform/com/com_ptr.h"
#include "tools/quoted_text.h"

std::string ResultText(HRESULT hr) {
  if (hr == S_OK) return "S_OK";
  if (hr == S_FALSE) return "S_FALSE";
  char text[16];
  // The cast to unsigned prints a negative HRESULT as its eight hex digits; "0x" plus eight digits
  // plus the terminator fits in the 16-byte buffer.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

template <class O, class I, class T>
T CItemDump::Value(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(T*), const char* member) {
  T value{};
  Check(member, (object->*get)(&value));
  return value;
}

template <class O, class I, class T>
T CItemDump::Indexed(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(LONG, T*), LONG index, const char* member) {
  T value{};
  Check(member, (object->*get)(index, &value));
  return value;
}

// The Bstr owns the string the getter returns and is converted to UTF-8 for the output.
template <class O, class I>
std::string CItemDump::Str(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(BSTR*), const char* member) {
  comrt::Bstr text;
  Check(member, (object->*get)(text.Put()));
  return text.Utf8();
}

template <class O, class I>
std::string CItemDump::IndexedStr(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(LONG, BSTR*), LONG index,
                                  const char* member) {
  comrt::Bstr text;
  Check(member, (object->*get)(index, text.Put()));
  return text.Utf8();
}

// A blank line goes before every block but the first, so blocks are separated by exactly one empty
// line and the output starts with a header.
void CItemDump::Begin(const char* kind, uint32_t id) {
  if (!m_bFirst) m_text += "\n";
  m_bFirst = false;
  Line(std::string(kind) + " " + std::to_string(id));
}

// Every integer getter result, BYTE and BOOL included, widens to int64_t here, so a BYTE prints as
// a number, not as a character.
void CItemDump::Field(const char* name, int64_t value) { Line(std::string(name) + " " + std::to_string(value)); }
// QuotedText escapes newlines and control characters, so a text field never spans more than one
// line.
void CItemDump::Field(const char* name, const std::string& text) { Line(std::string(name) + " " + QuotedText(text)); }
void CItemDump::Line(const std::string& line) { m_text += line + "\n"; }

// Returns whether the call succeeded so that loops can stop or skip an item; a failing call adds
// its line before the field it was reading.
bool CItemDump::Check(const char* member, HRESULT hr) {
  if (hr != S_OK) Line(std::string("call ") + member + " " + ResultText(hr));
  return hr == S_OK;
}

// The header id is the CharacterID. The bounds are printed as xmin xmax ymin ymax, not as corner
// pairs.
void CItemDump::Common(const char* kind, IFlashCharacter* c) {
  Begin(kind, Value(c, &IFlashCharacter::get_CharacterID, "CharacterID"));
  Field("tagCode", Value(c, &IFlashCharacter::get_TagTypeID, "TagTypeID"));
  Field("tagName", Str(c, &IFlashCharacter::get_TagTypeName, "TagTypeName"));
  Field("dataOffset", Value(c, &IFlashCharacter::get_DataOffset, "DataOffset"));
  Field("dataSize", Value(c, &IFlashCharacter::get_DataSize, "DataSize"));
  const LONG xmin = Value(c, &IFlashCharacter::get_BoundXmin, "BoundXmin");
  const LONG xmax = Value(c, &IFlashCharacter::get_BoundXmax, "BoundXmax");
  const LONG ymin = Value(c, &IFlashCharacter::get_BoundYmin, "BoundYmin");
  const LONG ymax = Value(c, &IFlashCharacter::get_BoundYmax, "BoundYmax");
  Line("bounds " + std::to_string(xmin) + " " + std::to_string(xmax) + " " + std::to_string(ymin) + " " +
       std::to_string(ymax));
}

void CItemDump::Image(IFlashImage* image) {
  Common("image", image);
  Field("definedInFrame", Value(image, &IFlashImage::get_DefinedInFrame, "DefinedInFrame"));
  Field("format", Value(image, &IFlashImage::get_Format, "Format"));
}

void CItemDump::Sound(IFlashSound* sound) {
  Common("sound", sound);
  Field("format", Value(sound, &IFlashSound::get_Format, "Format"));
  Field("sampleRate", Value(sound, &IFlashSound::get_SampleRate, "SampleRate"));
  Field("sampleSize", Value(sound, &IFlashSound::get_SampleSize, "SampleSize"));
  Field("sampleType", Value(sound, &IFlashSound::get_SampleType, "SampleType"));
  Field("sampleCount", Value(sound, &IFlashSound::get_SampleCount, "SampleCount"));
  Field("streamSound", Value(sound, &IFlashSound::get_IsStreamSound, "IsStreamSound"));
  Field("definedInFrame", Value(sound, &IFlashSound::get_DefinedInFrame, "DefinedInFrame"));
}

void CItemDump::Shape(IFlashShape* shape) {
  Common("shape", shape);
  Field("definedInFrame", Value(shape, &IFlashShape::get_DefinedInFrame, "DefinedInFrame"));
}

void CItemDump::Morph(IFlashMorph* morph) {
  Common("morph", morph);
  Field("definedInFrame", Value(morph, &IFlashMorph::get_DefinedInFrame, "DefinedInFrame"));
}

void CItemDump::Font(IFlashFont* font) {
  Common("font", font);
  Field("fontName", Str(font, &IFlashFont::get_FontName, "FontName"));
  Field("encoding", Value(font, &IFlashFont::get_Encoding, "Encoding"));
  Field("languageCode", Value(font, &IFlashFont::get_LanguageCode, "LanguageCode"));
  Field("italic", Value(font, &IFlashFont::get_IsItalic, "IsItalic"));
  Field("bold", Value(font, &IFlashFont::get_IsBold, "IsBold"));
  Field("codeTable", Str(font, &IFlashFont::get_CodeTable, "CodeTable"));
  Field("definedInFrame", Value(font, &IFlashFont::get_DefinedInFrame, "DefinedInFrame"));
}

void CItemDump::Text(IFlashText* text) {
  Common("text", text);
  Field("usingFontName", Str(text, &IFlashText::get_UsingFontName, "UsingFontName"));
  Field("fontID", Value(text, &IFlashText::get_UsingFontID, "UsingFontID"));
  // The four channels are read separately and printed together on one "color R G B A" line.
  const BYTE r = Value(text, &IFlashText::get_ColorR, "ColorR");
  const BYTE g = Value(text, &IFlashText::get_ColorG, "ColorG");
  const BYTE b = Value(text, &IFlashText::get_ColorB, "ColorB");
  const BYTE a = Value(text, &IFlashText::get_ColorA, "ColorA");
  Line("color " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " + std::to_string(a));
  Field("definedInFrame", Value(text, &IFlashText::get_DefinedInFrame, "DefinedInFrame"));
  // TextString appears only after ShowTexts(true).
  if (m_bTexts) Field("textString", Str(text, &IFlashText::get_TextString, "TextString"));
}

void CItemDump::Button(IFlashButton* button) {
  Common("button", button);
  Field("definedInFrame", Value(button, &IFlashButton::get_DefinedInFrame, "DefinedInFrame"));
}

// The sprite's own block comes first, then one frame block per sub-frame.
void CItemDump::Sprite(IFlashSprite* sprite) {
  Common("sprite", sprite);
  // CharacterID is read again through IFlashSprite, to label each of its frame blocks with the
  // sprite as owner.
  const ULONG id = Value(sprite, &IFlashSprite::get_CharacterID, "CharacterID");
  const ULONG frames = Value(sprite, &IFlashSprite::get_SubFrameCount, "SubFrameCount");
  Field("frameCount", frames);
  for (LONG i = 0; i < static_cast<LONG>(frames); ++i) {
    comrt::ComPtr<IFlashFrame> frame;
    // The first failing SubFrameItem call, or a null frame, ends the list. For example, with
    // frameCount 3 and a failure at index 1, only frame 0 follows, while frameCount still says 3.
    if (!Check("SubFrameItem", sprite->get_SubFrameItem(i, frame.Put())) || !frame) break;
    Frame(frame.Get(), id);
  }
}

void CItemDump::Label(IFlashLabel* label) {
  // Labels are not characters: the header carries the OwnerID and no common fields.
  Begin("label", Value(label, &IFlashLabel::get_OwnerID, "OwnerID"));
  Field("frameIndex", Value(label, &IFlashLabel::get_FrameIndex, "FrameIndex"));
  Field("labelType", Value(label, &IFlashLabel::get_LabelType, "LabelType"));
  Field("labelText", Str(label, &IFlashLabel::get_LabelText, "LabelText"));
}

void CItemDump::Video(IFlashVideo* video) {
  Common("video", video);
  Field("definedInFrame", Value(video, &IFlashVideo::get_DefinedInFrame, "DefinedInFrame"));
}

void CItemDump::Script(IFlashScript* script) {
  Begin("script", Value(script, &IFlashScript::get_OwnerID, "OwnerID"));
  Field("ownerType", Value(script, &IFlashScript::get_OwnerType, "OwnerType"));
  Field("scriptName", Str(script, &IFlashScript::get_ScriptName, "ScriptName"));
  // LineCount and ScriptText are printed only after ShowTexts(true).
  if (m_bTexts) {
    Field("lineCount", Value(script, &IFlashScript::get_LineCount, "LineCount"));
    Field("scriptText", Str(script, &IFlashScript::get_ScriptText, "ScriptText"));
  }
}

// The header id is the owning sprite, or 0 for a frame of the main timeline through MainFrame.
void CItemDump::Frame(IFlashFrame* frame, uint32_t ownerSpriteId) {
  Begin("frame", ownerSpriteId);
  Field("frameNumber", Value(frame, &IFlashFrame::get_FrameIndex, "FrameIndex"));
  const ULONG count = Value(frame, &IFlashFrame::get_ItemCount, "ItemCount");
  Field("itemCount", count);
  // Unlike the sprite loop, failing indexed getters do not stop this loop. Each adds its call
  // line, and the object line shows 0 or an empty text for that value.
  for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
    const USHORT depth = Indexed(frame, &IFlashFrame::get_Depth, i, "Depth");
    const BYTE type = Indexed(frame, &IFlashFrame::get_CharacterType, i, "CharacterType");
    const ULONG id = Indexed(frame, &IFlashFrame::get_CharacterID, i, "CharacterID");
    const LONG x = Indexed(frame, &IFlashFrame::get_TranslateX, i, "TranslateX");
    const LONG y = Indexed(frame, &IFlashFrame::get_TranslateY, i, "TranslateY");
    const FLOAT scaleX = Indexed(frame, &IFlashFrame::get_ScaleX, i, "ScaleX");
    const FLOAT scaleY = Indexed(frame, &IFlashFrame::get_ScaleY, i, "ScaleY");
    const FLOAT skew0 = Indexed(frame, &IFlashFrame::get_RotateSkew1th, i, "RotateSkew1th");
    const FLOAT skew1 = Indexed(frame, &IFlashFrame::get_RotateSkew2nd, i, "RotateSkew2nd");
    const std::string name = IndexedStr(frame, &IFlashFrame::get_CharacterName, i, "CharacterName");
    const std::string cxform = IndexedStr(frame, &IFlashFrame::get_ColorTransform, i, "ColorTransform");
    // Only the numeric part goes through the fixed buffer. The name and colour transform are
    // appended afterwards, so long strings are not cut at 256 bytes. The trailing space in the
    // format separates the numbers from "name=", giving for example: object depth=1 type=2 id=5
    // x=0 y=0 scale=1.0000,1.0000 rotate=0.0000,0.0000 name="a" cxform="b".
    char line[256];
    std::snprintf(line, sizeof line, "object depth=%u type=%u id=%u x=%d y=%d scale=%.4f,%.4f rotate=%.4f,%.4f ", depth,
                  type, id, x, y, static_cast<double>(scaleX), static_cast<double>(scaleY), static_cast<double>(skew0),
                  static_cast<double>(skew1));
    Line(line + ("name=" + QuotedText(name)) + " cxform=" + QuotedText(cxform));
  }
}

// An item of the other collection gets only the common block.
void CItemDump::Other(IFlashOther* other) { Common("other", other); }

// If the count call fails, the whole collection is skipped after its call line. A failing or null
// item skips only that item. The body is a member of CItemDump taking the item interface deduced
// from the item getter.
template <class I, class Body>
void CItemDump::ForEach(IFlashMain* main, const char* countName, HRESULT (STDMETHODCALLTYPE IFlashMain::*count)(ULONG*),
                        const char* itemName, HRESULT (STDMETHODCALLTYPE IFlashMain::*item)(LONG, I**), Body body) {
  ULONG n = 0;
  if (!Check(countName, (main->*count)(&n))) return;
  for (LONG i = 0; i < static_cast<LONG>(n); ++i) {
    comrt::ComPtr<I> object;
    if (Check(itemName, (main->*item)(i, object.Put())) && object) (this->*body)(object.Get());
  }
}

// The kinds are walked in this fixed order so that the output lines up with the other tool's.
// Frames of the main timeline come after scripts, with owner 0.
void CItemDump::Collections(IFlashMain* main) {
  ForEach(main, "FlashImageCount", &IFlashMain::get_FlashImageCount, "FlashImageItem", &IFlashMain::get_FlashImageItem,
          &CItemDump::Image);
  ForEach(main, "FlashSoundCount", &IFlashMain::get_FlashSoundCount, "FlashSoundItem", &IFlashMain::get_FlashSoundItem,
          &CItemDump::Sound);
  ForEach(main, "FlashShapeCount", &IFlashMain::get_FlashShapeCount, "FlashShapeItem", &IFlashMain::get_FlashShapeItem,
          &CItemDump::Shape);
  ForEach(main, "FlashMorphCount", &IFlashMain::get_FlashMorphCount, "FlashMorphItem", &IFlashMain::get_FlashMorphItem,
          &CItemDump::Morph);
  ForEach(main, "FlashFontCount", &IFlashMain::get_FlashFontCount, "FlashFontItem", &IFlashMain::get_FlashFontItem,
          &CItemDump::Font);
  ForEach(main, "FlashTextCount", &IFlashMain::get_FlashTextCount, "FlashTextItem", &IFlashMain::get_FlashTextItem,
          &CItemDump::Text);
  ForEach(main, "FlashButtonCount", &IFlashMain::get_FlashButtonCount, "FlashButtonItem",
          &IFlashMain::get_FlashButtonItem, &CItemDump::Button);
  ForEach(main, "FlashSpriteCount", &IFlashMain::get_FlashSpriteCount, "FlashSpriteItem",
          &IFlashMain::get_FlashSpriteItem, &CItemDump::Sprite);
  ForEach(main, "FlashLabelCount", &IFlashMain::get_FlashLabelCount, "FlashLabelItem", &IFlashMain::get_FlashLabelItem,
          &CItemDump::Label);
  ForEach(main, "FlashVideoCount", &IFlashMain::get_FlashVideoCount, "FlashVideoItem", &IFlashMain::get_FlashVideoItem,
          &CItemDump::Video);
  ForEach(main, "FlashScriptCount", &IFlashMain::get_FlashScriptCount, "FlashScriptItem",
          &IFlashMain::get_FlashScriptItem, &CItemDump::Script);
  ForEach(main, "FlashFrameCount", &IFlashMain::get_FlashFrameCount, "FlashFrameItem", &IFlashMain::get_FlashFrameItem,
          &CItemDump::MainFrame);
  ForEach(main, "FlashOtherCount", &IFlashMain::get_FlashOtherCount, "FlashOtherItem", &IFlashMain::get_FlashOtherItem,
          &CItemDump::Other);
}
