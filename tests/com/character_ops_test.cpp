// What the FLA rebuild asks of any character: its name and bounds by the tables of its tag codes, the script text
// of a timeline, a button, an action record or a placement; and the replacement of an edit text.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/actionscript/as1/script_file.h"
#include "engine/com/core/character_info.h"
#include "engine/com/core/edit_text.h"
#include "engine/com/core/parse_thread.h"
#include "engine/com/core/script_text.h"
#include "engine/document/character_lookup.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/media.h"
#include "engine/document/records/shapes.h"
#include "engine/document/tag_loop.h"
#include "engine/export/document_handle.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;

// Lets unique_ptr release a handle through FreeDocumentHandle rather than delete.
struct HandleDeleter {
  void operator()(CDocumentHandle* h) const { FreeDocumentHandle(h); }
};
using HandlePtr = std::unique_ptr<CDocumentHandle, HandleDeleter>;

class CharacterOps : public ::testing::Test {
 protected:
  // Writes the movie to the temp folder, opens a handle on it and parses on a worker thread,
  // joining before the ready check; resetting m_handle frees the handle an earlier Open returned,
  // so its pointers must not outlive the next Open.
  CDocumentHandle* Open(const Bytes& movie) {
    m_handle.reset(CreateDocumentHandle(m_folder.Write("m.swf", movie).c_str(), OpenSwf,
                                        std::make_shared<EngineStatus>()));
    sys::CWorkerThread thread;
    EXPECT_EQ(StartParseThread(m_handle.get(), thread), ThreadStart::Started);
    thread.Join();
    EXPECT_EQ(m_handle->m_bReady, 1);
    return m_handle.get();
  }

  // Members are destroyed in reverse order, so the handle is freed before the temp folder holding
  // its file is removed.
  CTempFolder m_folder;
  CEventRecorder m_events;
  HandlePtr m_handle;
};

// Tag code 46 is a morph shape definition; only its id and both bound rectangles are filled.
Bytes MorphTag(uint16_t id, const RectRecord& start, const RectRecord& end) {
  DefineMorphShapeTag morph;
  morph.m_Header.m_nTagCode = 46;
  morph.m_nCharacterID = id;
  morph.m_StartBounds = start;
  morph.m_EndBounds = end;
  return RecordTag(morph);
}

Bytes VideoTag(uint16_t id, uint16_t width, uint16_t height) {
  DefineVideoStreamTag video;
  video.m_Header.m_nTagCode = 60;
  video.m_nCharacterID = id;
  video.m_nWidth = width;
  video.m_nHeight = height;
  video.m_nCodecID = 2;
  return RecordTag(video);
}

