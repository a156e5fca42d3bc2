// The item members that work on the document: every file-writing member against swfprobe export of the same
// character and form, the texts and scripts against what the decompilers and text exports print, image bounds
// against ImageMagick, text replacement read back and re-parsed by an outside parser, and items kept after their
// document was freed.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/com/server/item_objects.h"
#include "tests/com/item_outputs.h"
#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/fonts.h"
#include "engine/export/document_handle.h"
#include "platform/com/com_ptr.h"
#include "platform/com/text.h"
#include "tests/support/corpus.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"
#include "tests/support/tools.h"

namespace {

using comrt::ComPtr;
using namespace testing_support;
using namespace item_outputs;
namespace fs = std::filesystem;

// A movie parsed into a document handle, as the main object holds it.
class COpenMovie {
 public:
  explicit COpenMovie(const std::string& path) : m_handle(CreateDocumentHandle(path.c_str(), OpenSwf)) {
    m_bLoaded = m_handle->Document()->LoadSwf(m_handle, OpenSwf) == 1;
  }
  ~COpenMovie() { Close(); }
  COpenMovie(const COpenMovie&) = delete;
  COpenMovie& operator=(const COpenMovie&) = delete;

  bool Loaded() const { return m_bLoaded; }
  CDocumentHandle* Handle() const { return m_handle; }
  const ItemLists& Items() const { return m_handle->Document()->m_Items; }
  void Close() {
    FreeDocumentHandle(m_handle);
    m_handle = nullptr;
  }

