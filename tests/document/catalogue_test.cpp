// The catalogue of items: what each tag files, the frame items of the display list, the script items, and
// over the whole corpus that every item points at its tag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/document/bitstream.h"
#include "engine/document/catalogue.h"
#include "engine/document/document.h"
#include "engine/document/records/basic.h"
#include "engine/document/records/sprite.h"
#include "tests/document/display_replay.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

const Bytes kEnd = Tag(0, {});
const Bytes kShow = Tag(1, {});

// Only the translation is set. The tests below read scale 1 and skew 0 back from these matrices,
// so the other fields start at identity.
MatrixRecord Translate(int32_t x, int32_t y) {
  MatrixRecord m;
  m.m_nTranslateX = x;
  m.m_nTranslateY = y;
  return m;
}

// Holds the fields of one PlaceObject2 body. The flags decide which of id, matrix, colour
// transform, name and clip actions are written, and the depth is always written.
struct Place2 {
  uint8_t flags = 0;
  uint16_t depth = 1;
  uint16_t id = 0;
  MatrixRecord matrix;
  CxformRecord cxform;
  const char* name = nullptr;
};

// Code 70 adds one zero byte after the flags, and otherwise both codes get the same body. Fields
// follow in the fixed order in which the flags are tested.
Bytes PlaceObject2(const Place2& p, uint16_t code = 26) {
  return Tag(code, Body([&](CBitstream& out) {
               out.PutByte(p.flags);
               if (code == 70) out.PutByte(0);
               out.PutWord(p.depth);
               if (p.flags & DisplayEntry::kHasCharacter) out.PutWord(p.id);
               if (p.flags & DisplayEntry::kHasMatrix) WriteMatrix(out, p.matrix);
               // Here the colour transform is written in its alpha form (true), while PlaceObject
               // writes the form without alpha.
               if (p.flags & DisplayEntry::kHasColorTransform) WriteCxform(out, p.cxform, true);
               if (p.flags & DisplayEntry::kHasName) out.WriteString(p.name);
               if (p.flags & DisplayEntry::kHasClipActions) {
                 out.PutWord(0);      // reserved
                 out.PutDWord(1);     // all event flags (SWF 6 and later)
                 out.PutDWord(1);     // one record: event flags
                 out.PutDWord(1);     // its action size
                 out.PutByte(0);      // ActionEnd
                 out.PutDWord(0);     // end of the clip actions
               }
             }));
}

// A plain PlaceObject always carries id, depth and matrix, and the colour transform follows only
// when one is given.
Bytes PlaceObject(uint16_t id, uint16_t depth, const MatrixRecord& matrix, const CxformRecord* cxform = nullptr) {
  return Tag(4, Body([&](CBitstream& out) {
               out.PutWord(id);
               out.PutWord(depth);
               WriteMatrix(out, matrix);
               if (cxform) WriteCxform(out, *cxform, false);
             }));
}

// The body starts with the id and the frame count, low byte first. The count's high byte is always
// 0, so a count above 255 keeps only its low byte. The nested tags follow unchanged.
Bytes Sprite(uint16_t id, const std::vector<Bytes>& tags, uint16_t frames) {
  Bytes body = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(frames), 0};
  for (const Bytes& tag : tags) body.insert(body.end(), tag.begin(), tag.end());
  return Tag(39, body, true);
}

Bytes Label(const char* name) { return Tag(43, Body([&](CBitstream& out) { out.WriteString(name); })); }

std::unique_ptr<CInputScript> Load(const std::vector<Bytes>& tags, uint16_t frames = 1) {
  Loaded loaded = LoadBytes(Movie(tags, 10, frames));
  EXPECT_EQ(loaded.result, LoadResult::Loaded);
  return std::move(loaded.doc);
}

