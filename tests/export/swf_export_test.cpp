// The standalone SWF exporters: what each file holds, the dependencies it carries, and the frames it is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <variant>

#include "engine/document/records/bitmaps.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/display_list.h"
#include "engine/document/records/edit_text.h"
#include "engine/document/records/fonts.h"
#include "engine/document/records/shapes.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/export/dispatch.h"
#include "engine/export/main_frames.h"
#include "engine/export/scratch_movie.h"
#include "engine/export/swf_export.h"
#include "tests/export/export_fixtures.h"

namespace {

using namespace export_fixtures;
using testing_support::CTempFolder;
using testing_support::Rect;
using testing_support::ShapeTag;
using testing_support::Tag;

// A PlaceObject3 (`po3`) or PlaceObject2 at `depth` with a matrix of translation x: a move or a place, of
// character `id` (0: none).
PlaceObject3Tag Placement(bool po3, bool move, uint16_t depth, uint16_t id, int32_t x) {
  PlaceObject3Tag place;
  place.m_Header.m_nTagCode = po3 ? 70 : 26;
  place.m_nMove = move ? PlaceObject2Tag::kMove : 0;
  place.m_nHasCharacter = id ? PlaceObject2Tag::kHasCharacter : 0;
  place.m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
  place.m_nDepth = depth;
  place.m_nCharacterID = id;
  place.m_Matrix.m_nTranslateX = x;
  return place;
}

// Clip actions of one onLoad handler that stops.
void AddLoadActions(PlaceObject2Tag& place) {
  place.m_nHasClipActions = PlaceObject2Tag::kHasClipActions;
  ClipActionRecord onLoad;
  onLoad.m_Events.m_bLoad = 1;
  onLoad.m_Actions.m_vecActions.push_back({0x07, 0, {}});
  place.m_ClipActions.m_AllEvents.m_bLoad = 1;
  place.m_ClipActions.m_vecRecords.push_back(onLoad);
}

class SwfExport : public ::testing::Test {
 protected:
  // Exports the character `id` to a fresh file and reads the file back.
  Written Export(CInputScript& doc, uint32_t id, ExportStatus expected = ExportStatus::Written) {
    const std::string path = NextPath();
    doc.SetOutputPath(path.c_str());
    EXPECT_EQ(ExportCharacter(doc, id), expected) << "character " << id;
    return ReadWritten(path);
  }
  Written Frame(CInputScript& doc, uint32_t timeline, uint32_t frame) {
    const std::string path = NextPath();
    doc.SetOutputPath(path.c_str());
    EXPECT_EQ(ExportFrame(doc, timeline, frame), ExportStatus::Written);
    return ReadWritten(path);
  }
  std::string NextPath() { return m_Folder.Path() + "/out/" + std::to_string(++m_nFiles) + ".swf"; }

  CTempFolder m_Folder;
  int m_nFiles = 0;
};

std::vector<uint16_t> Ratios(const Written& written) {
  std::vector<uint16_t> ratios;
  for (const TagRecord* record : written.Records(26)) {
    ratios.push_back(static_cast<const PlaceObject2Tag*>(record)->m_nRatio);
  }
  return ratios;
}

// The character ids the top-level definitions of a file define, in order.
std::vector<uint16_t> Defined(const Written& written) {
  std::vector<uint16_t> ids;
  for (const TagPtr& tag : written.doc->m_vecTags) {
    if (GetCharacterId(*tag)) ids.push_back(GetCharacterId(*tag));
  }
  return ids;
}

std::vector<int32_t> Stage(const Written& written) {
  const RectRecord& stage = written.doc->m_MovieHeader.m_FrameSize;
  return {stage.m_nXMin, stage.m_nXMax, stage.m_nYMin, stage.m_nYMax};
}

TEST_F(SwfExport, MorphHasAHundredFramesEndingAtRatio64845) {
  auto doc = Load({Morph(3), ShowFrame(), End()});
  const Written written = Export(*doc, 3);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.bytes[3], 6);
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 100);
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameRate, 0x3000);  // 24 fps doubled
  EXPECT_EQ(written.Count(1), 100u);
  const std::vector<uint16_t> ratios = Ratios(written);
  ASSERT_EQ(ratios.size(), 100u);
  EXPECT_EQ(ratios[1], 655);
  EXPECT_EQ(ratios.back(), 64845);
  // The stage is the union of the start and end bounds.
  const RectRecord& stage = written.doc->m_MovieHeader.m_FrameSize;
  EXPECT_EQ(std::vector<int32_t>({stage.m_nXMin, stage.m_nXMax, stage.m_nYMin, stage.m_nYMax}),
            std::vector<int32_t>({-100, 400, 0, 600}));
}