 private:
  CDocumentHandle* m_handle;
  bool m_bLoaded = false;
};

template <class Object, class Interface, class Record>
ComPtr<Interface> Wrap(Record* record) {
  ComPtr<Interface> object;
  EXPECT_EQ(NewItemObject<Object>(record, object.Put()), S_OK);
  return object;
}

bool Exists(const std::string& path) { return fs::exists(path); }

// The expectation of a member that answers S_FALSE and leaves the file after this prefix at its path.
const std::string kLeftNative = "left:";

// One member call and the file swfprobe wrote for the same character and form ("" when it wrote none).
struct MemberCase {
  std::string what;
  std::function<HRESULT(BSTR)> call;
  std::string expected;
};

// Calls every member into `out` and compares: the same bytes where swfprobe wrote a file, S_FALSE and no file where
// it wrote none.
void ExpectSameFiles(const std::string& movie, const std::vector<MemberCase>& cases, const std::string& out) {
  fs::create_directories(out);
  int index = 0;
  for (const MemberCase& c : cases) {
    std::string expected = c.expected;
    const bool leftNative = expected.rfind(kLeftNative, 0) == 0;
    if (leftNative) expected.erase(0, kLeftNative.size());
    // Each call writes under the file name swfprobe gave: an SVG names the bitmap files beside it after itself.
    const std::string folder = out + std::to_string(index++) + "/";
    fs::create_directories(folder);
    const std::string path = folder + (expected.empty() ? std::string("out") : fs::path(expected).filename().string());
    const comrt::Bstr bstr(path);
    const HRESULT hr = c.call(bstr.Get());
    const std::string where = movie + ": " + c.what;
    if (leftNative) {
      EXPECT_EQ(hr, S_FALSE) << where;
    } else if (expected.empty()) {
      EXPECT_EQ(hr, S_FALSE) << where;
      EXPECT_FALSE(Exists(path)) << where;
      continue;
    } else {
      EXPECT_EQ(hr, S_OK) << where;
    }
    EXPECT_TRUE(ReadFile(path) == ReadFile(expected)) << where << " differs from " << expected;
  }
}

// The characters of a static text's .txt export: UTF-16LE without its mark and line ends.
std::u16string TxtCharacters(const Bytes& file) {
  std::u16string units;
  for (size_t i = 2; i + 1 < file.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(file[i] | file[i + 1] << 8);
    if (unit != u'\r' && unit != u'\n') units.push_back(unit);
  }
  return units;
}

// The texts the members make, against what the decompilers and exporters print: every ScriptText against swfprobe
// as2 or as3 for its owner or class with LineCount its line breaks + 1, every static TextString against the
// characters of its .txt export (written by swfprobe into `probe`), every JPEG, PNG or GIF image's maximum bounds
// against ImageMagick's size of its native file x 20.
void CheckTexts(const std::string& movie, const std::string& path, const CInputScript& doc, const std::string& probe) {
  const ItemLists& items = doc.m_Items;
  const auto as2 = As2Scripts(RunProgram(TARNWICK_SWFPROBE, {"as2", path}).output);
  const auto as3 = As3Classes(RunProgram(TARNWICK_SWFPROBE, {"as3", path}).output);
  // A DoInitAction's script is shown with its sprite and left out of the main timeline's.
  const bool initActions = std::any_of(items.m_vecScripts.begin(), items.m_vecScripts.end(), [](const auto& r) {
    return r->m_nOwnerType != 13 && r->m_nActionOwnerID != 0;
  });
  for (const auto& record : items.m_vecScripts) {
    std::string key;
    const std::map<std::string, std::string>* expected = &as2;
    if (record->m_nOwnerType == 13) {
      key = record->m_szName;
      expected = &as3;
    } else if (record->m_nActionOwnerID != 0 || (record->m_nOwnerID == 0 && initActions)) {
      continue;
    } else if (record->m_nOwnerID == 0) {
      key = "timeline 0";
    } else {
      key = (record->m_nOwnerType == 8 ? "button " : "sprite ") + std::to_string(record->m_nOwnerID);
    }
    auto script = Wrap<CFlashScriptObject, IFlashScript>(record.get());
    comrt::Bstr text;
    ULONG lines = 0;
    const HRESULT made = script->get_ScriptText(text.Put());
    EXPECT_EQ(script->get_LineCount(&lines), made) << movie << " " << key;
    std::string ours = made == S_OK ? text.Utf8() : "";
    EXPECT_EQ(lines, ours.empty() ? 0 : std::count(ours.begin(), ours.end(), '\n') + 1) << movie << " " << key;
    if (expected == &as2 && !ours.empty() && ours.back() != '\n') ours += '\n';  // as2 ends every script so
    const auto found = expected->find(key);
    EXPECT_EQ(ours, found == expected->end() ? "" : found->second) << movie << " " << key;
  }
  for (const auto& r : items.m_vecTexts) {
    if (r->m_nTagCode == 37) continue;
    // The file export takes a record's font id even without its HasFont flag, the item's text does not.
    const auto* record = FindCharacter<DefineTextTag>(doc, r->m_nCharacterID);
    if (!record || std::any_of(record->m_vecRecords.begin(), record->m_vecRecords.end(),
                               [](const TextRecord& t) { return t.m_nFontID != 0 && !t.HasFont(); })) {
      continue;
    }
    const Bytes txt = ReadFile(probe + "txt/text" + std::to_string(r->m_nCharacterID) + ".txt");
    if (txt.size() < 2 || txt[0] != 0xFF || txt[1] != 0xFE) continue;  // Shift-JIS texts have no mark
    // Every record ends with a line end and the text with one more; a file without that last one stopped at a
    // font the movie does not have, and the item's text is then empty (no text that cannot be finished).
    static const Bytes kEnding = {'\r', 0, '\n', 0, '\r', 0, '\n', 0};
    const bool whole = txt.size() >= kEnding.size() && std::equal(kEnding.begin(), kEnding.end(), txt.end() - 8);
    auto text = Wrap<CFlashTextObject, IFlashText>(r.get());
    comrt::Bstr shown;
    EXPECT_EQ(text->get_TextString(shown.Put()), S_OK) << movie << " text " << r->m_nCharacterID;
    EXPECT_EQ(shown.View(), whole ? TxtCharacters(txt) : u"") << movie << " text " << r->m_nCharacterID;
  }
  std::string pictures;
  std::map<std::string, CFlashImage*> byFile;
  for (const auto& r : items.m_vecImages) {
    const std::string file = FileStartingWith(probe + "native", "image" + std::to_string(r->m_nCharacterID) + ".");
    const std::string ext = file.substr(file.rfind('.') + 1);
    if (file.empty() || (ext != "jpg" && ext != "png" && ext != "gif")) continue;
    pictures += " " + Quoted(file);
    byFile[fs::path(file).filename().string()] = r.get();
  }
  if (pictures.empty()) return;
  const ToolResult sizes = RunTool("identify -format '%f %w %h\\n'" + pictures + " 2>/dev/null");
  std::istringstream in(sizes.out);
  std::string name;
  LONG width = 0, height = 0;
  while (in >> name >> width >> height) {
    const auto found = byFile.find(name);
    if (found == byFile.end()) continue;  // a later frame of a GIF repeats its name
    auto image = Wrap<CFlashImageObject, IFlashImage>(found->second);
    LONG xmax = 0, ymax = 0;
    EXPECT_EQ(image->get_BoundXmax(&xmax), S_OK) << movie << " " << name;
    EXPECT_EQ(image->get_BoundYmax(&ymax), S_OK) << movie << " " << name;
    EXPECT_EQ(xmax, width * 20) << movie << " " << name;
    EXPECT_EQ(ymax, height * 20) << movie << " " << name;
    byFile.erase(found);
  }
}

// Every file-writing member of every item of the movie, against swfprobe export of the same character and form.
void CheckExportMembers(const std::string& movie, const std::string& path, const std::string& work) {
  COpenMovie open(path);
  ASSERT_TRUE(open.Loaded()) << movie;
  const std::string probe = work + "probe/";
  for (const char* form : {"swf", "stream-swf", "native", "stream", "flv", "txt", "svg"}) {
    RunProgram(TARNWICK_SWFPROBE, {"export", path, form, "all", probe + form}, false);
  }
  auto swf = [&](const char* kind, uint32_t id) {
    const std::string file = probe + "swf/" + kind + std::to_string(id) + ".swf";
    return Exists(file) ? file : "";
  };
  const ItemLists& items = open.Items();
  std::vector<MemberCase> cases;
  auto add = [&](std::string what, std::function<HRESULT(BSTR)> call, std::string expected) {
    cases.push_back({std::move(what), std::move(call), std::move(expected)});
  };
  int bitmaps = 0;
  for (const auto& r : items.m_vecImages) {
    auto o = Wrap<CFlashImageObject, IFlashImage>(r.get());
    const uint32_t id = r->m_nCharacterID;
    add("image ExportSWF " + std::to_string(id), [o](BSTR p) { return o->ExportSWF(p); }, swf("image", id));
    add("image ExportImage " + std::to_string(id), [o](BSTR p) { return o->ExportImage(p); },
        FileStartingWith(probe + "native", "image" + std::to_string(id) + "."));
    if (bitmaps++ < 2) {  // the BMP form runs one swfprobe a picture: the first two are enough
      const std::string bmp = probe + "bitmap" + std::to_string(id) + ".bmp";
      const bool wrote = RunProgram(TARNWICK_SWFPROBE, {"export", path, "bmp", std::to_string(id), bmp}, false)
                             .exitCode == 0;
      // A picture that cannot be decoded is left at the path as its native file, by both.
      add("image ExportBitmap " + std::to_string(id), [o](BSTR p) { return o->ExportBitmap(p); },
          wrote ? bmp : kLeftNative + bmp);
    }
  }
  for (const auto& r : items.m_vecSounds) {
    auto o = Wrap<CFlashSoundObject, IFlashSound>(r.get());
    const std::string id = std::to_string(r->m_nCharacterID);
    const bool stream = r->m_nTagCode == 19;
    const std::string swfFile = stream ? probe + "stream-swf/soundstream" + id + ".swf" : swf("sound", r->m_nCharacterID);
    add("sound ExportSWF " + id, [o](BSTR p) { return o->ExportSWF(p); }, Exists(swfFile) ? swfFile : "");
    add("sound ExportSound " + id, [o](BSTR p) { return o->ExportSound(p); },
        stream ? FileStartingWith(probe + "stream", "soundstream" + id + ".")
               : FileStartingWith(probe + "native", "sound" + id + "."));
  }
  for (const auto& r : items.m_vecVideos) {
    auto o = Wrap<CFlashVideoObject, IFlashVideo>(r.get());
    const std::string id = std::to_string(r->m_nCharacterID);
    const std::string flv = probe + "flv/video" + id + ".flv";
    add("video ExportSWF " + id, [o](BSTR p) { return o->ExportSWF(p); }, swf("video", r->m_nCharacterID));
    add("video ExportFLV " + id, [o](BSTR p) { return o->ExportFLV(p); }, Exists(flv) ? flv : "");
  }
  for (const auto& r : items.m_vecTexts) {
    auto o = Wrap<CFlashTextObject, IFlashText>(r.get());
    const std::string id = std::to_string(r->m_nCharacterID);
    const std::string txt = probe + "txt/text" + id + ".txt";
    add("text ExportSWF " + id, [o](BSTR p) { return o->ExportSWF(p); }, swf("text", r->m_nCharacterID));
    add("text ExportText " + id, [o](BSTR p) { return o->ExportText(p); }, Exists(txt) ? txt : "");
  }
  auto addSwf = [&](const char* kind, auto& list, auto wrap) {
    for (const auto& r : list) {
      auto o = wrap(r.get());
      add(std::string(kind) + " ExportSWF " + std::to_string(r->m_nCharacterID),
          [o](BSTR p) { return o->ExportSWF(p); }, swf(kind, r->m_nCharacterID));
    }
  };
  addSwf("shape", items.m_vecShapes, [](CFlashShape* r) { return Wrap<CFlashShapeObject, IFlashShape>(r); });
  for (const auto& r : items.m_vecShapes) {
    auto o = Wrap<CFlashShapeObject, IFlashShape>(r.get());
    const std::string id = std::to_string(r->m_nCharacterID);
    const std::string svg = probe + "svg/shape" + id + ".svg";
    add("shape ExportSVG " + id, [o](BSTR p) { return o->ExportSVG(p); }, Exists(svg) ? svg : "");
  }
  addSwf("morph", items.m_vecMorphs, [](CFlashMorph* r) { return Wrap<CFlashMorphObject, IFlashMorph>(r); });
  addSwf("font", items.m_vecFonts, [](CFlashFont* r) { return Wrap<CFlashFontObject, IFlashFont>(r); });
  addSwf("button", items.m_vecButtons, [](CFlashButton* r) { return Wrap<CFlashButtonObject, IFlashButton>(r); });
  addSwf("sprite", items.m_vecSprites, [](CFlashSprite* r) { return Wrap<CFlashSpriteObject, IFlashSprite>(r); });
  // Frames run one swfprobe each: the first two of the main timeline and the first of the first sprite.
  std::vector<CFlashFrame*> frames;
  for (size_t i = 0; i < items.m_vecFrames.size() && i < 2; ++i) frames.push_back(items.m_vecFrames[i].get());
  if (!items.m_vecSprites.empty() && !items.m_vecSprites.front()->m_vecSubFrames.empty()) {
    frames.push_back(items.m_vecSprites.front()->m_vecSubFrames.front().get());
  }
  for (CFlashFrame* frame : frames) {
    const std::string what = std::to_string(frame->m_nOwnerSpriteID) + " " + std::to_string(frame->m_nFrameNumber);
    const std::string file = probe + "frame" + std::to_string(frame->m_nOwnerSpriteID) + "_" +
                             std::to_string(frame->m_nFrameNumber) + ".swf";
    RunProgram(TARNWICK_SWFPROBE,
               {"frame", path, std::to_string(frame->m_nOwnerSpriteID), std::to_string(frame->m_nFrameNumber), file},
               false);
    auto o = Wrap<CFlashFrameObject, IFlashFrame>(frame);
    add("frame ExportSWF " + what, [o](BSTR p) { return o->ExportSWF(p); }, Exists(file) ? file : "");
  }
  ASSERT_FALSE(cases.empty()) << movie;
  ExpectSameFiles(movie, cases, work + "ours/");
  CheckTexts(movie, path, *open.Handle()->Document(), probe);
}

class ItemMembers : public ::testing::Test {
 protected:
  CEventRecorder m_events;
};

TEST_F(ItemMembers, ExportMembersWriteWhatSwfprobeExportWrites) {
  const char* const kMovies[] = {
      "gnash/testsuite/movies.all/zoomhenge.swf",                // images, sounds, sprites
      "ruffle/tests/tests/swfs/avm1/place_and_lookup/test.swf",  // morph shapes, videos, buttons
      "ruffle/swf/tests/swfs/SoundStreamHead2.swf",              // a stream sound
      "shumway/examples/racing/race.swf",                        // texts, fonts, scripts
      "ruffle/tests/tests/swfs/avm2/displayobject_early_init/test.swf",  // AS3 classes
  };
  for (const char* movie : kMovies) {
    CTempFolder work;
    CheckExportMembers(movie, CorpusDir() + "/" + movie, work.Path());
  }
}

// The lean form of the check above over a fixed sample of the corpus, in shards.
constexpr int kShards = 4;
constexpr size_t kStride = 12;  // every twelfth movie (every 48th under the sanitizers)

class ItemMembersCorpus : public ::testing::TestWithParam<int> {
 protected:
  CEventRecorder m_events;
};

TEST_P(ItemMembersCorpus, ExportMembersWriteWhatSwfprobeExportWrites) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  size_t checked = 0;
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    const CorpusMovie& movie = movies[m];
    if (movie.parseStatus != "ok" || (movie.signature != "FWS" && movie.signature != "CWS")) continue;
    CTempFolder work;
    CheckExportMembers(movie.localPath, movie.path, work.Path());
    ++checked;
  }
  EXPECT_GT(checked, 3u);
}