TEST(Catalogue, CharacterBoundsAndCommonFields) {
  // A 100 x 50 lossless bitmap, and a morph shape whose bounds unite its start and end bounds.
  const Bytes lossless = Tag(20, {1, 0, 3, 100, 0, 50, 0, 0, 0x78, 0x9C, 3, 0, 0, 0, 0, 1});
  // The start bounds (0..100, 0..100) united with the end bounds (50..300, -20..80) give the morph
  // its bounds of (0, 300, -20, 100).
  const Bytes morph = Tag(46, Body([](CBitstream& out) {
                            out.PutWord(2);
                            WriteRect(out, Rect(0, 100, 0, 100));
                            WriteRect(out, Rect(50, 300, -20, 80));
                            out.PutDWord(0);
                          }));
  // The first kShow closes frame 1, so the morph and the shape are defined in frame 2, and two
  // frame items exist.
  auto doc = Load({lossless, kShow, morph, ShapeTag(3, Rect(-40, 40, 10, 20)), kShow, kEnd}, 2);
  const ItemLists& items = doc->m_Items;
  ASSERT_EQ(items.m_vecImages.size(), 1u);
  const CFlashImage& image = *items.m_vecImages[0];
  EXPECT_EQ(image.m_nCharacterID, 1u);
  EXPECT_STREQ(image.m_pszTagName, "DefineBitsLossless");
  EXPECT_EQ(image.m_nDataOffset, doc->m_vecTags[0]->DataOffset());
  // The size is that of the whole tag as built, header included, and the offset is the tag's own
  // DataOffset.
  EXPECT_EQ(image.m_nDataSize, lossless.size());
  EXPECT_EQ(image.m_nDefinedInFrame, 1u);
  EXPECT_EQ(image.m_nFormat, 0);  // BMP, the default export of lossless bitmaps
  EXPECT_EQ(std::vector<int32_t>({image.m_nXmin, image.m_nXmax, image.m_nYmin, image.m_nYmax}),
            std::vector<int32_t>({0, 100, 0, 50}));
  ASSERT_EQ(items.m_vecMorphs.size(), 1u);
  const CFlashMorph& m = *items.m_vecMorphs[0];
  EXPECT_EQ(std::vector<int32_t>({m.m_nXmin, m.m_nXmax, m.m_nYmin, m.m_nYmax}),
            std::vector<int32_t>({0, 300, -20, 100}));
  EXPECT_EQ(m.m_nDefinedInFrame, 2u);
  ASSERT_EQ(items.m_vecShapes.size(), 1u);
  const CFlashShape& s = *items.m_vecShapes[0];
  EXPECT_EQ(std::vector<int32_t>({s.m_nXmin, s.m_nXmax, s.m_nYmin, s.m_nYmax}),
            std::vector<int32_t>({-40, 40, 10, 20}));
  // Each shown frame of the main timeline makes one frame item.
  EXPECT_EQ(items.m_vecFrames.size(), 2u);
}

TEST(Catalogue, NewItemsHaveTheirInitialValues) {
  // A new text item has no tag name at all, while new shape and sprite items have an empty one.
  EXPECT_EQ(CFlashText().m_pszTagName, nullptr);
  EXPECT_STREQ(CFlashShape().m_pszTagName, "");
  EXPECT_STREQ(CFlashSprite().m_pszTagName, "");
  const CFlashFrame frame;
  EXPECT_EQ(frame.m_nItemCount, 0u);
  EXPECT_TRUE(frame.Placements().empty());
  const CFlashScript script;
  EXPECT_EQ(script.m_szName[0], 0);
  // Both the first and the last byte of the name buffer start as 0.
  EXPECT_EQ(script.m_szName[CFlashScript::kNameSize - 1], 0);
}

TEST(Catalogue, LongClassNameIsCutToTheNameField) {
  CFlashScript script;
  const std::string name(5000, 'n');
  script.SetName(name.c_str());
  // The 5000 characters are cut to kNameSize - 1, which keeps the last slot for the terminator.
  EXPECT_EQ(std::string(script.m_szName), name.substr(0, CFlashScript::kNameSize - 1));
}