TEST_F(SwfExport, FontOfThreeHundredGlyphsHasAFrameAGlyph) {
  auto doc = Load({Font2(1, 300), ShowFrame(), End()});
  const Written written = Export(*doc, 1);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 300);
  EXPECT_EQ(written.Count(1), 300u);
  const std::vector<const TagRecord*> texts = written.Records(11);
  ASSERT_EQ(texts.size(), 300u);
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto* text = static_cast<const DefineTextTag*>(texts[i]);
    ids.push_back(text->m_nCharacterID);
    ASSERT_EQ(text->m_vecRecords.size(), 1u);
    EXPECT_EQ(text->m_vecRecords[0].m_vecGlyphs.at(0).m_nGlyphIndex, i);
    EXPECT_EQ(text->m_vecRecords[0].m_nFontID, 1);
  }
  // Glyph texts take the ids beside the font's: 2, 3, ... 301.
  EXPECT_EQ(ids.front(), 2);
  EXPECT_EQ(ids.back(), 301);
  EXPECT_EQ(written.Count(28), 299u);
  EXPECT_EQ(written.Count(56), 1u);
}

// A DefineFont2 kept as its bytes (8 of them) that announces 65 535 glyphs: no more glyph frames than its body
// could hold (a glyph takes an offset and a code, 3 bytes at least).
TEST_F(SwfExport, ARawFontShowsNoMoreGlyphsThanItsBodyHolds) {
  auto doc = Load({Tag(48, {1, 0, 0, 0, 1, 'F', 0xFF, 0xFF}), ShowFrame(), End()});
  const Written written = Export(*doc, 1);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 2);
  EXPECT_EQ(written.Count(11), 2u);
}

TEST_F(SwfExport, GlyphIdsNeverWrapOrRepeatTheFont) {
  auto doc = Load({Font2(65534, 4), ShowFrame(), End()});
  const Written written = Export(*doc, 65534);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(Defined(written), std::vector<uint16_t>({65534, 1, 2, 3, 4}));
}

TEST_F(SwfExport, SpriteFrameBeyondItsEndHasNoShowFrame) {
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)),
                   Sprite(2, {Place(1, 1), ShowFrame(), Tag(5, {0x01, 0x00, 0x01, 0x00}), ShowFrame()}), ShowFrame(),
                   End()});
  Written written = Frame(*doc, 2, 3);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 26, 5, 0}));
  written = Frame(*doc, 2, 1);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 26, 1, 0}));
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 1);
  // The whole sprite: its tags with their ShowFrames.
  written = Export(*doc, 2);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 26, 1, 5, 1, 0}));
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 2);
}

TEST_F(SwfExport, SharedDefineBitsIsAddedOnceAfterItsTables) {
  auto doc = Load({JpegTables(), DefineBits(1), BitmapShape(2, {1}, Rect(0, 100, 0, 100)),
                   BitmapShape(3, {1, 1}, Rect(0, 100, 0, 100)), Button(4, {2, 3}), ShowFrame(), End()});
  Written written = Export(*doc, 4);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 8, 6, 32, 32, 34, 26, 1, 0}));
  // A shape alone brings the tables only with its DefineBits.
  written = Export(*doc, 2);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 8, 6, 32, 26, 1, 0}));
  auto plain = Load({JpegTables(), BitmapShape(2, {}, Rect(0, 100, 0, 100)), ShowFrame(), End()});
  written = Export(*plain, 2);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 32, 26, 1, 0}));
}

TEST_F(SwfExport, AddTagToScriptSharesADefinitionOnce) {
  auto doc = Load({JpegTables(), DefineBits(1), ShowFrame(), End()});
  CInputScript scratch;
  const TagPtr tables = doc->m_vecTags[1], bits = doc->m_vecTags[2];
  EXPECT_EQ(AddTagToScript(scratch, bits), 1u);
  EXPECT_EQ(AddTagToScript(scratch, bits), 0u);
  EXPECT_EQ(AddTagToScript(scratch, nullptr), 0u);
  EXPECT_EQ(AddTagToScript(scratch, tables), 2u);
  EXPECT_EQ(static_cast<TagRecord*>(scratch.m_pJpegTables), tables.get());
  EXPECT_EQ(scratch.m_vecDictionary[1], bits.get());
}

// A kept scratch document comes back as a new one is: the next movie on it holds only its own records, takes the
// characters the last one held, and writes the bytes a movie on a new document writes.
TEST_F(SwfExport, KeptScratchDocumentComesBackEmpty) {
  auto doc = Load({JpegTables(), DefineBits(1), ShapeTag(2, Rect(0, 20, 0, 20)), ShowFrame(), End()});
  const RectRecord stage = Rect(0, 400, 0, 400);
  auto fill = [&](CScratchMovie& movie, uint16_t id) {
    movie.AddBackground();
    movie.AddCharacter(*doc->m_vecDictionary[id]);
    movie.Place(id, 0, 0);
    movie.ShowFrame();
    movie.End();
    return movie.Doc().BuildSwf();
  };
  std::unique_ptr<CInputScript> keep;
  {
    CScratchMovie movie(keep, *doc, 0, stage, 0x0C00, 1);
    fill(movie, 1);
    movie.Header().m_nFrameCount = 7;
  }
  ASSERT_TRUE(keep);
  const CInputScript* kept = keep.get();
  EXPECT_TRUE(kept->m_vecTags.empty());
  EXPECT_EQ(kept->m_pJpegTables, nullptr);
  EXPECT_EQ(kept->m_vecDictionary.size(), 65536u);
  EXPECT_EQ(std::count(kept->m_vecDictionary.begin(), kept->m_vecDictionary.end(), nullptr), 65536);
  for (const uint16_t id : {uint16_t{1}, uint16_t{2}}) {
    CScratchMovie fresh(*doc, 0, stage, 0x0C00, 1);
    CScratchMovie reused(keep, *doc, 0, stage, 0x0C00, 1);
    EXPECT_EQ(&reused.Doc(), kept);
    EXPECT_EQ(fill(reused, id), fill(fresh, id)) << id;
  }
}