INSTANTIATE_TEST_SUITE_P(Shards, ItemMembersCorpus, ::testing::Range(0, kShards));

TEST_F(ItemMembers, PathsDocumentsAndFolders) {
  COpenMovie open(CorpusDir() + "/gnash/testsuite/movies.all/zoomhenge.swf");
  ASSERT_TRUE(open.Loaded());
  const ItemLists& items = open.Items();
  ASSERT_FALSE(items.m_vecImages.empty());
  ASSERT_FALSE(items.m_vecSprites.empty());
  ASSERT_FALSE(items.m_vecScripts.empty());
  auto image = Wrap<CFlashImageObject, IFlashImage>(items.m_vecImages.front().get());
  auto sprite = Wrap<CFlashSpriteObject, IFlashSprite>(items.m_vecSprites.front().get());
  auto script = Wrap<CFlashScriptObject, IFlashScript>(items.m_vecScripts.front().get());
  CTempFolder folder;
  const std::string missing = folder.Path() + "no/such/folder/";

  struct PathCase {
    const char* what;
    std::function<HRESULT(BSTR)> call;
    std::string path;
    HRESULT result;
    std::vector<uint32_t> errors;
    bool written;
  };
  const std::vector<PathCase> cases = {
      {"empty path", [&](BSTR p) { return sprite->ExportSWF(p); }, "", S_FALSE, {}, false},
      {"missing folder", [&](BSTR p) { return sprite->ExportSWF(p); }, missing + "s.swf", S_FALSE,
       {ErrFolderMissing}, false},
      {"script to a missing folder", [&](BSTR p) { return script->ExportAS(p); }, missing + "s.as", S_FALSE,
       {ErrFolderMissing}, false},
      {"image ExportSWF makes the folder", [&](BSTR p) { return image->ExportSWF(p); }, missing + "i.swf", S_OK, {},
       true},
      {"image ExportBitmap: nothing", [&](BSTR p) { return image->ExportBitmap(p); }, missing + "x/i.bmp", S_FALSE,
       {}, false},
      {"script text", [&](BSTR p) { return script->ExportAS(p); }, folder.Path() + "s.as", S_OK, {}, true},
  };
  for (const PathCase& c : cases) {
    m_events.Clear();
    const comrt::Bstr path(c.path);
    EXPECT_EQ(c.call(c.path.empty() ? nullptr : path.Get()), c.result) << c.what;
    EXPECT_EQ(m_events.Errors(), c.errors) << c.what;
    if (!c.path.empty()) {
      EXPECT_EQ(Exists(c.path), c.written) << c.what;
    }
  }
  // What ExportAS wrote is the script's text.
  comrt::Bstr text;
  ASSERT_EQ(script->get_ScriptText(text.Put()), S_OK);
  const Bytes written = ReadFile(folder.Path() + "s.as");
  EXPECT_EQ(std::string(written.begin(), written.end()), text.Utf8());

  auto sound = Wrap<CFlashSoundObject, IFlashSound>(new CFlashSound);
  EXPECT_EQ(sound->ReplaceSound(nullptr), S_FALSE);  // sounds are not replaced
}