TEST(Catalogue, MoveAfterPlacementGivesTwoFrames) {
  Place2 place{DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix, 1, 1, Translate(100, 200), {}, nullptr};
  Place2 move{DisplayEntry::kMove | DisplayEntry::kHasMatrix, 1, 0, Translate(300, 400), {}, nullptr};
  // The move in frame 2 names no character, so its placement keeps character 1 at depth 1 and
  // takes only the new translation.
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), PlaceObject2(place), kShow, PlaceObject2(move), kShow, kEnd}, 2);
  const auto& frames = doc->m_Items.m_vecFrames;
  ASSERT_EQ(frames.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const CFlashFrame& f = *frames[i];
    // m_nFrameIndex counts from 0 and m_nFrameNumber counts from 1.
    EXPECT_EQ(f.m_nFrameIndex, i);
    EXPECT_EQ(f.m_nFrameNumber, i + 1);
    ASSERT_EQ(f.m_nItemCount, 1u);
    const std::vector<FramePlacement> p = f.Placements();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].m_nDepth, 1);
    EXPECT_EQ(p[0].m_nCharacterID, 1u);
    EXPECT_EQ(p[0].m_nCharacterType, 2);  // a shape
    EXPECT_EQ(p[0].m_fScaleX, 1.0f);
    EXPECT_EQ(p[0].m_fRotateSkew0, 0.0f);
  }
  EXPECT_EQ(frames[0]->Placements()[0].m_nTranslateX, 100);
  EXPECT_EQ(frames[0]->Placements()[0].m_nTranslateY, 200);
  EXPECT_EQ(frames[1]->Placements()[0].m_nTranslateX, 300);
  EXPECT_EQ(frames[1]->Placements()[0].m_nTranslateY, 400);
}

TEST(Catalogue, ColorTransformText) {
  CxformRecord cx;
  cx.m_bHasMult = cx.m_bHasAdd = 1;
  cx.m_nRedMult = 128;
  cx.m_nRedAdd = 10;
  // Red's multiplier of 128 prints as 50.0% and its add as +10. The string is matched exactly,
  // including its spacing and the final newline.
  EXPECT_EQ(ColorTransformText(cx), "R: *50.0% +10, G: *100.0%+0, B: *100.0% +0, A: *100.0% +0\n");
}

// A plain PlaceObject shows no colour transform; one with a transform shows it.
TEST(Catalogue, PlaceObjectShowsOnlyATransformItCarries) {
  CxformRecord cx;
  cx.m_bHasAdd = 1;
  cx.m_nGreenAdd = 5;
  // Both instances are shape 1 at the same place, and only the one at depth 2 carries a transform.
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), PlaceObject(1, 1, Translate(0, 0)),
                   PlaceObject(1, 2, Translate(0, 0), &cx), kShow, kEnd});
  ASSERT_EQ(doc->m_Items.m_vecFrames.size(), 1u);
  const CFlashFrame& f = *doc->m_Items.m_vecFrames[0];
  ASSERT_EQ(f.m_nItemCount, 2u);
  const std::vector<FramePlacement> p = f.Placements();
  ASSERT_EQ(p.size(), 2u);
  // The placement without a transform yields an empty string, not a text of 100% values.
  EXPECT_EQ(p[0].m_strColorTransform, "");
  EXPECT_EQ(p[1].m_strColorTransform, "R: *100.0% +0, G: *100.0%+5, B: *100.0% +0, A: *100.0% +0\n");
}

// A move that carries only a colour transform keeps the matrix and the name.
TEST(Catalogue, ColorOnlyMoveKeepsMatrixAndName) {
  Place2 place{DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix | DisplayEntry::kHasName, 1, 1,
               Translate(100, 200), {}, "hero"};
  Place2 move{DisplayEntry::kMove | DisplayEntry::kHasColorTransform, 1, 0, {}, {}, nullptr};
  move.cxform.m_bHasMult = 1;
  move.cxform.m_nAlphaMult = 128;
  // The move sets only alpha's multiplier, 128, which is shown as 50.0%. The matrix and the name
  // "hero" come from the placement in frame 1.
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), PlaceObject2(place), kShow, PlaceObject2(move), kShow, kEnd}, 2);
  ASSERT_EQ(doc->m_Items.m_vecFrames.size(), 2u);
  const CFlashFrame& f = *doc->m_Items.m_vecFrames[1];
  ASSERT_EQ(f.m_nItemCount, 1u);
  const FramePlacement p = f.Placements().at(0);
  EXPECT_EQ(p.m_nCharacterID, 1u);
  EXPECT_EQ(p.m_nTranslateX, 100);
  EXPECT_EQ(p.m_nTranslateY, 200);
  EXPECT_EQ(p.m_strCharacterName, "hero");
  EXPECT_EQ(p.m_strColorTransform, "R: *100.0% +0, G: *100.0%+0, B: *100.0% +0, A: *50.0% +0\n");
}