TEST_F(SwfExport, WideBitmapShapeIsClosedWithEdgesAnEdgeRecordHolds) {
  auto doc = Load({Lossless(7, 4000, 8), ShowFrame(), End()});
  const std::string path = NextPath();
  ASSERT_EQ(ExportImageSwf(*doc, 7, path), ExportStatus::Written);
  const Written written = ReadWritten(path);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 20, 22, 26, 1, 0}));
  EXPECT_EQ(written.doc->m_MovieHeader.m_FrameSize.m_nXMax, 80000);
  const auto* shape = static_cast<const DefineShapeTag*>(written.Records(22).at(0));
  EXPECT_EQ(shape->m_nCharacterID, 8);
  int64_t x = 0, y = 0;
  size_t edges = 0;
  for (const ShapeRecordItem& item : shape->m_Shape.m_vecRecords) {
    const auto* edge = std::get_if<StraightEdgeRecord>(&item);
    if (!edge) continue;
    ++edges;
    EXPECT_LE(std::abs(edge->m_nDeltaX), 65535);
    EXPECT_LE(std::abs(edge->m_nDeltaY), 65535);
    x += edge->m_nDeltaX;
    y += edge->m_nDeltaY;
  }
  EXPECT_EQ(edges, 6u);  // 80 000 twips each way in two pieces, 160 twips up and down in one
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(SwfExport, ImageShapeIdWrapsToOne) {
  auto doc = Load({Lossless(65535, 2, 2), ShowFrame(), End()});
  const std::string path = NextPath();
  ASSERT_EQ(ExportImageSwf(*doc, 65535, path), ExportStatus::Written);
  const Written written = ReadWritten(path);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(Defined(written), std::vector<uint16_t>({65535, 1}));
}

TEST_F(SwfExport, CyclesEnd) {
  // A sprite that places itself, sprites A and B placing each other, buttons placing each other.
  auto doc = Load({Sprite(1, {Place(1, 1), ShowFrame()}), Sprite(2, {Place(3, 1), ShowFrame()}),
                   Sprite(3, {Place(2, 1), ShowFrame()}), Button(4, {5}), Button(5, {4}), ShowFrame(), End()});
  Written written = Export(*doc, 1);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 39, 26, 1, 0}));  // the sprite is defined for its own tags
  written = Export(*doc, 2);
  EXPECT_EQ(Defined(written), std::vector<uint16_t>({3, 2}));
  written = Export(*doc, 4);
  EXPECT_EQ(Defined(written), std::vector<uint16_t>({5, 4}));
}

TEST_F(SwfExport, TenThousandNestedSpritesExport) {
  std::vector<Bytes> tags = {ShapeTag(1, Rect(0, 20, 0, 20))};
  for (uint16_t id = 2; id <= 10001; ++id) tags.push_back(Sprite(id, {Place(id - 1, 1), ShowFrame()}));
  tags.push_back(ShowFrame());
  tags.push_back(End());
  auto doc = Load(tags);
  const Written written = Export(*doc, 10001);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(Defined(written).size(), 10000u);
  EXPECT_EQ(Defined(written).front(), 1);
}

TEST_F(SwfExport, MainFramesLeaveSoundsOut) {
  auto doc = Load({Tag(69, {0x08, 0, 0, 0}), ShapeTag(1, Rect(0, 20, 0, 20)), DefineSound(2), StreamHead(), Place(1, 1),
                   StartSound(2), StreamBlock(), ShowFrame(), ShapeTag(3, Rect(0, 20, 0, 20)), Place(3, 2),
                   ShowFrame(), End()},
                  10);
  Written written = Frame(*doc, 0, 0);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 69, 1, 0}));
  written = Frame(*doc, 0, 1);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 69, 2, 26, 1, 0}));
  written = Frame(*doc, 0, 9);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 69, 2, 2, 26, 26, 1, 0}));
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 1);
}

