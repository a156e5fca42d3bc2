// The item objects over real catalogues: every getter against swfprobe items, items that outlive their document,
// and the edges of the members (null out-pointers, indexes out of range, the texts the members make).
#include "engine/com/server/item_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/export/document_handle.h"
#include "platform/com/com_ptr.h"
#include "tests/com/dump_compare.h"
#include "tests/support/corpus.h"
#include "tests/support/event_recorder.h"
#include "tests/support/program_run.h"
#include "tools/comprobe/item_dump.h"

namespace {

using comrt::ComPtr;
using namespace testing_support;
using namespace dump_compare;

// Builds an item object of type Object over the given record through NewItemObject and hands it
// back as the wanted interface. A result other than S_OK is recorded as a non-fatal failure, and
// the test goes on with whatever was put into the pointer.
template <class Object, class Interface, class Record>
ComPtr<Interface> Wrap(Record* record) {
  ComPtr<Interface> object;
  EXPECT_EQ(NewItemObject<Object>(record, object.Put()), S_OK);
  return object;
}

// Prints the catalogue of a loaded document through the item objects, in the order of swfprobe items.
std::string DumpThroughObjects(const ItemLists& items) {
  CItemDump dump;
  // Each wrapped object is a temporary ComPtr that lasts only until the end of its full
  // expression. The dump must therefore read everything it needs during the call, since the object
  // is released right after.
  for (const auto& r : items.m_vecImages) dump.Image(Wrap<CFlashImageObject, IFlashImage>(r.get()).Get());
  for (const auto& r : items.m_vecSounds) dump.Sound(Wrap<CFlashSoundObject, IFlashSound>(r.get()).Get());
  for (const auto& r : items.m_vecShapes) dump.Shape(Wrap<CFlashShapeObject, IFlashShape>(r.get()).Get());
  for (const auto& r : items.m_vecMorphs) dump.Morph(Wrap<CFlashMorphObject, IFlashMorph>(r.get()).Get());
  for (const auto& r : items.m_vecFonts) dump.Font(Wrap<CFlashFontObject, IFlashFont>(r.get()).Get());
  for (const auto& r : items.m_vecTexts) dump.Text(Wrap<CFlashTextObject, IFlashText>(r.get()).Get());
  for (const auto& r : items.m_vecButtons) dump.Button(Wrap<CFlashButtonObject, IFlashButton>(r.get()).Get());
  for (const auto& r : items.m_vecSprites) dump.Sprite(Wrap<CFlashSpriteObject, IFlashSprite>(r.get()).Get());
  for (const auto& r : items.m_vecLabels) dump.Label(Wrap<CFlashLabelObject, IFlashLabel>(r.get()).Get());
  for (const auto& r : items.m_vecVideos) dump.Video(Wrap<CFlashVideoObject, IFlashVideo>(r.get()).Get());
  for (const auto& r : items.m_vecScripts) dump.Script(Wrap<CFlashScriptObject, IFlashScript>(r.get()).Get());
  for (const auto& r : items.m_vecFrames) dump.MainFrame(Wrap<CFlashFrameObject, IFlashFrame>(r.get()).Get());
  for (const auto& r : items.m_vecOthers) dump.Other(Wrap<CFlashOtherObject, IFlashOther>(r.get()).Get());
  return dump.Output();
}

// gtest builds a fresh fixture for each test, so events recorded in one test never reach the
// assertions of another.
class ItemObjects : public ::testing::Test {
 protected:
  // Events the members post (errors of members without a document) are recorded, not lost.
  CEventRecorder m_events;
};

TEST_F(ItemObjects, EveryGetterAnswersWhatSwfprobeItemsShows) {
  // The movies are picked so that, between them, every kind of item and the special fields noted
  // beside each are compared at least once.
  const char* const kMovies[] = {
      "shumway/examples/racing/race.swf",                                // labels, other items, colour transforms
      "gnash/testsuite/movies.all/zoomhenge.swf",                        // images, labels, sounds, sprites
      "ruffle/tests/tests/swfs/avm1/place_and_lookup/test.swf",          // morph shapes, videos, buttons
      "ruffle/tests/tests/swfs/avm2/displayobject_early_init/test.swf",  // AS3 classes
      "ruffle/swf/tests/swfs/SoundStreamHead2.swf",                      // a stream sound
  };
  for (const char* movie : kMovies) {
    const std::string path = CorpusDir() + "/" + movie;
    ProgramRun probe = RunProgram(TARNWICK_SWFPROBE, {"items", path});
    // The probe counts as failed on exit code 127, or on any non-zero exit that printed nothing. A
    // non-zero exit that still printed output is compared as usual.
    if (probe.exitCode == 127 || (probe.exitCode != 0 && probe.output.empty())) {
      ADD_FAILURE() << "swfprobe items failed on " << movie;
      // Skipping to the next movie lets the remaining movies still be checked after one probe
      // failure.
      continue;
    }
    auto doc = std::make_unique<CInputScript>();
    doc->ResetScript(nullptr, path.c_str());
    // The document is loaded with no handle; LoadSwf answers 1 on success. ASSERT ends the whole
    // test, not just this movie.
    ASSERT_EQ(doc->LoadSwf(nullptr, OpenSwf), 1) << movie;
    const std::vector<Block> ours = Blocks(DumpThroughObjects(doc->m_Items));
    const std::vector<Block> theirs = Blocks(probe.output);
    // Guards against a comparison that passes with nothing in it: two empty dumps would otherwise
    // give no differing fields.
    EXPECT_GT(ours.size(), 0u) << movie;
    ExpectSameFields(movie, ours, theirs);
  }
}

TEST_F(ItemObjects, ItemsOutliveTheirDocument) {
  const std::string path = CorpusDir() + "/shumway/examples/racing/race.swf";
  CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf);
  ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
  const ItemLists& items = handle->Document()->m_Items;
  ASSERT_FALSE(items.m_vecSprites.empty());
  ASSERT_FALSE(items.m_vecTexts.empty());
  ASSERT_FALSE(items.m_vecLabels.empty());
  ASSERT_FALSE(items.m_vecOthers.empty());
  ASSERT_FALSE(items.m_vecScripts.empty());
  const CItemPtr<CFlashSprite> spriteRecord = items.m_vecSprites.back();
  const CItemPtr<CFlashScript> scriptRecord = items.m_vecScripts.front();
  EXPECT_EQ(spriteRecord->m_pDocument, handle);
  auto sprite = Wrap<CFlashSpriteObject, IFlashSprite>(spriteRecord.get());
  auto text = Wrap<CFlashTextObject, IFlashText>(items.m_vecTexts.front().get());
  auto label = Wrap<CFlashLabelObject, IFlashLabel>(items.m_vecLabels.front().get());
  auto other = Wrap<CFlashOtherObject, IFlashOther>(items.m_vecOthers.front().get());
  auto frame = Wrap<CFlashFrameObject, IFlashFrame>(items.m_vecFrames.front().get());
  auto script = Wrap<CFlashScriptObject, IFlashScript>(scriptRecord.get());
  auto dumpAll = [&] {
    CItemDump dump;
    dump.Sprite(sprite.Get());
    dump.Text(text.Get());
    dump.Label(label.Get());
    dump.Other(other.Get());
    dump.MainFrame(frame.Get());
    dump.Script(script.Get());
    return dump.Output();
  };
  // Captured while the document is alive, so the dump after the free can be checked field for
  // field against it.
  const std::string before = dumpAll();
  FreeDocumentHandle(handle);  // frees the document and its records; the items are let go first