// RemoveObject takes the instance at its own depth, not the first one of the character.
TEST(Catalogue, RemoveObjectRemovesItsOwnDepth) {
  const Bytes remove = Tag(5, {1, 0, 2, 0});
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), PlaceObject(1, 1, Translate(0, 0)),
                   PlaceObject(1, 2, Translate(0, 0)), remove, kShow, Tag(28, {1, 0}), kShow, kEnd}, 2);
  const auto& frames = doc->m_Items.m_vecFrames;
  ASSERT_EQ(frames.size(), 2u);
  // Both placements show character 1, yet frame 1 keeps the one at depth 1.
  ASSERT_EQ(frames[0]->m_nItemCount, 1u);
  EXPECT_EQ(frames[0]->Placements().at(0).m_nDepth, 1);
  // The tag in frame 2 clears the remaining instance and leaves the frame empty.
  EXPECT_EQ(frames[1]->m_nItemCount, 0u);
  EXPECT_TRUE(frames[1]->Placements().empty());
}

TEST(Catalogue, OneMainTimelineScriptForSeveralActionTags) {
  const Bytes doAction = Tag(12, {0});
  Place2 clip{DisplayEntry::kHasCharacter | DisplayEntry::kHasClipActions, 2, 1, {}, {}, nullptr};
  // The two DoInitAction tags come before the DoAction tags, and the placement with clip actions
  // adds no script item, so two items result.
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), Tag(59, {5, 0, 0}), Tag(59, {5, 0, 0}), doAction, doAction,
                   PlaceObject2(clip), kShow, kEnd});
  const auto& scripts = doc->m_Items.m_vecScripts;
  ASSERT_EQ(scripts.size(), 2u);
  // The main timeline's item goes first whatever came before it.
  EXPECT_EQ(scripts[0]->m_nOwnerID, 0u);
  EXPECT_EQ(scripts[0]->m_nOwnerType, 12);
  EXPECT_EQ(scripts[0]->m_pActionRecord, nullptr);
  // Two DoInitAction tags of sprite 5 make one item.
  EXPECT_EQ(scripts[1]->m_nOwnerID, 5u);
  EXPECT_EQ(scripts[1]->m_nOwnerType, 9);
  EXPECT_EQ(scripts[1]->m_nActionOwnerID, 5u);
  EXPECT_EQ(doc->m_nMainScriptFlag, 0);
}