TEST_F(SwfExport, MainFramesNameNoSoundTheyLeaveOut) {
  // Button 3 plays sound 2 on its up state, sprite 4 starts it; the frame file keeps both without the sound.
  const Bytes buttonSound = Tag(17, {4, 0, 2, 0, 0x00, 0, 0, 0, 0, 0, 0});
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), DefineSound(2), Button(4, {1}), buttonSound,
                   Sprite(5, {StartSound(2), Place(1, 1), ShowFrame()}), Place(4, 1), Place(5, 2), ShowFrame(), End()});
  Written written = Frame(*doc, 0, 1);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 34, 39, 26, 26, 1, 0}));
  ASSERT_EQ(written.Count(39), 1u);
  const auto* sprite = static_cast<const DefineSpriteTag*>(written.Records(39)[0]);
  std::vector<uint16_t> inner;
  for (const TagPtr& tag : sprite->m_vecTags) inner.push_back(tag->Code());
  EXPECT_EQ(inner, std::vector<uint16_t>({26, 1, 0}));
  EXPECT_EQ(sprite->m_nFrameCount, 1);
  // The sprite's own file still starts its sound.
  written = Export(*doc, 5);
  EXPECT_EQ(written.Count(14), 1u);
}

// A timeline from a frame on: the frames before it leave their scripts, sounds and labels behind and make the
// first frame with it; the later frames stay as they are. For a sprite, what it needs comes first.
TEST_F(SwfExport, TimelineFromAFramePlaysFromThere) {
  const Bytes script = Tag(12, {0x07, 0x00});
  const Bytes label = Tag(43, {'a', 0});
  const std::vector<Bytes> frames = {ShapeTag(1, Rect(0, 20, 0, 20)), Place(1, 1), script, label, ShowFrame(),
                                     DefineSound(2), StartSound(2), Place(1, 2), script, ShowFrame(),
                                     Tag(28, {0x01, 0x00}), script, ShowFrame()};
  std::vector<Bytes> tags = {Sprite(3, {Place(1, 1), script, ShowFrame(), Place(1, 2), ShowFrame(), script, ShowFrame()})};
  tags.insert(tags.end(), frames.begin(), frames.end());
  tags.push_back(End());
  auto doc = Load(tags);
  auto from = [&](uint32_t timeline, uint32_t frame) {
    const std::string path = NextPath();
    doc->SetOutputPath(path.c_str());
    EXPECT_EQ(ExportTimelineFrom(*doc, timeline, frame), ExportStatus::Written) << timeline << " " << frame;
    return ReadWritten(path);
  };
  struct Case {
    uint32_t timeline, frame;
    std::vector<uint16_t> codes;
    uint16_t frameCount;
  };
  const Case kCases[] = {
      {0, 1, {9, 39, 2, 26, 12, 43, 1, 14, 15, 26, 12, 1, 28, 12, 1, 0}, 3},  // the whole timeline
      {0, 2, {9, 39, 2, 26, 14, 15, 26, 12, 1, 28, 12, 1, 0}, 2},
      {0, 3, {9, 39, 2, 26, 14, 26, 28, 12, 1, 0}, 1},
      {0, 9, {9, 39, 2, 26, 14, 26, 28, 1, 0}, 1},  // beyond the end: what the timeline shows at its end
      {3, 2, {9, 2, 26, 26, 1, 12, 1, 0}, 2},
  };
  for (const Case& c : kCases) {
    const Written written = from(c.timeline, c.frame);
    ASSERT_TRUE(written.doc) << c.timeline << " " << c.frame;
    EXPECT_EQ(written.Codes(), c.codes) << c.timeline << " " << c.frame;
    EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, c.frameCount) << c.timeline << " " << c.frame;
  }
  doc->SetOutputPath(NextPath().c_str());
  EXPECT_EQ(ExportTimelineFrom(*doc, 1, 1), ExportStatus::NotExportable) << "a shape has no timeline";
  EXPECT_EQ(ExportTimelineFrom(*doc, 40, 1), ExportStatus::NoCharacter);
}

// Each SetBackgroundColor is in force from its frame on: a frame file shows the one in force at its frame (the
// movie's first before any other), in a run of frame files asked for in any order too; a timeline played from a
// frame starts with the one in force there and changes it where the movie does; a character alone takes the
// movie's first.
TEST_F(SwfExport, FramesShowTheBackgroundInForceThere) {
  using Colour = std::vector<int>;
  const Colour first = {0x10, 0x20, 0x30}, blue = {0, 0, 255}, green = {0, 255, 0};
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), Place(1, 1), ShowFrame(), Tag(9, {0, 0, 255}), ShowFrame(),
                   Tag(9, {0, 255, 0}), ShowFrame(), End()});
  auto backgrounds = [](const Written& written) {
    std::vector<Colour> colours;
    for (const TagRecord* record : written.Records(9)) {
      const RgbaRecord& c = static_cast<const SetBackgroundColorTag*>(record)->m_Color;
      colours.push_back({c.m_nRed, c.m_nGreen, c.m_nBlue});
    }
    return colours;
  };
  CMainFrameFiles run;
  const struct {
    uint32_t frame;
    Colour shown;
  } cases[] = {{3, green}, {1, first}, {2, blue}, {9, green}, {0, first}};
  for (const auto& c : cases) {
    const std::string path = NextPath();
    doc->SetOutputPath(path.c_str());
    ASSERT_EQ(ExportFrame(*doc, 0, c.frame, &run), ExportStatus::Written);
    EXPECT_EQ(backgrounds(ReadWritten(path)), std::vector<Colour>{c.shown}) << "run, frame " << c.frame;
    EXPECT_EQ(backgrounds(Frame(*doc, 0, c.frame)), std::vector<Colour>{c.shown}) << "frame " << c.frame;
  }
  for (const auto& [frame, colours] : {std::pair<uint32_t, std::vector<Colour>>{1, {first, blue, green}},
                                       {2, {blue, green}}, {3, {green}}, {9, {green}}}) {
    const std::string path = NextPath();
    doc->SetOutputPath(path.c_str());
    ASSERT_EQ(ExportTimelineFrom(*doc, 0, frame), ExportStatus::Written);
    EXPECT_EQ(backgrounds(ReadWritten(path)), colours) << "from frame " << frame;
  }
  EXPECT_EQ(backgrounds(Export(*doc, 1)), std::vector<Colour>{first});
}

