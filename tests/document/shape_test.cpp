/*
 * Tests the shape and morph-shape readers and writers three ways. A table of raw tag bodies is
 * each read, matched against expected text fragments, and written back. Single tests pin Shape2
 * alpha and the morph end-edge offset. The sample tags are decoded and compared with their
 * value.json through the shape_checks helpers, then written back byte for byte. Damaged samples
 * must load and save stably.
 */
#include <gtest/gtest.h>

#include "engine/document/records/shapes.h"
#include "engine/document/tag_codes.h"
#include "tests/document/record_samples.h"
#include "tests/document/shape_checks.h"

namespace {

using namespace record_samples;
using testing_support::Tag;

// --- one table of cases drives reading and writing -------------------------------------------------------------

Bytes Repeat(Bytes head, const Bytes& item, size_t times, const Bytes& tail) {
  // Appends item to head the given number of times, then appends tail. Used to build fill lists
  // long enough to reach the 255 boundary of the count field without writing every byte out.
  for (size_t i = 0; i < times; ++i) head.insert(head.end(), item.begin(), item.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Each case gives a name, a tag code, a body, whether the body is expected to parse, text
// fragments expected in its dump, and a byte list. The ..._written_short and ..._written_minimal
// cases show that a non-empty byte list is the output expected instead of the input. The _kept_raw
// cases expect no parse and show that such bodies are kept as they were read.
const BodyCase kCases[] = {
    {"shape3_solid_keeps_alpha", 32, {1, 0, 0, 1, 0, 0x10, 0x20, 0x30, 0x80, 0, 0x10, 0}, true,
     {"    a=128"}, {}},
    {"shape2_solid_is_rgb", 22, {1, 0, 0, 1, 0, 0x10, 0x20, 0x30, 0, 0x10, 0}, true, {"    b=48"}, {}},
    {"shape2_255_fills_extended_count", 22, Repeat({1, 0, 0, 0xFF, 0xFF, 0}, {0, 1, 2, 3}, 255, {0, 0x80, 0}),
     true, {}, {}},
    {"shape1_255_fills_one_byte_count", 2, Repeat({1, 0, 0, 0xFF}, {0, 1, 2, 3}, 255, {0, 0x80, 0}), true, {}, {}},
    {"shape2_small_extended_count_written_short", 22, Repeat({1, 0, 0, 0xFF, 3, 0}, {0, 1, 2, 3}, 3, {0, 0x20, 0}),
     true, {}, Repeat({1, 0, 0, 3}, {0, 1, 2, 3}, 3, {0, 0x20, 0})},
    // move to (1, -1), then a vertical line of -2
    {"vertical_edge_keeps_its_field", 2, {1, 0, 0, 0, 0, 0, 0x04, 0x4F, 0x83, 0x00}, true,
     {"  styleChange {\n    moveX=1\n    moveY=-1\n  }\n  vline {\n    dy=-2\n  }\n"}, {}},
    // fill bits 1; a style change with new styles switches them to 2 for the next record
    {"new_styles_switch_fill_bits", 22,
     {1, 0, 0, 1, 0, 0x11, 0x22, 0x33, 0, 0x10, 0x4A, 1, 0, 0xAA, 0xBB, 0xCC, 0, 0x20, 0x0B, 0}, true,
     {"    fillStyle0=1\n    newStyles=1\n", "  styleChange {\n    fillStyle0=3\n  }\n"}, {}},
    {"non_minimal_rect_written_minimal", 2, {1, 0, 0x18, 0, 0, 0, 0, 0, 0}, true, {}, {1, 0, 0, 0, 0, 0, 0}},
    {"unknown_fill_type_kept_raw", 2, {1, 0, 0, 1, 0x77, 0, 0x10, 0}, false, {}, {}},
    {"shape_without_end_record_kept_raw", 2, {1, 0, 0, 0, 0, 0x10}, false, {}, {}},
    {"shape4_written_byte_for_byte", 83, {1, 0, 0, 0, 1, 0, 0, 0, 0}, true, {"flags=1", "shapeBytes=00000000"}, {}},
    {"shape4_unparsable_rest_kept", 83, {1, 0, 0, 0, 2, 0x01, 0x77}, true, {"shapeBytes=0177"}, {}},
    // bitmap fill with start translate (0, 0) and end translate (1, -1)
    {"morph_bitmap_fill_keeps_both_matrices", 46,
     {1, 0, 0, 0, 10, 0, 0, 0, 1, 0x41, 5, 0, 0, 0x04, 0xE0, 0, 0, 0, 0, 0}, true,
     {"bitmapId=5", "  startMatrix {\n    translateX=0\n    translateY=0\n  }\n",
      "  endMatrix {\n    translateX=1\n    translateY=-1\n  }\n"},
     {}},
    {"morph2_miter_and_fill_line_styles", 84,
     {1, 0, 0, 0, 0, 0, 1, 35, 0, 0, 0, 0, 2, 10, 0, 20, 0, 0x20, 0x05, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8,
      1, 0, 2, 0, 0x48, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 0},
     true, {"joinStyle=2", "miterLimitFactor=3", "noClose=1", "endCapStyle=1", "startCapStyle=1", "      r=17"}, {}},
    {"morph_start_edges_without_end_record_written_the_same", 46, {1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, true,
     {"startEdges {"}, {}},
    {"morph_unknown_fill_kept_raw", 46, {1, 0, 0, 0, 4, 0, 0, 0, 1, 0x77, 0, 0, 0, 0, 0, 0}, false, {}, {}},
};

class ShapeCases : public ::testing::TestWithParam<BodyCase> {};

// One test per table row, all run through the same read-and-write-back check.
TEST_P(ShapeCases, ReadAndWriteBack) { ExpectReadAndWrittenBack(GetParam()); }

// Names each instance after its case, so a failure names the body that broke rather than an index.
INSTANTIATE_TEST_SUITE_P(All, ShapeCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A DefineShape2 body (code 22) stores RGB fills; the reader must supply full alpha, 255, for
// them.
TEST(ShapeRecords, Shape2ColoursCarryFullAlpha) {
  CInputScript doc;
  auto record = ReadBody(doc, 22, {1, 0, 0, 1, 0, 0x10, 0x20, 0x30, 0, 0x10, 0});
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(static_cast<DefineShapeTag&>(*record).m_Shape.m_vecFillStyles.at(0).m_Color.m_nAlpha, 255);
}

// A morph whose gradient matrix was stored with too many bits: the styles shrink on save and the end-edge
// offset must follow them.
TEST(MorphShapes, EndEdgeOffsetFollowsWhatIsWritten) {
  const Bytes endEdges = {0, 0xC2, 0xE0, 0};  // one general line (1, -1), then the end record
  Bytes body = {1, 0, 0, 0, 21, 0, 0, 0, 1, 0x10, 0x14, 0, 0, 0, 0, 1,
                0, 1, 2, 3, 4, 0xFF, 5, 6, 7, 8, 0, 0, 0};
  body.insert(body.end(), endEdges.begin(), endEdges.end());
  std::string problem;
  // Any problem reported while saving twice fails the test.
  const Bytes saved = SavedTagBytes(SaveTwice({Tag(46, body)}, &problem));
  EXPECT_EQ(problem, "");
  const SplitTag tag = Split(saved);
  ASSERT_EQ(tag.header.m_nTagCode, 46);
  // The gradient matrix is rewritten with fewer bits, so the body comes back 3 bytes shorter.
  ASSERT_EQ(tag.body.size(), body.size() - 3);
  // The offset field follows the id and the two one-byte RECTs.
  const size_t offset = tag.body[4] | (tag.body[5] << 8) | (tag.body[6] << 16) | (size_t{tag.body[7]} << 24);
  // It is counted from byte 8, just after the offset field itself, so the end edges start at
  // body[8 + 18].
  EXPECT_EQ(offset, 18u);
  // Guards the iterator range below, so a wrong offset fails here instead of reading past the
  // body.
  ASSERT_LE(8 + offset + endEdges.size(), tag.body.size());
  // The end edges must be the four input bytes, unchanged, and they must close the body.
  EXPECT_EQ(Bytes(tag.body.begin() + 8 + static_cast<long>(offset), tag.body.end()), endEdges);
}

// --- the sample tags decode to their values ------------------------------------------------------------------
void CheckMorphFill(const json_lite::Value& v, const MorphFillStyleRecord& f) {
  // Works like CheckFill, with each start value under its JSON key and the end value under the
  // "morph_" key of the same name. For bitmap fills only the id and the two matrices are compared,
  // not the type code.
  const std::string& type = v["type"].text;
  if (type == "Solid") {
    EXPECT_EQ(f.m_nType, FillSolid);
    CheckRgba(v["color"], f.m_StartColor);
    CheckRgba(v["morph_color"], f.m_EndColor);
  } else if (type.find("Gradient") != std::string::npos) {
    // The same name-to-code mapping as for plain fills: linear 0x10, radial 0x12, any other
    // gradient 0x13.
    EXPECT_EQ(f.m_nType, type == "LinearGradient" ? 0x10 : type == "RadialGradient" ? 0x12 : 0x13);
    CheckMatrix(v["matrix"], f.m_StartMatrix);
    CheckMatrix(v["morph_matrix"], f.m_EndMatrix);
    const auto& colors = v["gradient"]["colors"];
    ASSERT_EQ(colors.size(), f.m_Gradient.m_vecRecords.size());
    for (size_t i = 0; i < colors.size(); ++i) {
      EXPECT_EQ(colors[i]["ratio"].integer, f.m_Gradient.m_vecRecords[i].m_nStartRatio);
      EXPECT_EQ(colors[i]["morph_ratio"].integer, f.m_Gradient.m_vecRecords[i].m_nEndRatio);
      CheckRgba(colors[i]["color"], f.m_Gradient.m_vecRecords[i].m_StartColor);
      CheckRgba(colors[i]["morph_color"], f.m_Gradient.m_vecRecords[i].m_EndColor);
    }
    if (type == "FocalGradient") {
      EXPECT_EQ(v["focal_point"].integer, f.m_nStartFocalPoint);  // 8.8 as stored
      EXPECT_EQ(v["morph_focal_point"].integer, f.m_nEndFocalPoint);
    }
  } else if (type == "Bitmap") {
    EXPECT_EQ(v["bitmap_id"].integer, f.m_nBitmapID);
    CheckMatrix(v["matrix"], f.m_StartMatrix);
    CheckMatrix(v["morph_matrix"], f.m_EndMatrix);
  } else {
    ADD_FAILURE() << "morph fill type " << type;
  }
}

void CheckMorph(const json_lite::Value& v, const DefineMorphShapeTag& m) {
  EXPECT_EQ(v["id"].integer, m.m_nCharacterID);
  CheckRect(v["bounds"], m.m_StartBounds);
  CheckRect(v["morph_bounds"], m.m_EndBounds);
  // The edge bounds and the stroke flags exist only in DefineMorphShape2; there, bit 0 is scaling
  // strokes and bit 1 is non-scaling strokes.
  if (m.Code() == TagDefineMorphShape2) {
    CheckRect(v["edge_bounds"], m.m_StartEdgeBounds);
    CheckRect(v["morph_edge_bounds"], m.m_EndEdgeBounds);
    EXPECT_EQ(v["has_scaling_strokes"].boolean, (m.m_nFlags & 1) != 0);
    EXPECT_EQ(v["has_non_scaling_strokes"].boolean, (m.m_nFlags & 2) != 0);
  }
  const auto& styles = v["shape"]["initial_styles"];
  ASSERT_EQ(styles["fill"].size(), m.m_vecFillStyles.size());
  for (size_t i = 0; i < m.m_vecFillStyles.size(); ++i) CheckMorphFill(styles["fill"][i], m.m_vecFillStyles[i]);
  ASSERT_EQ(styles["line"].size(), m.m_vecLineStyles.size());
  for (size_t i = 0; i < m.m_vecLineStyles.size(); ++i) {
    const auto& line = styles["line"][i];
    const MorphLineStyleRecord& l = m.m_vecLineStyles[i];
    EXPECT_EQ(line["width"].integer, l.m_nStartWidth);
    EXPECT_EQ(line["morph_width"].integer, l.m_nEndWidth);
    // A line with its fill flag set is compared as a full morph fill; otherwise its two colours
    // sit under fill.color and fill.morph_color.
    if (l.m_bHasFillFlag) {
      CheckMorphFill(line["fill"], l.m_Fill);
    } else {
      CheckRgba(line["fill"]["color"], l.m_StartColor);
      CheckRgba(line["fill"]["morph_color"], l.m_EndColor);
    }
  }
  // The start shape carries the records; their "morph_" values are the end shape's edges and moves.
  const auto& records = v["shape"]["records"];
  CheckRecords(records, m.m_StartEdges.m_vecRecords);
  // Gathers, in order, the JSON records that carry end-shape values, so they can be paired one by
  // one with the end-edge records.
  std::vector<const json_lite::Value*> ends;
  for (const auto& r : records.items) {
    if (r.Has("morph_delta") || r.Has("morph_move_to")) ends.push_back(&r);
  }
  size_t next = 0;
  for (const ShapeRecordItem& item : m.m_EndEdges.m_vecRecords) {
    // A style change in the end edges that makes no move has nothing to pair with and is skipped.
    if (const auto* change = std::get_if<StyleChangeRecord>(&item); change && !change->m_bStateMoveTo) continue;
    // Stops before indexing past the collected entries when the end edges hold more moves or edges
    // than the JSON.
    ASSERT_LT(next, ends.size());
    const json_lite::Value& r = *ends[next++];
    if (const auto* change = std::get_if<StyleChangeRecord>(&item)) {
      EXPECT_EQ(r["morph_move_to"]["x"].integer, change->m_nMoveDeltaX);
      EXPECT_EQ(r["morph_move_to"]["y"].integer, change->m_nMoveDeltaY);
    } else if (const auto* line = std::get_if<StraightEdgeRecord>(&item)) {
      EXPECT_EQ(r["morph_delta"]["x"].integer, line->m_nDeltaX);
      EXPECT_EQ(r["morph_delta"]["y"].integer, line->m_nDeltaY);
    } else {
      const auto& curve = std::get<CurvedEdgeRecord>(item);
      // The JSON holds a curve's total delta, so control and anchor are summed, as for plain
      // shapes.
      EXPECT_EQ(r["morph_delta"]["x"].integer, curve.m_nControlDeltaX + curve.m_nAnchorDeltaX);
      EXPECT_EQ(r["morph_delta"]["y"].integer, curve.m_nControlDeltaY + curve.m_nAnchorDeltaY);
    }
  }
  // Every JSON end entry must have been used; any left over means the end edges came up short.
  EXPECT_EQ(next, ends.size());
}

TEST(ShapeSamples, DecodeToTheirValuesAndWriteBack) {
  const auto folders = SampleFolders({"define-shape", "define-morph-shape"});
  if (folders.empty()) GTEST_SKIP() << "no sample tags";
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    const Bytes input = testing_support::ReadFile((folder / "input.bytes").string());
    const SplitTag tag = Split(input);
    CInputScript doc;
    // Byte 3 of the header is the movie version, the same byte the saved-offsets check reads; it
    // is set to 10 before the sample bodies are read.
    doc.m_FileHeader[3] = 10;
    std::unique_ptr<TagRecord> record = ReadBody(doc, tag.header.m_nTagCode, tag.body);
    ASSERT_NE(record, nullptr);
    const json_lite::Value value = ReadJson(folder / "value.json");
    if (const auto* shape = dynamic_cast<const DefineShapeTag*>(record.get())) {
      EXPECT_EQ(value["id"].integer, shape->m_nCharacterID);
      CheckRect(value["bounds"], shape->m_Bounds);
      CheckShapeWithStyle(value["shape"], shape->m_Shape);
    } else if (const auto* shape4 = dynamic_cast<const DefineShape4Tag*>(record.get())) {
      EXPECT_EQ(value["id"].integer, shape4->m_nCharacterID);
      CheckRect(value["bounds"], shape4->m_ShapeBounds);
      CheckRect(value["edge_bounds"], shape4->m_EdgeBounds);
      EXPECT_EQ(value["has_scaling_strokes"].boolean, shape4->UsesScalingStrokes());
      EXPECT_EQ(value["has_non_scaling_strokes"].boolean, shape4->UsesNonScalingStrokes());
      // DefineShape4 keeps its shape optional; the samples must all decode to one.
      ASSERT_TRUE(shape4->m_Shape.has_value());
      CheckShapeWithStyle(value["shape"], *shape4->m_Shape);
    } else if (const auto* morph = dynamic_cast<const DefineMorphShapeTag*>(record.get())) {
      CheckMorph(value, *morph);
    } else {
      ADD_FAILURE() << "unexpected record";
    }
    // Every sample was stored with minimal encodings: it is written back byte for byte.
    EXPECT_EQ(WriteBody(doc, *record), tag.body);
  }
}

// Cut-short and damaged sample tags: no read outside the body, and the movie saves stably (a tag that no
// longer parses is written back unchanged).
TEST(ShapeSamples, DamagedTagsLoadAndSaveStably) {
  // Runs the shared damaged-sample check over both sample folders.
  ExpectDamagedSamplesSaveStably({"define-shape", "define-morph-shape"});
}

}  // namespace