TEST(Catalogue, SpriteFramesLabelsAndScripts) {
  Place2 place{DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix, 1, 1, Translate(40, 60), {}, nullptr};
  // Sprite 5 places shape 1 at (40, 60), labels its first frame and runs a DoAction there, then
  // shows two frames.
  const Bytes sprite = Sprite(5, {PlaceObject2(place), Label("start"), Tag(12, {0}), kShow, kShow, kEnd}, 2);
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 10)), sprite, Sprite(6, {kEnd}, 0), Label("main"), kShow, kEnd});
  const ItemLists& items = doc->m_Items;
  ASSERT_EQ(items.m_vecSprites.size(), 2u);
  const CFlashSprite& s = *items.m_vecSprites[0];
  EXPECT_EQ(s.m_nCharacterID, 5u);
  EXPECT_EQ(s.m_nFrameCount, 2u);
  ASSERT_EQ(s.m_vecSubFrames.size(), 2u);
  EXPECT_EQ(s.m_vecSubFrames[1]->m_nFrameIndex, 1u);
  EXPECT_EQ(s.m_vecSubFrames[1]->m_nOwnerSpriteID, 5);
  ASSERT_EQ(s.m_vecSubFrames[0]->m_nItemCount, 1u);
  EXPECT_EQ(s.m_vecSubFrames[0]->Placements().at(0).m_nTranslateX, 40);
  // Shape 1's (0..20, 0..10), moved by (40, 60), gives the sprite (40..60, 60..70).
  EXPECT_EQ(std::vector<int32_t>({s.m_nXmin, s.m_nXmax, s.m_nYmin, s.m_nYmax}),
            std::vector<int32_t>({40, 60, 60, 70}));
  // A sprite without frames.
  const CFlashSprite& empty = *items.m_vecSprites[1];
  EXPECT_EQ(empty.m_nFrameCount, 0u);
  EXPECT_TRUE(empty.m_vecSubFrames.empty());
  EXPECT_EQ(std::vector<int32_t>({empty.m_nXmin, empty.m_nXmax, empty.m_nYmin, empty.m_nYmax}),
            std::vector<int32_t>({0, 0, 0, 0}));
  // The sprite's frames are its own; the main timeline has one.
  EXPECT_EQ(items.m_vecFrames.size(), 1u);
  ASSERT_EQ(items.m_vecLabels.size(), 2u);
  EXPECT_EQ(items.m_vecLabels[0]->m_pszLabelText, "start");
  EXPECT_EQ(items.m_vecLabels[0]->m_nOwnerID, 5u);
  // The label is in the sprite's first frame, yet its frame index is 1, while the sub-frame
  // indices above count from 0.
  EXPECT_EQ(items.m_vecLabels[0]->m_nFrameIndex, 1u);
  // The main timeline's label has owner 0.
  EXPECT_EQ(items.m_vecLabels[1]->m_nOwnerID, 0u);
  ASSERT_EQ(items.m_vecScripts.size(), 1u);
  // The sprite's DoAction makes the only script item, owned by sprite 5 with owner type 9.
  EXPECT_EQ(items.m_vecScripts[0]->m_nOwnerID, 5u);
  EXPECT_EQ(items.m_vecScripts[0]->m_nOwnerType, 9);
}

TEST(Catalogue, SpriteThatPlacesItselfIsCatalogued) {
  Place2 self{DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix, 1, 7, Translate(10, 10), {}, nullptr};
  // Loading ends even though sprite 7 places itself, and its one frame is catalogued.
  auto doc = Load({Sprite(7, {PlaceObject2(self), kShow, kEnd}, 1), kShow, kEnd});
  ASSERT_EQ(doc->m_Items.m_vecSprites.size(), 1u);
  EXPECT_EQ(doc->m_Items.m_vecSprites[0]->m_vecSubFrames.size(), 1u);
}

TEST(Catalogue, StreamSoundOfTheMainTimeline) {
  const Bytes head = Tag(18, {0x0A, 0x2E, 0x40, 0x02});
  const Bytes block = Tag(19, {1, 2, 3, 4});
  // The head follows the first show frame, so the sound is defined in frame 2. The item takes the
  // blocks' tag code 19, but the head's name, offset and size.
  auto doc = Load({kShow, head, block, block, kShow, kEnd}, 2);
  ASSERT_EQ(doc->m_Items.m_vecSounds.size(), 1u);
  const CFlashSound& s = *doc->m_Items.m_vecSounds[0];
  EXPECT_EQ(s.m_nCharacterID, 0u);
  EXPECT_EQ(s.m_nTagCode, 19);
  EXPECT_STREQ(s.m_pszTagName, "SoundStreamHead");
  EXPECT_EQ(s.m_nDataOffset, doc->m_vecTags[1]->DataOffset());
  EXPECT_EQ(s.m_nDataSize, head.size());
  EXPECT_EQ(s.m_bStreamSound, 1);
  EXPECT_EQ(s.m_nFormat, 2);      // 0x2E: MP3,
  EXPECT_EQ(s.m_nSampleRate, 3);  // 44 kHz,
  EXPECT_EQ(s.m_nSampleSize, 1);  // 16 bits,
  EXPECT_EQ(s.m_nSampleType, 0);  // mono
  EXPECT_EQ(s.m_nSampleCount, 0x0240u);
  EXPECT_EQ(s.m_nDefinedInFrame, 2u);
}