// A shape alone is moved so that its bounds fill its stage, wherever it was drawn.
TEST_F(SwfExport, AShapeAloneFillsItsStage) {
  auto doc = Load({ShapeTag(1, Rect(-400, 600, 1000, 1300)), ShapeTag(2, Rect(0, 20, 0, 40)), ShowFrame(), End()});
  const struct {
    uint16_t id;
    std::vector<int32_t> stage;
    int32_t x, y;
  } cases[] = {{1, {0, 1000, 0, 300}, 400, -1000}, {2, {0, 20, 0, 40}, 0, 0}};
  for (const auto& c : cases) {
    const Written written = Export(*doc, c.id);
    ASSERT_TRUE(written.doc);
    EXPECT_EQ(Stage(written), c.stage) << c.id;
    const auto* place = static_cast<const PlaceObject2Tag*>(written.Records(26).at(0));
    EXPECT_EQ(std::make_pair(place->m_Matrix.m_nTranslateX, place->m_Matrix.m_nTranslateY), std::make_pair(c.x, c.y))
        << c.id;
  }
}

// A frame file holds what the frame shows, not the tags that led there: one placement a depth with the fields
// the moves left it, no removed object, no script.
TEST_F(SwfExport, MainFrameHoldsOnePlacementADepth) {
  auto move = [](int32_t x) {
    PlaceObject2Tag place;
    place.m_Header.m_nTagCode = 26;
    place.m_nMove = PlaceObject2Tag::kMove;
    place.m_nHasMatrix = PlaceObject2Tag::kHasMatrix;
    place.m_nDepth = 1;
    place.m_Matrix.m_nTranslateX = x;
    return Encoded(place);
  };
  const Bytes script = Tag(12, {0x07, 0x00});
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), ShapeTag(2, Rect(0, 20, 0, 20)), Place(1, 1), Place(2, 2), script,
                   ShowFrame(), move(100), Tag(28, {0x02, 0x00}), script, ShowFrame(), move(200), script, ShowFrame(),
                   move(300), End()});
  Written written = Frame(*doc, 0, 1);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 2, 26, 26, 1, 0}));
  // Frame 3, then a frame beyond the last shown one, which takes the move after it too.
  for (const auto& [frame, x] : {std::pair{3u, 200}, std::pair{5u, 300}}) {
    written = Frame(*doc, 0, frame);
    ASSERT_TRUE(written.doc);
    EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 26, 1, 0})) << frame;
    ASSERT_EQ(written.Count(26), 1u);
    const auto& place = *static_cast<const PlaceObject2Tag*>(written.Records(26)[0]);
    EXPECT_FALSE(place.m_nMove);
    EXPECT_EQ(place.m_nDepth, 1);
    EXPECT_EQ(place.m_nCharacterID, 1);
    EXPECT_EQ(place.m_Matrix.m_nTranslateX, x) << frame;
  }
}