TEST_F(ItemMembers, ReplaceTextReadsBackAndSurvivesSaving) {
  ASSERT_TRUE(HaveTool("swfparser")) << "swfparser (python3-yaswfp) is not installed";
  struct ReplaceCase {
    std::u16string text;
    const char* initialText;  // swfparser's InitialText, or null for none
    OLE_COLOR color;
    BYTE alpha;
    const char* shownColor;
    const char* maxLength;  // after the replacement of the 3 bytes "abc"
  };
  const ReplaceCase cases[] = {
      {u"Hello", "'Hello'", 0x000000FF, 255, "[255, 0, 0, 255]", "7"},
      {u"Grüße ✓", "'Grüße ✓'", 0x00336699, 128, "[153, 102, 51, 128]", "13"},  // 11 bytes of UTF-8
      {u"", nullptr, 0x00FFFFFF, 0, "[255, 255, 255, 0]", "2"},
      {u"ab", "'ab'", 0x00010203, 4, "[3, 2, 1, 4]", "4"},
      {u"abcdefghij", "'abcdefghij'", 0x00000000, 255, "[0, 0, 0, 255]", "12"},  // beyond MaxLength 5
  };
  CTempFolder folder;
  const std::string source = folder.Write("edit.swf", EditTextMovie());
  for (const ReplaceCase& c : cases) {
    const std::string what = comrt::WideToUtf8(c.text);
    COpenMovie open(source);
    ASSERT_TRUE(open.Loaded());
    ASSERT_EQ(open.Items().m_vecTexts.size(), 1u);
    auto text = Wrap<CFlashTextObject, IFlashText>(open.Items().m_vecTexts.front().get());
    const comrt::Bstr replacement(c.text);
    ASSERT_EQ(text->ReplaceText(replacement.Get(), 99, c.color, c.alpha), S_OK) << what;
    comrt::Bstr shown;
    ASSERT_EQ(text->get_TextString(shown.Put()), S_OK);
    EXPECT_EQ(shown.View(), c.text);
    BYTE r = 0, g = 0, b = 0, a = 0;
    text->get_ColorR(&r), text->get_ColorG(&g), text->get_ColorB(&b), text->get_ColorA(&a);
    EXPECT_EQ("[" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
                  std::to_string(a) + "]",
              c.shownColor);
    const std::string saved = folder.Path() + "saved.swf";
    {
      std::lock_guard lock(open.Handle()->DocLock());
      ASSERT_TRUE(open.Handle()->Document()->SaveSwf(saved.c_str()));
    }
    const ToolResult parsed = RunTool("swfparser -e " + Quoted(saved));
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(EditTextField(parsed.out, "InitialText"), c.initialText ? c.initialText : "?") << what;
    EXPECT_EQ(EditTextField(parsed.out, "TextColor"), c.shownColor) << what;
    EXPECT_EQ(EditTextField(parsed.out, "MaxLength"), c.maxLength) << what;
    COpenMovie again(saved);
    ASSERT_TRUE(again.Loaded());
    auto reread = Wrap<CFlashTextObject, IFlashText>(again.Items().m_vecTexts.front().get());
    comrt::Bstr rereadText;
    ASSERT_EQ(reread->get_TextString(rereadText.Put()), S_OK);
    EXPECT_EQ(rereadText.View(), c.text);
  }
}