TEST(Catalogue, EachTimelinesStreamSoundIsAnItem) {
  // A sprite's stream sound is its own item, even while the main timeline's head waits for its first block.
  const Bytes head = Tag(18, {0x0A, 0x2E, 0x40, 0x02});
  const Bytes block = Tag(19, {1, 2, 3, 4});
  auto doc = Load({head, Sprite(4, {head, block, kShow, kEnd}, 1), Sprite(5, {block, kShow, kEnd}, 1), block, kShow,
                   Sprite(6, {head, kShow, head, block, kShow, kEnd}, 2), kEnd});
  ASSERT_EQ(doc->m_Items.m_vecSounds.size(), 3u);
  std::vector<uint32_t> ids;
  for (const auto& sound : doc->m_Items.m_vecSounds) {
    ids.push_back(sound->m_nCharacterID);
    EXPECT_EQ(sound->m_bStreamSound, 1);
    // Each item's size is that of the head, not of a block.
    EXPECT_EQ(sound->m_nDataSize, head.size());
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{4, 0, 6}));  // sprite 5 has blocks and no head of its own
}

Bytes Font2(uint16_t id, const char* name) {
  return Tag(48, Body([&](CBitstream& out) {
               out.PutWord(id);
               out.PutByte(0x10 | 0x02);  // ANSI, italic
               out.PutByte(1);            // Latin
               // The name's length goes in one byte, written before the name.
               out.PutByte(static_cast<uint8_t>(std::strlen(name)));
               out.WriteString(name, std::strlen(name));
               out.PutWord(0);  // no glyphs
               out.PutWord(0);  // code table offset
             }));
}

// Defines a text field over (0..2000, 0..400) with the flags for text, colour and font. The font
// id and a height of 240 follow, then the colour as red, green, blue and alpha, an empty variable
// name, and the text.
Bytes EditText(uint16_t id, uint16_t font, const char* text) {
  return Tag(37, Body([&](CBitstream& out) {
               out.PutWord(id);
               WriteRect(out, Rect(0, 2000, 0, 400));
               out.PutByte(0x80 | 0x04 | 0x01);  // HasText, HasTextColor, HasFont
               out.PutByte(0);
               out.PutWord(font);
               out.PutWord(240);
               out.PutByte(10);
               out.PutByte(20);
               out.PutByte(30);
               out.PutByte(40);
               out.WriteString("");
               out.WriteString(text);
             }));
}

TEST(Catalogue, FontsAndEditTexts) {
  // Text 4 uses font 3, which is defined before it. Text 5 uses font 9, which is defined only
  // after it.
  auto doc = Load({Font2(3, "Serif"), EditText(4, 3, "hello"), EditText(5, 9, "x"), Font2(9, "Late"), kShow, kEnd});
  const ItemLists& items = doc->m_Items;
  ASSERT_EQ(items.m_vecFonts.size(), 2u);
  const CFlashFont& font = *items.m_vecFonts[0];
  EXPECT_EQ(font.m_nFontID, 3);
  EXPECT_EQ(font.m_pszFontName, "Serif");
  EXPECT_EQ(font.m_nEncoding, 1);
  EXPECT_EQ(font.m_nLanguageCode, 1);
  EXPECT_EQ(font.m_bItalic, 1);
  EXPECT_EQ(font.m_bBold, 0);
  ASSERT_EQ(items.m_vecTexts.size(), 2u);
  const CFlashText& text = *items.m_vecTexts[0];
  EXPECT_STREQ(text.m_pszTagName, "DefineEditText");
  EXPECT_EQ(text.m_pszFontName, "Serif");
  EXPECT_EQ(text.m_pszText, "hello");
  EXPECT_EQ(std::vector<int>({text.m_nColorR, text.m_nColorG, text.m_nColorB, text.m_nColorA}),
            std::vector<int>({10, 20, 30, 40}));
  EXPECT_EQ(text.m_nXmax, 2000);
  // A font defined after the text is not found.
  EXPECT_EQ(items.m_vecTexts[1]->m_nFontID, 9u);
  // Since font 9 comes later, text 5 keeps the font id but gets an empty font name.
  EXPECT_EQ(items.m_vecTexts[1]->m_pszFontName, "");
}