// A moved object keeps what its placing tag and its moves gave it beyond the display entry: clip actions, filters
// (from the place), blend mode (from the latest move); an imported character keeps its import and a character
// its scaling grid, from an earlier frame too.
TEST_F(SwfExport, MainFrameKeepsPlacementExtrasAndCharacterTags) {
  PlaceObject3Tag filtered = Placement(true, false, 1, 1, 0);
  filtered.m_nHasFilterList = PlaceObject3Tag::kHasFilterList;
  FilterRecord blur;
  blur.m_nFilterID = 1;
  blur.m_Blur.emplace().m_nBlurX = 0x40000;
  filtered.m_vecFilters.push_back(blur);
  filtered.m_nHasBlendMode = PlaceObject3Tag::kHasBlendMode;
  filtered.m_nBlendMode = 3;
  PlaceObject3Tag blend = Placement(true, true, 1, 0, 100);
  blend.m_nHasBlendMode = PlaceObject3Tag::kHasBlendMode;
  blend.m_nBlendMode = 5;
  PlaceObject3Tag scripted = Placement(false, false, 2, 2, 0);
  AddLoadActions(scripted);
  const std::string import("lib.swf\0\x01\x00\x05\x00imported\0", 21);
  const Bytes scalingGrid = Tag(78, {0x02, 0x00, 0x00});  // character 2, an empty rectangle
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), ShapeTag(2, Rect(0, 20, 0, 20)), scalingGrid,
                   Tag(57, Bytes(import.begin(), import.end())), Encoded(filtered), Encoded(scripted),
                   Place(5, 3), ShowFrame(), Encoded(blend), Encoded(Placement(false, true, 2, 0, 200)), ShowFrame(),
                   End()});
  // Frame 1 has the placing tags as they are; frame 2 builds the moved ones.
  Written written = Frame(*doc, 0, 1);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 2, 78, 57, 70, 26, 26, 1, 0}));
  written = Frame(*doc, 0, 2);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 2, 2, 78, 57, 70, 26, 26, 1, 0}));
  ASSERT_EQ(written.Count(70), 1u);
  const auto& moved = *static_cast<const PlaceObject3Tag*>(written.Records(70)[0]);
  EXPECT_FALSE(moved.m_nMove);
  EXPECT_EQ(moved.m_nCharacterID, 1);
  EXPECT_EQ(moved.m_Matrix.m_nTranslateX, 100);
  ASSERT_EQ(moved.m_vecFilters.size(), 1u);
  EXPECT_EQ(moved.m_vecFilters[0].m_nFilterID, 1);
  EXPECT_TRUE(moved.m_nHasBlendMode);
  EXPECT_EQ(moved.m_nBlendMode, 5);
  const std::vector<const TagRecord*> places = written.Records(26);
  ASSERT_EQ(places.size(), 2u);
  const auto& withActions = *static_cast<const PlaceObject2Tag*>(places[0]);
  EXPECT_EQ(withActions.m_nCharacterID, 2);
  EXPECT_EQ(withActions.m_Matrix.m_nTranslateX, 200);
  ASSERT_TRUE(withActions.m_nHasClipActions);
  ASSERT_EQ(withActions.m_ClipActions.m_vecRecords.size(), 1u);
  EXPECT_TRUE(withActions.m_ClipActions.m_vecRecords[0].m_Events.m_bLoad);
  EXPECT_EQ(static_cast<const PlaceObject2Tag*>(places[1])->m_nCharacterID, 5);
}

// The frame files of one run carry each depth's state from frame to frame: whatever order the run asks for the
// frames in, and when it goes on with another movie, each file is the one that frame gives when written alone.
TEST_F(SwfExport, RunOfMainFramesWritesTheFilesOfSingleFrames) {
  PlaceObject3Tag filtered = Placement(true, false, 1, 1, 0);
  filtered.m_nHasFilterList = PlaceObject3Tag::kHasFilterList;
  filtered.m_vecFilters.emplace_back().m_nFilterID = 1;
  filtered.m_vecFilters.back().m_Blur.emplace().m_nBlurX = 0x40000;
  PlaceObject3Tag blend = Placement(true, true, 1, 0, 100);
  blend.m_nHasBlendMode = PlaceObject3Tag::kHasBlendMode;
  blend.m_nBlendMode = 5;
  PlaceObject3Tag hidden = Placement(true, true, 1, 0, 300);
  hidden.m_nHasVisible = PlaceObject3Tag::kHasVisible;
  PlaceObject3Tag scripted = Placement(false, false, 2, 2, 0);
  AddLoadActions(scripted);
  const Bytes removeDepth1 = Tag(28, {0x01, 0x00});
  const Bytes scalingGrid = Tag(78, {0x02, 0x00, 0x00});
  // Depth 1: a filtered place, a blend move, a removal, a plain place, a move that hides it. Depth 2: a place
  // with clip actions and its moves, one after the last frame. Depth 3: two objects. A scaling grid in frame 2.
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), ShapeTag(2, Rect(0, 20, 0, 20)), Encoded(filtered),
                   Encoded(scripted), Place(1, 3), Place(2, 3), ShowFrame(), Encoded(blend),
                   Encoded(Placement(false, true, 2, 0, 200)), scalingGrid, ShowFrame(), removeDepth1, Place(2, 1),
                   ShowFrame(), Encoded(hidden), ShowFrame(), Encoded(Placement(false, true, 2, 0, 400)), End()});
  constexpr uint32_t kFrames = 6;  // 0 to 4, then two beyond the last shown frame
  std::vector<Bytes> alone;
  for (uint32_t frame = 0; frame <= kFrames; ++frame) {
    Written written = Frame(*doc, 0, frame);
    ASSERT_TRUE(written.doc) << frame;
    // The object placed anew at depth 1 after the removal takes nothing of the one before it: frame 3 has its
    // placing tag, frame 4 that tag with the hiding move's fields and no filters.
    const std::vector<const TagRecord*> po3 = written.Records(70);
    if (frame == 3) {
      EXPECT_TRUE(po3.empty());
    }
    if (frame == 4) {
      ASSERT_EQ(po3.size(), 1u);
      const auto& moved = *static_cast<const PlaceObject3Tag*>(po3[0]);
      EXPECT_EQ(moved.m_nCharacterID, 2);
      EXPECT_TRUE(moved.m_nHasVisible);
      EXPECT_FALSE(moved.m_nHasFilterList);
      EXPECT_FALSE(moved.m_nHasBlendMode);
    }
    alone.push_back(written.bytes);
  }
  EXPECT_EQ(std::set<Bytes>(alone.begin(), alone.end()).size(), alone.size() - 1);  // frames 5 and 6 are alike
  auto inRun = [&](CMainFrameFiles& files, CInputScript& movie, uint32_t frame) {
    const std::string path = NextPath();
    movie.SetOutputPath(path.c_str());
    EXPECT_EQ(ExportFrame(movie, 0, frame, &files), ExportStatus::Written);
    return ReadWritten(path).bytes;
  };
  CMainFrameFiles files;
  for (uint32_t frame = 0; frame <= kFrames; ++frame) EXPECT_EQ(inRun(files, *doc, frame), alone[frame]) << frame;
  for (uint32_t frame = kFrames + 1; frame-- > 0;) EXPECT_EQ(inRun(files, *doc, frame), alone[frame]) << frame;
  for (uint32_t frame : {2u, 4u, 1u, 5u}) EXPECT_EQ(inRun(files, *doc, frame), alone[frame]) << frame;
  auto other = Load({ShapeTag(3, Rect(0, 40, 0, 40)), Place(3, 1), ShowFrame(), Encoded(Placement(false, true, 1, 0, 50)),
                     ShowFrame(), End()});
  for (uint32_t frame = 1; frame <= 2; ++frame) {
    const Bytes single = Frame(*other, 0, frame).bytes;
    EXPECT_EQ(inRun(files, *other, frame), single) << frame;
  }
}