// A static text's colour is the one its text records set (the first that sets one); a DefineText colour is opaque.
TEST_F(ItemMembers, StaticTextColourComesFromItsTextRecords) {
  using namespace testing_support;
  struct ColourCase {
    uint16_t tag;
    Bytes records;  // the text records, without the end byte
    const char* shown;
  };
  const Bytes noColour = {0x88, 1, 0, 12, 0, 0};  // font 1, height 12, no glyphs
  const ColourCase cases[] = {
      {11, {0x8C, 1, 0, 0xFF, 0x00, 0xFF, 12, 0, 0}, "[255, 0, 255, 255]"},
      {33, {0x8C, 1, 0, 0xFF, 0x00, 0xFF, 0x80, 12, 0, 0}, "[255, 0, 255, 128]"},
      {33, {0x88, 1, 0, 12, 0, 0, 0x84, 0x10, 0x20, 0x30, 0x40, 0}, "[16, 32, 48, 64]"},  // the second sets it
      {11, noColour, "[0, 0, 0, 0]"},
  };
  CTempFolder folder;
  for (const ColourCase& c : cases) {
    Bytes text = {1, 0, 0x00, 0x00, 0, 0};  // id 1, empty bounds, identity matrix, 0 glyph and advance bits
    text.insert(text.end(), c.records.begin(), c.records.end());
    text.push_back(0);
    COpenMovie open(folder.Write("text.swf", Movie({Tag(c.tag, text), kShowFrameTag, kEndTag}, 8)));
    ASSERT_TRUE(open.Loaded());
    ASSERT_EQ(open.Items().m_vecTexts.size(), 1u);
    auto item = Wrap<CFlashTextObject, IFlashText>(open.Items().m_vecTexts.front().get());
    BYTE r = 0, g = 0, b = 0, a = 0;
    ASSERT_EQ(item->get_ColorR(&r), S_OK);
    item->get_ColorG(&g), item->get_ColorB(&b), item->get_ColorA(&a);
    EXPECT_EQ("[" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
                  std::to_string(a) + "]",
              c.shown)
        << c.tag;
  }
}

