// comprobe item-export and edit: the members of one item that write a file or change the movie.
//
// item-export FILE KIND INDEX MEMBER PATH   calls MEMBER(PATH) of item INDEX of collection KIND
// edit FILE replace-text INDEX TEXT RRGGBB ALPHA [--save-as OUT]
// edit FILE replace-image INDEX PICTURE [--save-as OUT]
//   replaces, prints what the item reads back, and with --save-as saves the movie to OUT.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "tools/comprobe/commands.h"
#include "tools/comprobe/item_dump.h"
#include "tools/quoted_text.h"

namespace {

using Member = std::function<HRESULT(BSTR path)>;

// Item `index` of a collection through its Item property; null (after printing the call) when there is none.
template <class I>
comrt::ComPtr<I> ItemOf(CProbeSession& session, HRESULT (STDMETHODCALLTYPE IFlashMain::*item)(LONG, I**),
                        const char* name, LONG index) {
  // The member pointer picks which Item property of IFlashMain is called, so one template serves
  // every collection; a failed call leaves `object` empty.
  comrt::ComPtr<I> object;
  session.Call(name, (session.Main()->*item)(index, object.Put()));
  return object;
}

// The file-writing members of a kind, by name, bound to item `index`.
template <class I>
std::map<std::string, Member> Bind(const comrt::ComPtr<I>& object,
                                   std::initializer_list<std::pair<const char*, HRESULT (STDMETHODCALLTYPE I::*)(BSTR)>>
                                       members) {
  std::map<std::string, Member> bound;
  // A missing item gives an empty map, which callers cannot tell apart from an unknown kind.
  if (!object) return bound;
  for (const auto& [name, member] : members) {
    // The lambda copies the ComPtr, keeping the item referenced as long as the map lives; `member`
    // is captured by a new name because C++17 lambdas cannot capture structured bindings.
    bound[name] = [object, member = member](BSTR path) { return (object.Get()->*member)(path); };
  }
  return bound;
}

// Kinds match exactly; an unknown kind returns an empty map without calling any Item property.
std::map<std::string, Member> MembersOf(CProbeSession& session, const std::string& kind, LONG index) {
  if (kind == "image") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashImageItem, "FlashImageItem", index),
                {{"ExportSWF", &IFlashImage::ExportSWF},
                 {"ExportImage", &IFlashImage::ExportImage},
                 {"ExportBitmap", &IFlashImage::ExportBitmap}});
  }
  if (kind == "shape") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashShapeItem, "FlashShapeItem", index),
                {{"ExportSWF", &IFlashShape::ExportSWF}, {"ExportSVG", &IFlashShape::ExportSVG}});
  }
  if (kind == "morph") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashMorphItem, "FlashMorphItem", index),
                {{"ExportSWF", &IFlashMorph::ExportSWF}});
  }
  if (kind == "sound") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashSoundItem, "FlashSoundItem", index),
                {{"ExportSWF", &IFlashSound::ExportSWF}, {"ExportSound", &IFlashSound::ExportSound}});
  }
  if (kind == "video") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashVideoItem, "FlashVideoItem", index),
                {{"ExportSWF", &IFlashVideo::ExportSWF}, {"ExportFLV", &IFlashVideo::ExportFLV}});
  }
  if (kind == "font") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashFontItem, "FlashFontItem", index),
                {{"ExportSWF", &IFlashFont::ExportSWF}});
  }
  if (kind == "text") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashTextItem, "FlashTextItem", index),
                {{"ExportSWF", &IFlashText::ExportSWF}, {"ExportText", &IFlashText::ExportText}});
  }
  if (kind == "button") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashButtonItem, "FlashButtonItem", index),
                {{"ExportSWF", &IFlashButton::ExportSWF}});
  }
  if (kind == "sprite") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashSpriteItem, "FlashSpriteItem", index),
                {{"ExportSWF", &IFlashSprite::ExportSWF}});
  }
  if (kind == "frame") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashFrameItem, "FlashFrameItem", index),
                {{"ExportSWF", &IFlashFrame::ExportSWF}, {"ExportSWFFrom", &IFlashFrame::ExportSWFFrom}});
  }
  if (kind == "script") {
    return Bind(ItemOf(session, &IFlashMain::get_FlashScriptItem, "FlashScriptItem", index),
                {{"ExportAS", &IFlashScript::ExportAS}});
  }
  return {};
}

bool ParseIndex(const std::string& text, LONG& index) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Rejects an empty text and any trailing characters, so "3x" fails; leading spaces and a sign
  // are accepted, so "-1" gives -1.
  if (text.empty() || *end != '\0') return false;
  index = static_cast<LONG>(value);
  return true;
}

// Saves to the --save-as target when one was given and closes the document (which waits for the save). True when
// nothing was asked or the save answered S_OK and posted no error.
bool SaveAndClose(CProbeSession& session, const std::string& saveAs) {
  // hr stays S_OK when no save is asked, so only the error count decides.
  HRESULT hr = S_OK;
  // Only errors posted during the save and close count, not those seen earlier in the session.
  const size_t errorsBefore = session.Seen().errors.size();
  if (!saveAs.empty()) {
    const comrt::Bstr out(saveAs);
    hr = session.Call("SaveFileAsSWF", session.Main()->SaveFileAsSWF(out.Get(), 0));
  }
  // Closing and draining run whether or not a save was asked.
  session.Call("CloseFile", session.Main()->CloseFile());
  session.Drain();
  return hr == S_OK && session.Seen().errors.size() == errorsBefore;
}