TEST_F(SwfExport, StreamSoundAndOtherFiles) {
  std::vector<Bytes> tags = {StreamHead()};
  for (int i = 0; i < 40; ++i) {
    tags.push_back(StreamBlock());
    tags.push_back(ShowFrame());
  }
  tags.push_back(Tag(56, {0x01, 0x00, 0x05, 0x00, 'n', 0}));
  tags.push_back(End());
  auto doc = Load(tags);
  const std::string path = NextPath();
  ASSERT_EQ(ExportSoundSwf(*doc, 19, 0, path), ExportStatus::Written);
  Written written = ReadWritten(path);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Count(19), 40u);
  EXPECT_EQ(written.Count(1), 40u);
  EXPECT_EQ(written.doc->m_MovieHeader.m_nFrameCount, 1);
  EXPECT_EQ(written.Codes().at(1), 18);
  EXPECT_EQ(ExportSoundSwf(*doc, 19, 9, NextPath()), ExportStatus::Written);  // no sprite: the main timeline's

  auto silent = Load({ShowFrame(), End()});
  EXPECT_EQ(ExportSoundSwf(*silent, 19, 0, NextPath()), ExportStatus::NothingToWrite);

  doc->SetOutputPath(NextPath().c_str());
  ASSERT_EQ(ExportOtherSwf(*doc, 1), ExportStatus::Written);
  written = ReadWritten(doc->m_strOutputPath);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 56, 0}));
  EXPECT_EQ(ExportOtherSwf(*doc, 2), ExportStatus::NoCharacter);
  EXPECT_EQ(ExportOtherSwf(*doc, 0), ExportStatus::NoCharacter);
}

TEST_F(SwfExport, EventSoundIsStartedOnce) {
  auto doc = Load({DefineSound(3), ShowFrame(), End()});
  const std::string path = NextPath();
  ASSERT_EQ(ExportSoundSwf(*doc, 14, 3, path), ExportStatus::Written);
  const Written written = ReadWritten(path);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 14, 15, 1, 0}));
  EXPECT_EQ(ExportSoundSwf(*doc, 14, 4, NextPath()), ExportStatus::NoCharacter);
  // Through the dispatch the sound is written as its own sound file.
  const std::string native = m_Folder.Path() + "/sound3";
  doc->SetOutputPath(native.c_str());
  EXPECT_EQ(ExportCharacter(*doc, 3), ExportStatus::Written);
  EXPECT_TRUE(std::filesystem::is_regular_file(native));
}