// A DefineFont2's code table reads as the characters it has shapes for; a Shift-JIS font's codes are none.
TEST_F(ItemMembers, FontCodeTableIsItsCharacters) {
  using namespace testing_support;
  const auto font2 = [](const std::vector<uint16_t>& codes, uint8_t flags) {
    const auto n = static_cast<uint16_t>(codes.size());
    Bytes body = {1, 0, static_cast<uint8_t>(0x04 | flags), 0, 1, 'F', uint8_t(n), uint8_t(n >> 8)};
    for (uint16_t i = 0; i <= n; ++i) {
      const auto offset = static_cast<uint16_t>((n + 1) * 2 + i * 2);
      body.insert(body.end(), {uint8_t(offset), uint8_t(offset >> 8)});
    }
    for (uint16_t i = 0; i < n; ++i) body.insert(body.end(), {0x10, 0x00});
    for (const uint16_t code : codes) body.insert(body.end(), {uint8_t(code), uint8_t(code >> 8)});
    return Tag(48, body, true);
  };
  struct FontCase {
    std::vector<uint16_t> codes;
    uint8_t flags;
    std::u16string shown;
  };
  const FontCase cases[] = {
      {{'H', 'i', 0x00E9, 0x4E2D}, 0, u"Hi\u00e9\u4e2d"},
      {{0x82A0}, 0x40, u""},  // Shift-JIS
      {{}, 0, u""},
  };
  CTempFolder folder;
  for (const FontCase& c : cases) {
    COpenMovie open(folder.Write("font.swf", Movie({font2(c.codes, c.flags), kShowFrameTag, kEndTag}, 8)));
    ASSERT_TRUE(open.Loaded());
    ASSERT_EQ(open.Items().m_vecFonts.size(), 1u);
    auto font = Wrap<CFlashFontObject, IFlashFont>(open.Items().m_vecFonts.front().get());
    comrt::Bstr table;
    ASSERT_EQ(font->get_CodeTable(table.Put()), S_OK);
    EXPECT_EQ(table.View(), c.shown) << c.codes.size();
  }
}