TEST_F(CharacterOps, NamesAndBoundsFollowTheTagTables) {
  CDocumentHandle* h = Open(Movie({
      ShapeTag(1, Rect(-39, 2019, 41, 400)),                               // shape
      MorphTag(2, Rect(0, 200, 100, 300), Rect(-100, 100, 150, 400)),      // morph: both states
      TextTag(3, {}),                                                      // text: 0..100 twips
      EditTextTag(4, 0),                                                   // edit text
      VideoTag(5, 320, 240),                                               // video: pixels already
      ButtonTag(6, {{0x01, 1, Translation(200, 0)}}),                      // button: what it places
      SpriteTag(7, {PlaceTag(1, 1, Translation(400, 400)), kShowFrameTag,  // sprite: its first frame only
                    PlaceTag(1, 2, Translation(4000, 0)), kShowFrameTag, kEndTag}, 2),
      BitmapTag(8), FontTag(9), SoundTag(10),
      kShowFrameTag, kEndTag,
  }));
  // kind is what both lookups return for the character; bounds holds lead, x min, x max, y min and
  // y max in pixels.
  struct Case {
    uint32_t id;
    int kind;
    const char* name;
    CharacterBounds bounds;
  };
  // Twips become pixels by dividing by 20 toward zero after adding any placement offset: the
  // button moves shape 1 by 200, so 161 gives 8 and 2219 gives 110; the sprite's 400 gives 361, so
  // 18, not -1 + 20; the morph takes the union of both states, -100..200 by 100..400, giving -5,
  // 10, 5, 20.
  const Case cases[] = {
      {1, 2, "shape1", {0, -1, 100, 2, 20}},  // toward zero: -39 / 20 is -1
      {2, 3, "morph2", {0, -5, 10, 5, 20}},
      {3, 7, "text3", {0, 0, 5, 0, 5}},
      {4, 7, "text4", {0, 0, 5, 0, 5}},
      {5, 5, "video5", {0, 0, 320, 0, 240}},
      {6, 8, "button6", {0, 8, 110, 2, 20}},
      {7, 9, "sprite7", {0, 18, 120, 22, 40}},
      {8, 1, "image8", {}},
      {9, 6, "font9", {}},
      {10, 4, "sound10", {}},
  };
  std::lock_guard lock(h->DocLock());
  for (const Case& c : cases) {
    // The name is preset so the check shows that a successful lookup overwrites it.
    std::string name = "unchanged";
    EXPECT_EQ(GetCharacterName(h, c.id, &name), c.kind) << c.id;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(GetCharacterName(h, c.id, nullptr), c.kind);
    CharacterBounds b;
    // m_nLead is preset to 99 so the expected 0 shows the call writes every field.
    b.m_nLead = 99;
    EXPECT_EQ(GetCharacterBounds(h, c.id, b), c.kind) << c.id;
    EXPECT_EQ(std::vector<int32_t>({b.m_nLead, b.m_nXMin, b.m_nXMax, b.m_nYMin, b.m_nYMax}),
              std::vector<int32_t>({c.bounds.m_nLead, c.bounds.m_nXMin, c.bounds.m_nXMax, c.bounds.m_nYMin,
                                    c.bounds.m_nYMax}))
        << c.id;
  }
  // Ids without an entry, ids beyond the dictionary among them (never masked to another character).
  for (uint32_t id : {0u, 11u, 65535u, 65536u + 1u, 0xFFFFFFFFu}) {
    std::string name = "unchanged";
    // A failed lookup returns -1 and leaves the name alone but resets the bounds, so the preset 7
    // in m_nXMax reads back as 0.
    EXPECT_EQ(GetCharacterName(h, id, &name), -1) << id;
    EXPECT_EQ(name, "unchanged");
    CharacterBounds b;
    b.m_nXMax = 7;
    EXPECT_EQ(GetCharacterBounds(h, id, b), -1) << id;
    EXPECT_EQ(b.m_nXMax, 0);
  }
  EXPECT_EQ(GetCharacterName(nullptr, 1, nullptr), -1);
}

TEST_F(CharacterOps, ScriptTextComesFromTheDecompilersInMemory) {
  const Bytes trace = {0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00};  // push "hi"; trace; end
  CDocumentHandle* h = Open(Movie({
      ShapeTag(1, Rect(0, 100, 0, 100)),
      SpriteTag(2, {Tag(12, trace), kShowFrameTag, kEndTag}),
      Tag(12, trace),
      PlaceTag(2, 1),
      kShowFrameTag,
      kEndTag,
  }));
  std::lock_guard lock(h->DocLock());
  CInputScript& doc = *h->Document();
  std::string text;
  // GetScriptText returns the length of the text it writes, and that text matches ScriptText for
  // the same document and id.
  const size_t length = GetScriptText(h, 2, text, nullptr);
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(text, ScriptText(doc, 2, 0));
  EXPECT_NE(text.find("trace(\"hi\")"), std::string::npos);
  // Id 0: the record decides.
  const TagRecord* action = doc.m_vecTags[2].get();
  ASSERT_EQ(action->Code(), 12);
  EXPECT_GT(GetScriptText(h, 0, text, action), 0u);
  EXPECT_NE(text.find("trace(\"hi\")"), std::string::npos);
  EXPECT_EQ(text.find("frame"), std::string::npos);  // the actions alone, without the frame comment
  const TagRecord* place = doc.m_vecTags[3].get();
  EXPECT_EQ(GetScriptText(h, 0, text, place), 0u);  // a placement without clip actions
  EXPECT_EQ(text, "");
  EXPECT_EQ(GetScriptText(h, 0, text, nullptr), 0u);
  EXPECT_EQ(GetScriptText(h, 1, text, nullptr), 0u);  // a shape has no script
  EXPECT_EQ(GetScriptText(h, 70000, text, nullptr), 0u);
}