TEST_F(SwfExport, TextsCarryTheirFonts) {
  auto doc = Load({Font2(1, 2), Text(2, 1), Sprite(3, {Place(2, 1), ShowFrame()}), ShowFrame(), End()});
  Written written = Export(*doc, 2);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(written.Codes(), std::vector<uint16_t>({9, 48, 11, 26, 1, 0}));
  EXPECT_EQ(written.doc->m_MovieHeader.m_FrameSize.m_nXMin, 10);
  written = Export(*doc, 3);
  EXPECT_EQ(Defined(written), std::vector<uint16_t>({1, 2}));
  // The text option 1 asks for a text file instead.
  doc->SetExportType(7, 1);
  const std::string text = m_Folder.Path() + "/text2.txt";
  doc->SetOutputPath(text.c_str());
  EXPECT_EQ(ExportCharacter(*doc, 2), ExportStatus::Written);
  EXPECT_TRUE(std::filesystem::is_regular_file(text));
}

TEST_F(SwfExport, DispatchSaysWhyNothingWasWritten) {
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), Lossless(2, 1, 1), ShowFrame(), End()});
  Export(*doc, 9, ExportStatus::NoCharacter);
  doc->SetExportType(2, 7);
  Export(*doc, 1, ExportStatus::OptionOutside);
  doc->SetExportType(1, 3);
  Export(*doc, 2, ExportStatus::OptionOutside);
  doc->SetExportType(2, 0);
  EXPECT_EQ(Export(*doc, 1).Codes(), std::vector<uint16_t>({9, 2, 26, 1, 0}));
  // No path, or one too long to hold, writes nothing rather than somewhere else.
  doc->SetOutputPath(nullptr);
  EXPECT_EQ(ExportCharacter(*doc, 1), ExportStatus::NoPath);
  const std::string longPath = m_Folder.Path() + "/" + std::string(5000, 'a') + ".swf";
  EXPECT_EQ(doc->SetOutputPath(longPath.c_str()), 0u);
  EXPECT_EQ(ExportCharacter(*doc, 1), ExportStatus::NoPath);
  doc->SetOutputPath((m_Folder.Path() + "/" + std::string(300, 'b') + ".swf").c_str());
  EXPECT_EQ(ExportCharacter(*doc, 1), ExportStatus::WriteFailed);
}

TEST_F(SwfExport, ButtonAndEditTextStages) {
  auto doc = Load({ShapeTag(1, Rect(0, 20, 0, 20)), Button(2, {1}), EditText(3, false), EditText(4, true),
                   ShowFrame(), End()});
  // An edit text's stage is half the movie wide (a bordered one as wide as the field is high) and reaches from
  // half the movie's height above to its height below.
  EXPECT_EQ(Stage(Export(*doc, 3)), std::vector<int32_t>({0, 5500, -4000, 8000}));
  EXPECT_EQ(Stage(Export(*doc, 4)), std::vector<int32_t>({0, 400, -4000, 8000}));
  const Written written = Export(*doc, 2);
  ASSERT_TRUE(written.doc);
  EXPECT_EQ(Stage(written), std::vector<int32_t>({-5500, 5500, -4000, 4000}));
  EXPECT_EQ(written.bytes[3], 6);
  const auto* place = static_cast<const PlaceObject2Tag*>(written.Records(26).at(0));
  EXPECT_TRUE(place->m_nHasClipDepth);
  EXPECT_EQ(place->m_nClipDepth, 0);
}

// Players draw an edit text's colour without its alpha: the placement carries the alpha as a colour transform
// that multiplies alpha alone, and an opaque or colourless field is placed as it is.
TEST_F(SwfExport, AnEditTextsAlphaIsItsPlacementsColourTransform) {
  struct Case {
    bool hasColor;
    uint8_t alpha;
    std::optional<int32_t> alphaMult;  // none: no colour transform
  };
  const Case kCases[] = {{false, 60, std::nullopt}, {true, 255, std::nullopt}, {true, 60, 60}, {true, 0, 0},
                         {true, 128, 129}, {true, 254, 255}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "colour " << c.hasColor << " alpha " << int{c.alpha});
    DefineEditTextTag text;
    text.m_Header.m_nTagCode = 37;
    text.m_nCharacterID = 3;
    text.m_Bounds = Rect(0, 2000, 0, 400);
    text.m_bHasTextColor = c.hasColor ? 1 : 0;
    text.m_TextColor = {0xFF, 0x00, 0xFF, c.alpha};
    auto doc = Load({Encoded(text), ShowFrame(), End()});
    const Written written = Export(*doc, 3);
    ASSERT_TRUE(written.doc);
    ASSERT_EQ(written.Records(26).size(), 1u);
    const auto* place = static_cast<const PlaceObject2Tag*>(written.Records(26).at(0));
    EXPECT_EQ(place->m_nHasColorTransform != 0, c.alphaMult.has_value());
    if (!c.alphaMult) continue;
    const CxformRecord& cx = place->m_ColorTransform;
    EXPECT_TRUE(cx.m_bHasMult);
    EXPECT_FALSE(cx.m_bHasAdd);
    EXPECT_EQ(std::vector<int32_t>({cx.m_nRedMult, cx.m_nGreenMult, cx.m_nBlueMult, cx.m_nAlphaMult}),
              std::vector<int32_t>({256, 256, 256, *c.alphaMult}));
  }
}

}  // namespace