  // Freeing the handle clears the document pointer in each record, down to the sprite's
  // sub-frames, and drops the script's action record.
  EXPECT_EQ(spriteRecord->m_pDocument, nullptr);
  EXPECT_EQ(spriteRecord->m_vecSubFrames.front()->m_pDocument, nullptr);
  EXPECT_EQ(scriptRecord->m_pDocument, nullptr);
  EXPECT_EQ(scriptRecord->m_pActionRecord, nullptr);
  EXPECT_EQ(dumpAll(), before);  // every copied field still answers
  // Clearing the recorder here means only the three calls below count toward the expected errors.
  m_events.Clear();
  // The 7 is a sentinel: reading 0 afterwards proves the failing call wrote its out value.
  ULONG lines = 7;
  EXPECT_EQ(sprite->ExportSWF(nullptr), S_FALSE);
  EXPECT_EQ(frame->ExportSWF(nullptr), S_FALSE);
  EXPECT_EQ(script->get_LineCount(&lines), S_FALSE);
  EXPECT_EQ(lines, 0u);
  // Each of the three calls posts ErrNoDocument exactly once, in call order.
  EXPECT_EQ(m_events.Errors(), std::vector<uint32_t>(3, ErrNoDocument));
}

TEST_F(ItemObjects, NullOutPointersAndIndexesOutOfRange) {
  ComPtr<IFlashSprite> sprite;
  ComPtr<IFlashFrame> frame;
  ComPtr<IFlashText> text;
  ComPtr<IFlashScript> script;
  ComPtr<IFlashImage> image;
  // Objects made by the class factory have no record behind them. The frame alone is wrapped over
  // a real record below.
  ASSERT_EQ(comrt::CreateObject<CFlashSpriteObject>(IID_IFlashSprite, sprite.PutVoid()), S_OK);
  ASSERT_EQ(comrt::CreateObject<CFlashTextObject>(IID_IFlashText, text.PutVoid()), S_OK);
  ASSERT_EQ(comrt::CreateObject<CFlashScriptObject>(IID_IFlashScript, script.PutVoid()), S_OK);
  ASSERT_EQ(comrt::CreateObject<CFlashImageObject>(IID_IFlashImage, image.PutVoid()), S_OK);
  // The first frame of a movie whose first frame places objects.
  auto doc = std::make_unique<CInputScript>();
  const std::string path = CorpusDir() + "/ruffle/tests/tests/swfs/avm1/place_and_lookup/test.swf";
  doc->ResetScript(nullptr, path.c_str());
  ASSERT_EQ(doc->LoadSwf(nullptr, OpenSwf), 1);
  ASSERT_FALSE(doc->m_Items.m_vecFrames.empty());
  // at(0) throws if the first frame places nothing, so the chosen movie must place an object in
  // its first frame.
  const FramePlacement first = doc->m_Items.m_vecFrames.front()->Placements().at(0);
  frame = Wrap<CFlashFrameObject, IFlashFrame>(doc->m_Items.m_vecFrames.front().get());
  ULONG objects = 0;
  // The count is used below as the first index just past the last placement.
  ASSERT_EQ(frame->get_ItemCount(&objects), S_OK);

  // Every member must answer E_POINTER for a null out-pointer, on record-less factory objects as
  // much as on the wrapped frame.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> nulls = {
      {"TagTypeName", [&] { return image->get_TagTypeName(nullptr); }},
      {"BoundXmax", [&] { return image->get_BoundXmax(nullptr); }},
      {"Format", [&] { return image->get_Format(nullptr); }},
      {"UsingFontName", [&] { return text->get_UsingFontName(nullptr); }},
      {"TextString", [&] { return text->get_TextString(nullptr); }},
      {"VariableName", [&] { return text->get_VariableName(nullptr); }},
      {"Leading", [&] { return text->get_Leading(nullptr); }},
      {"SubFrameItem", [&] { return sprite->get_SubFrameItem(0, nullptr); }},
      {"FrameIndex", [&] { return frame->get_FrameIndex(nullptr); }},
      {"Depth", [&] { return frame->get_Depth(0, nullptr); }},
      {"CharacterName", [&] { return frame->get_CharacterName(0, nullptr); }},
      {"ColorTransform", [&] { return frame->get_ColorTransform(0, nullptr); }},
      {"ScriptName", [&] { return script->get_ScriptName(nullptr); }},
      {"ScriptText", [&] { return script->get_ScriptText(nullptr); }},
  };
  for (const auto& [member, call] : nulls) EXPECT_EQ(call(), E_POINTER) << member;

  m_events.Clear();
  // Three indexes out of range: below zero, one past the end, and the largest LONG. Each must give
  // S_FALSE and reset its out value.
  for (LONG index : {-1, static_cast<LONG>(objects), 0x7FFFFFFF}) {
    // The sentinels 7 and 5 prove that depth and scale are overwritten with 0 rather than left
    // alone.
    USHORT depth = 7;
    EXPECT_EQ(frame->get_Depth(index, &depth), S_FALSE) << index;
    EXPECT_EQ(depth, 0);
    FLOAT scale = 5;
    EXPECT_EQ(frame->get_ScaleX(index, &scale), S_FALSE) << index;
    EXPECT_EQ(scale, 0.0f);
    comrt::Bstr name, cxform;
    EXPECT_EQ(frame->get_CharacterName(index, name.Put()), S_FALSE);
    // On a bad index the character name comes back as an allocated empty text, while the colour
    // transform comes back as null.
    EXPECT_NE(name.Get(), nullptr);  // an empty text
    EXPECT_EQ(name.Utf8(), "");
    EXPECT_EQ(frame->get_ColorTransform(index, cxform.Put()), S_FALSE);
    EXPECT_EQ(cxform.Get(), nullptr);
  }
  EXPECT_TRUE(m_events.Errors().empty());  // the frame's indexed members post nothing
  USHORT depth = 0;
  // Index 0 is in range: S_OK and the same depth and name as the first placement read straight
  // from the record.
  EXPECT_EQ(frame->get_Depth(0, &depth), S_OK);
  EXPECT_EQ(depth, first.m_nDepth);
  comrt::Bstr name;
  EXPECT_EQ(frame->get_CharacterName(0, name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), first.m_strCharacterName);

  for (LONG index : {-1, 0}) {  // a sprite made by a class factory has no frames
    ComPtr<IFlashFrame> sub;
    EXPECT_EQ(sprite->get_SubFrameItem(index, sub.Put()), S_FALSE) << index;
    EXPECT_FALSE(sub);
  }
  EXPECT_EQ(m_events.Errors(), (std::vector<uint32_t>{ErrIndexOutOfRange, ErrIndexOutOfRange}));

  // The edit-text properties of a text that is no edit text: 0 or no text, S_FALSE, no event.
  m_events.Clear();
  // Sentinels that the three edit-text members must overwrite with 0 or null.
  BOOL wrap = -1;
  SHORT leading = 5;
  comrt::Bstr variable("x");
  EXPECT_EQ(text->get_IsWordWrap(&wrap), S_FALSE);
  EXPECT_EQ(text->get_Leading(&leading), S_FALSE);
  EXPECT_EQ(text->get_VariableName(variable.Put()), S_FALSE);
  EXPECT_EQ(wrap, 0);
  EXPECT_EQ(leading, 0);
  EXPECT_EQ(variable.Get(), nullptr);
  EXPECT_TRUE(m_events.Errors().empty());
}

