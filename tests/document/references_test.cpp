// What each character needs, and the walk over it that a standalone movie of one character follows: each
// character once, after what it needs, through cycles and very deep nesting.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/document/character_lookup.h"
#include "engine/document/document.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/shapes.h"
#include "engine/document/records/sprite.h"
#include "engine/document/references.h"
#include "tests/support/timeline_builder.h"

namespace {

using namespace testing_support;
using Ids = std::vector<uint16_t>;

std::unique_ptr<CInputScript> Load(const std::vector<Bytes>& tags) {
  Loaded loaded = LoadBytes(Movie(tags));
  EXPECT_EQ(loaded.result, LoadResult::Loaded);
  return std::move(loaded.doc);
}

Ids RefsOf(const CInputScript& doc, uint16_t id) {
  const TagRecord* record = doc.m_vecDictionary[id];
  return record ? GetReferences(doc, *record).m_vecIds : Ids{};
}

// A movie of every kind that names others: bitmaps 3, 4, 6; fonts 7, 8; sounds 20, 21.
std::unique_ptr<CInputScript> LoadKinds() {
  return Load({BitmapTag(3), BitmapTag(4), BitmapTag(6), FontTag(7), FontTag(8), SoundTag(20), SoundTag(21),
               BitmapShapeTag(10, {3, 0xFFFF, 4, 3}),  // 65 535 names no bitmap; 3 is named once
               BitmapShapeTag(11, {4}, 6),              // a new style names 6
               TextTag(12, {7, 8, 7}), EditTextTag(14, 8),
               ButtonTag(13, {{0x01, 10, {}}, {0x02, 12, {}}}), ButtonSoundTag(13, {0, 20, 0, 21}),
               SpriteTag(30, {PlaceTag(13, 1), StartSoundTag(20), MoveTag(1, Translation(1, 1)), PlaceTag(11, 2),
                              PlaceTag(99, 3), kShowFrameTag, kEndTag}),
               kShowFrameTag, kEndTag});
}

TEST(References, WhatEachKindNames) {
  auto doc = LoadKinds();
  struct Case {
    uint16_t id;
    Ids refs;
  };
  const Case cases[] = {
      {10, {3, 4}},               // bitmap fills
      {11, {4, 6}},               // and those of new styles
      {12, {7, 8}},               // the fonts of the text records
      {14, {8}},                  // an edit text's font
      {13, {10, 12, 20, 21}},     // button records, then the sounds of the button
      {30, {13, 20, 11, 99}},     // placements and sounds in tag order, undefined ids too; a move names nothing
      {3, {}},                    // a bitmap names nothing
  };
  for (const Case& c : cases) EXPECT_EQ(RefsOf(*doc, c.id), c.refs) << c.id;
}

TEST(References, DependenciesComeFirstEachOnce) {
  auto doc = LoadKinds();
  EXPECT_EQ(GetDependencies(*doc, 30), Ids({3, 4, 10, 7, 8, 12, 20, 21, 13, 6, 11}));
  EXPECT_EQ(GetDependencies(*doc, 13), Ids({3, 4, 10, 7, 8, 12, 20, 21}));
  EXPECT_EQ(GetDependencies(*doc, 3), Ids{});
  EXPECT_EQ(GetDependencies(*doc, 500), Ids{});  // no such character
}

// An HTML text draws with every face of the families its markup names: its own font's bold face, the faces its
// <font face=...> tags name (in any case, one of a list), whatever the record order.
TEST(References, HtmlTextsNameTheFontsOfTheirMarkup) {
  auto font = [](uint16_t id, const std::string& name, bool bold) {
    DefineFont2Tag record;
    record.m_Header.m_nTagCode = 75;
    record.m_nCharacterID = id;
    record.m_strName = name;
    record.m_bBold = bold ? 1 : 0;
    return RecordTag(record);
  };
  auto text = [](uint16_t id, bool html, const std::string& initial) {
    DefineEditTextTag record;
    record.m_Header.m_nTagCode = 37;
    record.m_nCharacterID = id;
    record.m_bHasFont = 1;
    record.m_nFontID = 1;
    record.m_nFontHeight = 240;
    record.m_bHTML = html ? 1 : 0;
    record.m_bHasText = 1;
    record.m_strInitialText = initial;
    return RecordTag(record);
  };
  const std::string markup =
      "<p><b>bold</b> <FONT size=\"12\" FACE='Serif, Mono '>x</FONT><font face=Unused-not>y</font>"
      "<fontface face=\"Other\">z</fontface></p>";
  auto doc = Load({font(1, "Sans", false), font(2, "Serif", false), font(3, "sans", true), font(4, "Other", false),
                   font(5, "Mono\0", false), text(10, true, markup), text(11, false, markup),
                   text(12, true, "<font face=\"Serif\""), font(6, "Sans", true), kShowFrameTag, kEndTag});
  EXPECT_EQ(RefsOf(*doc, 10), Ids({1, 2, 3, 5, 6}));
  EXPECT_EQ(RefsOf(*doc, 11), Ids({1}));  // a plain text: its own font only
  EXPECT_EQ(RefsOf(*doc, 12), Ids({1, 3, 6}));  // an unclosed tag names nothing
}

TEST(References, CyclesEnd) {
  auto doc = Load({ShapeTag(1, Rect(0, 1, 0, 1)),
                   SpriteTag(40, {PlaceTag(41, 1), PlaceTag(1, 2), kShowFrameTag, kEndTag}),
                   SpriteTag(41, {PlaceTag(40, 1), kShowFrameTag, kEndTag}),
                   SpriteTag(42, {PlaceTag(42, 1), kShowFrameTag, kEndTag}),
                   ButtonTag(43, {{0x01, 44, {}}}), ButtonTag(44, {{0x01, 43, {}}, {0x02, 1, {}}}),
                   kShowFrameTag, kEndTag});
  // Sprite 40 was defined before 41: its placement of 41 still counts once 41 exists.
  EXPECT_EQ(GetDependencies(*doc, 40), Ids({41, 1}));
  EXPECT_EQ(GetDependencies(*doc, 41), Ids({1, 40}));
  EXPECT_EQ(GetDependencies(*doc, 42), Ids{});
  EXPECT_EQ(GetDependencies(*doc, 43), Ids({1, 44}));
}

TEST(References, TenThousandNestedSprites) {
  constexpr uint16_t kDepth = 10000;
  Loaded loaded = LoadBytes(NestedSpritesMovie(kDepth));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  Ids expected(kDepth);
  std::iota(expected.begin(), expected.end(), 1);  // the shape, then every sprite below the top one
  EXPECT_EQ(GetDependencies(*loaded.doc, kDepth + 1), expected);
  // A depth limit lists what it stops at without following it.
  EXPECT_EQ(GetDependencies(*loaded.doc, kDepth + 1, 3), Ids({kDepth - 3, kDepth - 2, kDepth - 1, kDepth}));
}

TEST(CharacterLookup, TypedOrNull) {
  auto doc = LoadKinds();
  EXPECT_NE(FindCharacter<DefineSpriteTag>(*doc, 30), nullptr);
  EXPECT_EQ(FindCharacter<DefineSpriteTag>(*doc, 10), nullptr);  // a shape
  EXPECT_NE(FindCharacter<DefineShapeTag>(*doc, 10), nullptr);
  EXPECT_EQ(FindCharacter<DefineShapeTag>(*doc, 99), nullptr);     // not defined
  EXPECT_EQ(FindCharacter<DefineShapeTag>(*doc, 70000), nullptr);  // not an id
}

}  // namespace