TEST(Catalogue, FreeingTheDocumentDetachesKeptItems) {
  CItemPtr<CFlashSprite> kept;
  CItemPtr<CFlashFrame> frame;
  {
    auto doc = Load({Sprite(5, {kShow, kEnd}, 1), kShow, kEnd});
    ASSERT_EQ(doc->m_Items.m_vecSprites.size(), 1u);
    kept = doc->m_Items.m_vecSprites[0];
    frame = doc->m_Items.m_vecFrames[0];
    // While the document lives, the document and kept each hold one reference.
    EXPECT_EQ(kept->RefCount(), 2u);
  }
  // Freeing the document drops its reference and clears the items' document pointer, but the
  // sprite keeps its sub-frames.
  EXPECT_EQ(kept->RefCount(), 1u);
  EXPECT_EQ(kept->m_pDocument, nullptr);
  EXPECT_EQ(kept->m_vecSubFrames.size(), 1u);
  EXPECT_EQ(frame->m_pDocument, nullptr);
}

std::string ProbeItems(const std::string& path) {
  std::string output;
  // Runs the probe tool's items command through the shell, with both paths in single quotes, and
  // collects everything it prints. A pipe that cannot be opened gives an empty string.
  FILE* pipe = popen(("'" + std::string(TARNWICK_SWFPROBE) + "' items '" + path + "'").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// One block an item, its kind and id first, blocks separated by a blank line.
TEST(Catalogue, SwfprobeListsTheItems) {
  Place2 place{DisplayEntry::kHasCharacter | DisplayEntry::kHasMatrix | DisplayEntry::kHasName, 1, 1,
               Translate(20, 40), {}, "a\"b"};
  CTempFolder folder;
  const std::string path =
      folder.Write("m.swf", Movie({ShapeTag(1, Rect(0, 20, 0, 10)), PlaceObject2(place), Label("go"), kShow, kEnd}));
  // The blocks come as shape, label, then frame, each ending in a newline and separated by one
  // blank line. The name a"b is printed with its quote escaped, and a placement without a
  // transform prints cxform as an empty quoted string.
  EXPECT_EQ(ProbeItems(path),
            "shape 1\ntagCode 2\ntagName \"DefineShape\"\ndataOffset 21\ndataSize 12\nbounds 0 20 0 10\n"
            "definedInFrame 1\n"
            "\nlabel 0\nframeIndex 1\nlabelType 0\nlabelText \"go\"\n"
            "\nframe 0\nframeIndex 0\nframeNumber 1\nitemCount 1\n"
            "object depth=1 type=2 id=1 x=20 y=40 scale=1.0000,1.0000 rotate=0.0000,0.0000 name=\"a\\\"b\" "
            "cxform=\"\"\n");
}

// Over the corpus: every character item points at the header and size of its tag, and the frames of every
// timeline show the display lists a plain replay of its placements gives.
void CollectTags(const TagTable& table, std::map<uint32_t, std::pair<uint16_t, uint32_t>>& tags) {
  // Maps each tag's data offset to its code and size, descending into sprites so that nested tags
  // are included too.
  for (const TagPtr& tag : table) {
    tags[tag->DataOffset()] = {tag->Code(), tag->DataSize()};
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) CollectTags(sprite->m_vecTags, tags);
  }
}

// Returns the first mismatch as text, or an empty string when every item in the list matches a tag
// by offset, code and size.
template <class T>
std::string CheckPositions(const std::vector<CItemPtr<T>>& list, const std::map<uint32_t, std::pair<uint16_t, uint32_t>>& walked,
                           const std::map<uint32_t, std::pair<uint16_t, uint32_t>>& records) {
  for (const auto& item : list) {
    // A stream sound item carries the block code 19 but points at its head, so for it either code
    // 18 or code 45 is accepted.
    const bool stream = item->m_nTagCode == 19;
    // Top-level tags are checked against an independent walk of the file; sprite-nested ones against the records.
    auto it = walked.find(item->m_nDataOffset);
    const auto* tags = &walked;
    if (it == walked.end()) {
      it = records.find(item->m_nDataOffset);
      tags = &records;
    }
    // An offset found in neither map means the item points at no tag start.
    if (it == tags->end()) return "no tag at " + std::to_string(item->m_nDataOffset);
    const uint16_t code = it->second.first;
    if (stream ? (code != 18 && code != 45) : code != item->m_nTagCode) {
      return "tag " + std::to_string(code) + " at " + std::to_string(item->m_nDataOffset);
    }
    if (it->second.second != item->m_nDataSize) return "size at " + std::to_string(item->m_nDataOffset);
  }
  return "";
}

TEST(CatalogueCorpus, ItemsPointAtTheirTagsAndFramesShowTheirLists) {
  if (CorpusMovies().empty()) GTEST_SKIP() << "no corpus";
  const size_t checked = ForEachLoadedMovie([](const CorpusMovie& movie, CInputScript& doc) {
    std::map<uint32_t, std::pair<uint16_t, uint32_t>> walked, records;
    const Bytes plain = Uncompressed(ReadFile(movie.path));
    // walked is built from the raw bytes, independently of the loaded tags. It is keyed by where
    // each header starts and holds the tag's size with the header included.
    for (const WalkedTag& tag : WalkTags(plain)) {
      // The header is 2 bytes unless its short length reads 63.
      const size_t start2 = tag.bodyOffset - 2;
      const uint16_t word = static_cast<uint16_t>(plain[start2] | (plain[start2 + 1] << 8));
      // The short form needs the word before the body to hold this code in its top ten bits and
      // this length in its low six, with the length under 63. Otherwise the header is the 6-byte
      // long form.
      const bool shortForm = (word >> 6) == tag.code && (word & 0x3Fu) == tag.bodyLength && tag.bodyLength < 63;
      const size_t start = shortForm ? start2 : tag.bodyOffset - 6;
      walked[static_cast<uint32_t>(start)] = {tag.code, static_cast<uint32_t>(tag.bodyOffset + tag.bodyLength - start)};
    }
    CollectTags(doc.m_vecTags, records);
    const ItemLists& items = doc.m_Items;
    std::string fault;
    for (const std::string& f : {CheckPositions(items.m_vecImages, walked, records),
                                 CheckPositions(items.m_vecSounds, walked, records),
                                 CheckPositions(items.m_vecShapes, walked, records),
                                 CheckPositions(items.m_vecMorphs, walked, records),
                                 CheckPositions(items.m_vecFonts, walked, records),
                                 CheckPositions(items.m_vecTexts, walked, records),
                                 CheckPositions(items.m_vecButtons, walked, records),
                                 CheckPositions(items.m_vecSprites, walked, records),
                                 CheckPositions(items.m_vecVideos, walked, records),
                                 CheckPositions(items.m_vecOthers, walked, records)}) {
      // Keeps only the first fault, so the message names the earliest mismatching list.
      if (fault.empty()) fault = f;
    }
    EXPECT_EQ(fault, "") << movie.localPath;
    // Each main timeline frame has exactly one frame item.
    EXPECT_EQ(items.m_vecFrames.size(), doc.m_nMainFrameCount) << movie.localPath;
    // The main timeline and each top-level sprite's timeline are replayed and compared with their
    // frame items.
    display_replay::CheckTimeline(doc, *GetTimeline(doc, 0), movie.localPath);
    for (const TagPtr& tag : doc.m_vecTags) {
      if (const CTimelineModel* sprite = GetSpriteTimeline(doc, *tag)) {
        display_replay::CheckTimeline(doc, *sprite, movie.localPath + " sprite " + std::to_string(sprite->Id()));
      }
    }
  });
  // At least one corpus movie must have loaded, so the check cannot pass without looking at
  // anything.
  EXPECT_GT(checked, 0u);
}

}  // namespace