TEST_F(ItemObjects, TextsTheMembersMake) {
  // Each case sets a script record's owner type, owner id, action owner id and name. It then gives
  // the expected ScriptName and the owner that get_OwnerID must report.
  struct ScriptCase {
    uint8_t ownerType;
    uint32_t ownerId, actionOwnerId;
    std::string name;
    std::string scriptName;
    ULONG shownOwner;
  };
  // A 60-character name is expected to read back as its first 49 characters.
  const std::string longName(60, 'n');
  // The shown owner equals the owner id in each case but the second. There, owner type 12 with
  // action owner 4 reports 4 instead of 0.
  const ScriptCase scripts[] = {
      {12, 0, 0, "", "MainMovie", 0},
      {12, 0, 4, "", "MainMovie", 4},  // the main timeline's entry shows the timeline whose actions it holds
      {8, 5, 0, "", "button5", 5},
      {9, 6, 6, "", "sprite6", 6},
      {10, 7, 0, "", "script7", 7},
      {70, 8, 0, "", "", 8},
      {13, 0, 0, "flash.display.Main", "flash.display.Main", 0},
      {13, 2, 0, longName, std::string(49, 'n'), 2},
  };
  for (const ScriptCase& c : scripts) {
    // A fresh record for each case, so no field set by an earlier case leaks into the next.
    CItemPtr<CFlashScript> record(new CFlashScript);
    record->m_nOwnerType = c.ownerType;
    record->m_nOwnerID = c.ownerId;
    record->m_nActionOwnerID = c.actionOwnerId;
    record->SetName(c.name.c_str());
    auto script = Wrap<CFlashScriptObject, IFlashScript>(record.get());
    comrt::Bstr name;
    EXPECT_EQ(script->get_ScriptName(name.Put()), S_OK);
    EXPECT_EQ(name.Utf8(), c.scriptName) << int(c.ownerType) << " " << c.ownerId;
    // 99 is a sentinel, so an owner of 0 must really be written.
    ULONG owner = 99;
    EXPECT_EQ(script->get_OwnerID(&owner), S_OK);
    EXPECT_EQ(owner, c.shownOwner);
  }

  struct FontNameCase {
    std::string fontName;
    uint32_t fontId;
    std::string shown;
  };
  // A named font shows its name. With no name, id 0 gives an empty text and id 7 gives "Font 7".
  for (const FontNameCase& c :
       {FontNameCase{"Arial", 3, "Arial"}, FontNameCase{"", 0, ""}, FontNameCase{"", 7, "Font 7"}}) {
    CItemPtr<CFlashText> record(new CFlashText);
    record->m_pszFontName = c.fontName;
    record->m_nFontID = c.fontId;
    auto text = Wrap<CFlashTextObject, IFlashText>(record.get());
    comrt::Bstr name, tagName;
    EXPECT_EQ(text->get_UsingFontName(name.Put()), S_OK);
    EXPECT_EQ(name.Utf8(), c.shown);
    EXPECT_EQ(text->get_TagTypeName(tagName.Put()), S_OK);  // a text's unset tag name reads empty
    EXPECT_EQ(tagName.Utf8(), "");
  }

  // Texts of the movie read back whatever their bytes: UTF-8 as it is, other bytes as Windows-1252.
  CItemPtr<CFlashLabel> label(new CFlashLabel);
  // The literal is split in two because a hex escape takes in every following hex digit. Without
  // the split, the 'e' would join the escape before it.
  label->m_pszLabelText =
      "Gr\xC3\xBC\xC3\x9F"
      "e \x93q\x94";
  comrt::Bstr labelText;
  auto labelObject = Wrap<CFlashLabelObject, IFlashLabel>(label.get());
  EXPECT_EQ(labelObject->get_LabelText(labelText.Put()), S_OK);
  // View compares the result as UTF-16, so every byte must have turned into the expected code
  // unit.
  EXPECT_EQ(labelText.View(), std::u16string_view(u"Grüße \u201Cq\u201D"));
}