TEST_F(ItemMembers, ReplaceImageKeepsThePictureAndTheItemFollows) {
  ASSERT_TRUE(HaveTool("convert")) << "ImageMagick is not installed";
  CTempFolder folder;
  const std::string picture = folder.Path() + "picture.png";
  ASSERT_EQ(RunTool("convert -size 900x700 xc:#3366cc " + Quoted(picture)).status, 0);
  const std::string notPicture = folder.Write("picture.txt", Bytes{'n', 'o', 'n', 'e'});
  COpenMovie open(CorpusDir() + "/gnash/testsuite/movies.all/zoomhenge.swf");
  ASSERT_TRUE(open.Loaded());
  ASSERT_FALSE(open.Items().m_vecImages.empty());
  auto image = Wrap<CFlashImageObject, IFlashImage>(open.Items().m_vecImages.front().get());
  EXPECT_EQ(image->ReplaceImage(comrt::Bstr(u"").Get()), S_FALSE);
  EXPECT_EQ(image->ReplaceImage(comrt::Bstr(comrt::Utf8ToWide(notPicture)).Get()), S_FALSE);
  ASSERT_EQ(image->ReplaceImage(comrt::Bstr(comrt::Utf8ToWide(picture)).Get()), S_OK);
  // An opaque PNG larger than the stage keeps its pixels and its size: a DefineBitsLossless, written as BMP by
  // the default image option, 900 x 700 pixels.
  USHORT code = 0;
  BYTE format = 9;
  LONG width = 0, height = 0;
  ASSERT_EQ(image->get_TagTypeID(&code), S_OK);
  ASSERT_EQ(image->get_Format(&format), S_OK);
  EXPECT_EQ(code, 20);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(image->get_BoundXmax(&width), S_OK);
  EXPECT_EQ(image->get_BoundYmax(&height), S_OK);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(LONG{900}, LONG{700}));
  open.Close();
  EXPECT_EQ(image->ReplaceImage(comrt::Bstr(comrt::Utf8ToWide(picture)).Get()), S_FALSE);  // detached
}

