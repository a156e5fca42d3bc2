// The printer of comprobe dump: items read through their interfaces, in the block form of swfprobe items (one
// block an item, fields one a line, the same field names where the two show the same value), so the two outputs
// compare field by field. A getter that does not answer S_OK adds its line "call MEMBER RESULT" before its field.
#pragma once

#include <cstdint>
#include <string>

#include "engine/com/TarnwickLib.h"

class CItemDump {
 public:
  // One block for one item.
  void Image(IFlashImage* image);
  void Sound(IFlashSound* sound);
  void Shape(IFlashShape* shape);
  void Morph(IFlashMorph* morph);
  void Font(IFlashFont* font);
  void Text(IFlashText* text);
  void Button(IFlashButton* button);
  void Sprite(IFlashSprite* sprite);  // followed by a block for each of its frames
  void Label(IFlashLabel* label);
  void Video(IFlashVideo* video);
  void Script(IFlashScript* script);
  void Frame(IFlashFrame* frame, uint32_t ownerSpriteId);
  void MainFrame(IFlashFrame* frame) { Frame(frame, 0); }
  void Other(IFlashOther* other);

  // Every item of every collection of the main object, kind by kind in the order swfprobe items prints them.
  void Collections(IFlashMain* main);

  const std::string& Output() const { return m_text; }

  // Adds the texts the members make: a text's TextString, a script's ScriptText and LineCount.
  void ShowTexts(bool show) { m_bTexts = show; }

 private:
  template <class O, class I, class T>
  T Value(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(T*), const char* member);
  template <class O, class I, class T>
  T Indexed(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(LONG, T*), LONG index, const char* member);
  template <class O, class I>
  std::string Str(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(BSTR*), const char* member);
  template <class O, class I>
  std::string IndexedStr(O* object, HRESULT (STDMETHODCALLTYPE I::*get)(LONG, BSTR*), LONG index, const char* member);
  template <class I, class Body>
  void ForEach(IFlashMain* main, const char* countName, HRESULT (STDMETHODCALLTYPE IFlashMain::*count)(ULONG*),
               const char* itemName, HRESULT (STDMETHODCALLTYPE IFlashMain::*item)(LONG, I**), Body body);

  void Begin(const char* kind, uint32_t id);
  void Field(const char* name, int64_t value);
  void Field(const char* name, const std::string& text);
  void Line(const std::string& line);
  bool Check(const char* member, HRESULT hr);
  // The block header and the nine common members of a character.
  void Common(const char* kind, IFlashCharacter* c);

  std::string m_text;
  bool m_bFirst = true;
  bool m_bTexts = false;
};

// "S_OK", "S_FALSE" or the code in hex, "0x8000FFFF".
std::string ResultText(HRESULT hr);