TEST_F(ItemObjects, ImagesAndStreamSoundsShowTheirOwnValues) {
  CItemPtr<CFlashImage> image(new CFlashImage);
  image->m_nXmin = 100;  // an image's minimum bounds read 0
  image->m_nYmin = 100;
  image->m_nXmax = 320;
  // Ymax is set to 0 so that it matches the minimum reads, while Xmax keeps its own value.
  image->m_nYmax = 0;
  auto object = Wrap<CFlashImageObject, IFlashImage>(image.get());
  LONG value = -1;
  EXPECT_EQ(object->get_BoundXmin(&value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(object->get_BoundYmin(&value), S_OK);
  EXPECT_EQ(value, 0);
  // Only the minimum bounds are forced to 0; Xmax reads back the 320 stored in the record.
  EXPECT_EQ(object->get_BoundXmax(&value), S_OK);
  EXPECT_EQ(value, 320);

  CItemPtr<CFlashSound> sound(new CFlashSound);
  // Traced through the record: a stream sound stored with tag code 19 is expected to report 18
  // from get_TagTypeID.
  sound->m_nTagCode = 19;
  sound->m_bStreamSound = 1;
  auto soundObject = Wrap<CFlashSoundObject, IFlashSound>(sound.get());
  USHORT code = 0;
  BOOL stream = 0;
  EXPECT_EQ(soundObject->get_TagTypeID(&code), S_OK);
  EXPECT_EQ(code, 18);
  EXPECT_EQ(soundObject->get_IsStreamSound(&stream), S_OK);
  EXPECT_EQ(stream, 1);  // this flag reads 1 for true
}

}  // namespace