TEST_F(ItemMembers, EditTextPropertiesAndStaticTexts) {
  CTempFolder folder;
  COpenMovie open(folder.Write("edit.swf", EditTextMovie()));
  ASSERT_TRUE(open.Loaded());
  auto text = Wrap<CFlashTextObject, IFlashText>(open.Items().m_vecTexts.front().get());
  comrt::Bstr variable;
  EXPECT_EQ(text->get_VariableName(variable.Put()), S_OK);
  EXPECT_EQ(variable.Utf8(), "v");
  BOOL wrap = 5, readOnly = 5;
  EXPECT_EQ(text->get_IsWordWrap(&wrap), S_OK);
  EXPECT_EQ(wrap, 0);
  EXPECT_EQ(text->get_IsReadOnly(&readOnly), S_OK);
  EXPECT_EQ(readOnly, 0);
  comrt::Bstr initial;
  EXPECT_EQ(text->get_TextString(initial.Put()), S_OK);
  EXPECT_EQ(initial.Utf8(), "abc");

  // A static text keeps its text and answers S_FALSE without an event.
  COpenMovie race(CorpusDir() + "/shumway/examples/racing/race.swf");
  ASSERT_TRUE(race.Loaded());
  for (const auto& r : race.Items().m_vecTexts) {
    if (r->m_nTagCode == 37) continue;
    auto item = Wrap<CFlashTextObject, IFlashText>(r.get());
    comrt::Bstr before, after;
    ASSERT_EQ(item->get_TextString(before.Put()), S_OK);
    m_events.Clear();
    const comrt::Bstr replacement("new");
    EXPECT_EQ(item->ReplaceText(replacement.Get(), 0, 0xFF, 255), S_FALSE);
    EXPECT_TRUE(m_events.Errors().empty());
    ASSERT_EQ(item->get_TextString(after.Put()), S_OK);
    EXPECT_EQ(after.View(), before.View());
    EXPECT_EQ(race.Handle()->m_bModified.load(), 0);
    break;
  }
}

TEST_F(ItemMembers, ItemsKeptAfterTheirDocumentIsFreed) {
  auto open = std::make_unique<COpenMovie>(CorpusDir() + "/gnash/testsuite/movies.all/zoomhenge.swf");
  ASSERT_TRUE(open->Loaded());
  const ItemLists& items = open->Items();
  auto image = Wrap<CFlashImageObject, IFlashImage>(items.m_vecImages.front().get());
  auto script = Wrap<CFlashScriptObject, IFlashScript>(items.m_vecScripts.front().get());
  LONG xmax = 0;
  ASSERT_EQ(image->get_BoundXmax(&xmax), S_OK);  // measured while the document lives, kept after
  comrt::Bstr before;
  ASSERT_EQ(script->get_ScriptText(before.Put()), S_OK);
  auto sprite = Wrap<CFlashSpriteObject, IFlashSprite>(items.m_vecSprites.front().get());
  open.reset();

  m_events.Clear();
  LONG again = 0;
  EXPECT_EQ(image->get_BoundXmax(&again), S_OK);
  EXPECT_EQ(again, xmax);
  comrt::Bstr after;
  EXPECT_EQ(script->get_ScriptText(after.Put()), S_OK);  // made before, kept
  EXPECT_EQ(after.View(), before.View());
  EXPECT_TRUE(m_events.Errors().empty());
  CTempFolder folder;
  const comrt::Bstr path(folder.Path() + "x.swf");
  EXPECT_EQ(image->ExportSWF(path.Get()), S_FALSE);
  EXPECT_EQ(sprite->ExportSWF(path.Get()), S_FALSE);
  EXPECT_EQ(m_events.Errors(), std::vector<uint32_t>(2, ErrNoDocument));
  EXPECT_FALSE(Exists(folder.Path() + "x.swf"));
}

TEST_F(ItemMembers, MembersRunOnAnEngineStackFromASmallClientThread) {
  COpenMovie open(CorpusDir() + "/shumway/examples/racing/race.swf");
  ASSERT_TRUE(open.Loaded());
  auto script = Wrap<CFlashScriptObject, IFlashScript>(open.Items().m_vecScripts.front().get());
  auto sprite = Wrap<CFlashSpriteObject, IFlashSprite>(open.Items().m_vecSprites.back().get());
  CTempFolder folder;
  struct Work {
    IFlashScript* script;
    IFlashSprite* sprite;
    std::string path;
    HRESULT scriptResult = E_FAIL, exportResult = E_FAIL;
  } work{script.Get(), sprite.Get(), folder.Path() + "sprite.swf"};
  // A client thread of 256 KB, which the engine did not start: the decompiler and the movie writer must not run
  // on its stack.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t client;
  ASSERT_EQ(pthread_create(
                &client, &attr,
                [](void* arg) -> void* {
                  auto* w = static_cast<Work*>(arg);
                  comrt::Bstr text;
                  w->scriptResult = w->script->get_ScriptText(text.Put());
                  const comrt::Bstr path(w->path);
                  w->exportResult = w->sprite->ExportSWF(path.Get());
                  return nullptr;
                },
                &work),
            0);
  pthread_join(client, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(work.scriptResult, S_OK);
  EXPECT_EQ(work.exportResult, S_OK);
  EXPECT_TRUE(NoThreadNamed({"tarnwick-helper"}));  // the engine threads were joined
}

}  // namespace