TEST_F(CharacterOps, ScriptTextOfClipActionsOnAnyThread) {
  // The PlaceObject2 body: a flags byte, depth, character, then the clip actions with their event
  // masks.
  const Bytes body = Body([](CBitstream& out) {
    out.PutByte(0x80 | 0x02);  // HasClipActions, HasCharacter
    out.PutWord(1);            // depth
    out.PutWord(2);            // character
    out.PutWord(0);            // reserved
    for (int flags = 0; flags < 2; ++flags) {  // all events, then the one record's: enterFrame (32 bits)
      for (uint8_t b : {0x02, 0x00, 0x00, 0x00}) out.PutByte(b);
    }
    // 9 is the byte count of the action list that follows: push, trace and end.
    out.PutDWord(9);           // its actions' size
    for (int b : std::initializer_list<int>{0x96, 0x04, 0x00, 0x00, 'h', 'o', 0x00, 0x26, 0x00}) out.PutByte(static_cast<uint8_t>(b));
    out.PutDWord(0);  // end of the records
  });
  CDocumentHandle* h = Open(Movie({SpriteTag(2, {kShowFrameTag, kEndTag}), Tag(26, body), kShowFrameTag, kEndTag}));
  std::lock_guard lock(h->DocLock());
  const TagRecord* place = h->Document()->m_vecTags[1].get();
  ASSERT_TRUE(dynamic_cast<const PlaceObject2Tag*>(place));
  std::string here, onWorker;
  GetScriptText(h, 0, here, place);
  EXPECT_NE(here.find("onClipEvent(enterFrame)"), std::string::npos) << here;
  EXPECT_NE(here.find("trace(\"ho\")"), std::string::npos) << here;
  // A thread of the engine's own decompiles in place; the text is the same.
  sys::CWorkerThread worker;
  // This thread keeps DocLock while the worker runs, so the worker's GetScriptText has to finish
  // without taking that lock, or Join would never return.
  ASSERT_TRUE(worker.Start([&] { GetScriptText(h, 0, onWorker, place); }));
  worker.Join();
  EXPECT_EQ(onWorker, here);
}