void PrintText(const char* name, IFlashText* text, HRESULT (STDMETHODCALLTYPE IFlashText::*get)(BSTR*)) {
  comrt::Bstr value;
  const HRESULT hr = (text->*get)(value.Put());
  // The failure is printed, then the value is printed anyway.
  if (hr != S_OK) std::printf("call %s %s\n", name, ResultText(hr).c_str());
  std::printf("%s %s\n", name, QuotedText(value.Utf8()).c_str());
}

int ReplaceText(CProbeSession& session, const std::vector<std::string>& args, const std::string& saveAs) {
  LONG index = 0;
  // Six arguments are FILE replace-text INDEX TEXT RRGGBB ALPHA, and the colour must be exactly
  // six characters.
  if (args.size() != 6 || !ParseIndex(args[2], index) || args[4].size() != 6) return kUsage;
  const unsigned long rgb = std::strtoul(args[4].c_str(), nullptr, 16);
  // 0x336699 becomes 0x996633: red 0x33 moves to the low byte and blue 0x99 to the third.
  const OLE_COLOR color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);  // red in the low byte
  // The cast keeps the low byte, so 300 gives 44.
  const BYTE alpha = static_cast<BYTE>(std::strtoul(args[5].c_str(), nullptr, 10));
  // S_FALSE remains when opening or fetching the item fails, so those runs exit with 1.
  HRESULT hr = S_FALSE;
  if (session.OpenAndParse(args[0])) {
    comrt::ComPtr<IFlashText> text = ItemOf(session, &IFlashMain::get_FlashTextItem, "FlashTextItem", index);
    if (text) {
      const comrt::Bstr newText(args[3]);
      hr = session.Call("ReplaceText", text->ReplaceText(newText.Get(), 0, color, alpha));
      PrintText("TextString", text.Get(), &IFlashText::get_TextString);
      BYTE r = 0, g = 0, b = 0, a = 0;
      // The getters' results are ignored; a channel stays 0 when its getter does not set it.
      text->get_ColorR(&r), text->get_ColorG(&g), text->get_ColorB(&b), text->get_ColorA(&a);
      std::printf("color %u %u %u %u\n", r, g, b, a);
    }
  }
  // A save is attempted only after the replacement succeeded; otherwise the file is just closed.
  const bool saved = SaveAndClose(session, hr == S_OK ? saveAs : std::string());
  return hr == S_OK && saved ? 0 : 1;
}

int ReplaceImage(CProbeSession& session, const std::vector<std::string>& args, const std::string& saveAs) {
  LONG index = 0;
  // Four arguments are FILE replace-image INDEX PICTURE.
  if (args.size() != 4 || !ParseIndex(args[2], index)) return kUsage;
  HRESULT hr = S_FALSE;
  if (session.OpenAndParse(args[0])) {
    comrt::ComPtr<IFlashImage> image = ItemOf(session, &IFlashMain::get_FlashImageItem, "FlashImageItem", index);
    if (image) {
      const comrt::Bstr picture(args[3]);
      hr = session.Call("ReplaceImage", image->ReplaceImage(picture.Get()));
      CItemDump dump;
      // Prints the image as the item reads it back after the replacement.
      dump.Image(image.Get());
      std::fputs(dump.Output().c_str(), stdout);
    }
  }
  const bool saved = SaveAndClose(session, hr == S_OK ? saveAs : std::string());
  return hr == S_OK && saved ? 0 : 1;
}

}  // namespace

int CmdItemExport(CProbeSession& session, const ProbeOptions& options) {
  const auto& args = options.positional;
  LONG index = 0;
  if (args.size() != 5 || !ParseIndex(args[2], index)) return kUsage;
  HRESULT hr = S_FALSE;
  // known stays true when opening fails, the kind is unknown or the item is missing, so those end
  // with 1; only an unknown member of an existing item gives kUsage.
  bool known = true;
  if (session.OpenAndParse(args[0])) {
    const std::map<std::string, Member> members = MembersOf(session, args[1], index);
    const auto member = members.find(args[3]);
    if (member != members.end()) {
      const comrt::Bstr path(args[4]);
      // The member name labels the call in the session's output.
      hr = session.Call(args[3].c_str(), member->second(path.Get()));
    } else if (!members.empty()) {
      known = false;
    }
  }
  // The file is closed even after a failed open or export.
  session.Call("CloseFile", session.Main()->CloseFile());
  session.Drain();
  if (!known) return kUsage;
  return hr == S_OK ? 0 : 1;
}

int CmdEdit(CProbeSession& session, const ProbeOptions& options) {
  std::vector<std::string> args = options.positional;
  std::string saveAs;
  // Only the first --save-as is taken, and only with a value after it; a trailing --save-as stays
  // among the arguments.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--save-as") {
      saveAs = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      break;
    }
  }
  // args[1] is the operation that follows FILE.
  if (args.size() < 2) return kUsage;
  if (args[1] == "replace-text") return ReplaceText(session, args, saveAs);
  if (args[1] == "replace-image") return ReplaceImage(session, args, saveAs);
  return kUsage;
}