TEST_F(CharacterOps, EditTextTakesTheNewTextColourAndLengths) {
  // The edited text: id 2, ten bytes of initial text and a MaxLength of 5, which the cases measure
  // against.
  DefineEditTextTag limited;
  limited.m_Header.m_nTagCode = 37;
  limited.m_nCharacterID = 2;
  limited.m_bHasText = 1;
  limited.m_strInitialText = "0123456789";
  limited.m_bHasMaxLength = 1;
  limited.m_nMaxLength = 5;
  struct Case {
    const char* name;
    std::string text;
    uint8_t version;
    int64_t delta;
    uint16_t maxLength;
    uint8_t autoSize;
  };
  // delta is the new byte length minus the old ten; a longer text raises MaxLength by that delta
  // (5 + 9 = 14, 5 + 1 = 6), a shorter or empty one sets it to 0, and auto size and multiline turn
  // on for a longer text only in the version 6 and 8 movies.
  const Case cases[] = {
      {"shorter: MaxLength never wraps", "ab", 8, -8, 0, 0},
      {"longer on version 6: grows", "0123456789 and more", 6, 9, 14, 1},
      {"longer on version 5: no auto size", "0123456789 and more", 5, 9, 14, 0},
      {"empty", "", 8, -10, 0, 0},
      {"UTF-8 bytes count", "Grüße ✓", 8, 1, 6, 1},  // 11 bytes
      {"cut at a NUL", std::string("abc\0def", 7), 8, -7, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case opens a fresh movie, freeing the previous handle, so no tag pointer carries into
    // the next case.
    CDocumentHandle* h = Open(Movie({EditTextTag(1, 0), RecordTag(limited), kShowFrameTag, kEndTag}, c.version));
    std::lock_guard lock(h->DocLock());
    CInputScript& doc = *h->Document();
    auto* tag = FindCharacter<DefineEditTextTag>(doc, 2);
    ASSERT_TRUE(tag);
    const uint32_t fileLength = doc.FileLength(), bodyLength = tag->m_Header.m_nBodyLength;
    // The flag is cleared first so the check after SetEditText shows that the call set it.
    h->m_bModified = 0;
    // The colour word 0x80FF2010 reads as alpha 0x80, blue 0xFF, green 0x20 and red 0x10, as the
    // checks below expect.
    ASSERT_TRUE(SetEditText(h, c.text, 2, 77, 0x80FF2010u)) << c.name;
    // Only the bytes before the first NUL are stored; with no NUL, find gives npos and the whole
    // text remains.
    const std::string stored = c.text.substr(0, c.text.find('\0'));
    EXPECT_EQ(tag->m_strInitialText, stored) << c.name;
    EXPECT_EQ(tag->m_bHasText, stored.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(int64_t{doc.FileLength()} - fileLength, c.delta) << c.name;
    EXPECT_EQ(int64_t{tag->m_Header.m_nBodyLength} - bodyLength, c.delta) << c.name;
    EXPECT_EQ(tag->m_nMaxLength, c.maxLength) << c.name;
    EXPECT_EQ(tag->m_bAutoSize, c.autoSize) << c.name;
    EXPECT_EQ(tag->m_bMultiline, c.autoSize) << c.name;
    EXPECT_EQ(tag->m_bHasTextColor, 1);
    EXPECT_EQ(std::vector<int>({tag->m_TextColor.m_nRed, tag->m_TextColor.m_nGreen, tag->m_TextColor.m_nBlue,
                                tag->m_TextColor.m_nAlpha}),
              std::vector<int>({0x10, 0x20, 0xFF, 0x80}));
    // The record header keeps the code times 64 plus the body length capped at 63, the value that
    // marks a long header in the SWF format.
    EXPECT_EQ(tag->m_Header.m_nRawWord, 37 * 64 + std::min<uint32_t>(tag->m_Header.m_nBodyLength, 63));
    EXPECT_EQ(h->m_bModified, 1);
    // The movie saves with the new text and reads back with it.
    std::vector<uint8_t> saved = doc.BuildSwf();
    Loaded again = LoadBytes(saved);
    ASSERT_EQ(again.result, LoadResult::Loaded);
    auto* reread = FindCharacter<DefineEditTextTag>(*again.doc, 2);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->m_strInitialText, stored) << c.name;
  }
  // Nothing but an edit text changes; without a document nothing does.
  CDocumentHandle* h = Open(Movie({ShapeTag(1, Rect(0, 20, 0, 20)), kShowFrameTag, kEndTag}));
  std::lock_guard lock(h->DocLock());
  h->m_bModified = 0;
  // A shape, id 0 and an id past 65535 are all refused, and none of them sets the modified flag.
  EXPECT_FALSE(SetEditText(h, "x", 1, 0, 0));
  EXPECT_FALSE(SetEditText(h, "x", 0, 0, 0));
  EXPECT_FALSE(SetEditText(h, "x", 65536 + 1, 0, 0));
  EXPECT_EQ(h->m_bModified, 0);
  EXPECT_FALSE(SetEditText(nullptr, "x", 1, 0, 0));
}

}  // namespace
