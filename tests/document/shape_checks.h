// Checks of decoded shape parts against the values of the sample tags (value.json).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/records/shapes.h"
#include "tests/document/json_lite.h"
#include "tests/document/sample_files.h"

namespace record_samples {

// Alpha is compared only when the JSON colour has an "a" key, so RGB-only samples never test the
// record's alpha.
inline void CheckRgba(const json_lite::Value& v, const RgbaRecord& c) {
  EXPECT_EQ(v["r"].integer, c.m_nRed);
  EXPECT_EQ(v["g"].integer, c.m_nGreen);
  EXPECT_EQ(v["b"].integer, c.m_nBlue);
  if (v.Has("a")) {
    EXPECT_EQ(v["a"].integer, c.m_nAlpha);
  }
}

using sample_files::CheckMatrix;
using sample_files::CheckRect;

// Picks the check by the JSON "type" text. Solid compares the colour. Any name containing
// "Gradient" compares the matrix, each stop's ratio and colour, and the focal point for focal
// gradients. Bitmap accepts any type code from 0x40 upward and compares the id and matrix. Any
// other name fails the test but lets the other checks run.
inline void CheckFill(const json_lite::Value& v, const FillStyleRecord& f) {
  const std::string& type = v["type"].text;
  if (type == "Solid") {
    EXPECT_EQ(f.m_nType, FillSolid);
    CheckRgba(v["color"], f.m_Color);
  } else if (type.find("Gradient") != std::string::npos) {
    // "LinearGradient" expects 0x10, "RadialGradient" 0x12, and every other gradient name 0x13.
    EXPECT_EQ(f.m_nType, type == "LinearGradient" ? 0x10 : type == "RadialGradient" ? 0x12 : 0x13);
    CheckMatrix(v["matrix"], f.m_Matrix);
    const auto& colors = v["gradient"]["colors"];
    // ASSERT returns from the function on a count mismatch, so the loop never indexes past either
    // list.
    ASSERT_EQ(colors.size(), f.m_Gradient.m_vecRecords.size());
    for (size_t i = 0; i < colors.size(); ++i) {
      EXPECT_EQ(colors[i]["ratio"].integer, f.m_Gradient.m_vecRecords[i].m_nRatio);
      CheckRgba(colors[i]["color"], f.m_Gradient.m_vecRecords[i].m_Color);
    }
    if (type == "FocalGradient") {
      EXPECT_EQ(v["focal_point"].integer, f.m_Gradient.m_nFocalPoint);  // 8.8 as stored
    }
  } else if (type == "Bitmap") {
    EXPECT_GE(f.m_nType, 0x40);
    EXPECT_EQ(v["bitmap_id"].integer, f.m_nBitmapID);
    CheckMatrix(v["matrix"], f.m_Matrix);
  } else {
    ADD_FAILURE() << "fill type " << type;
  }
}

// The records of one shape, in order.
inline void CheckRecords(const json_lite::Value& records, const std::vector<ShapeRecordItem>& items) {
  // Unequal record counts stop here, before any record is paired with the wrong JSON entry.
  ASSERT_EQ(records.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const json_lite::Value& r = records[i];
    // Each item is a style change, then a straight edge; anything else is read with std::get as a
    // curve.
    if (const auto* change = std::get_if<StyleChangeRecord>(&items[i])) {
      ASSERT_EQ(r["type"].text, "StyleChange");
      // The JSON key being present must match the record's state flag. The same holds for the
      // fills and line below, whose indexes are compared whether or not the flag is set.
      EXPECT_EQ(r.Has("move_to"), change->m_bStateMoveTo != 0);
      if (change->m_bStateMoveTo) {
        EXPECT_EQ(r["move_to"]["x"].integer, change->m_nMoveDeltaX);
        EXPECT_EQ(r["move_to"]["y"].integer, change->m_nMoveDeltaY);
      }
      EXPECT_EQ(r.Has("left_fill"), change->m_bStateFillStyle0 != 0);
      EXPECT_EQ(r["left_fill"].integer, change->m_nFillStyle0);
      EXPECT_EQ(r.Has("right_fill"), change->m_bStateFillStyle1 != 0);
      EXPECT_EQ(r["right_fill"].integer, change->m_nFillStyle1);
      EXPECT_EQ(r.Has("line_style"), change->m_bStateLineStyle != 0);
      EXPECT_EQ(r["line_style"].integer, change->m_nLineStyle);
      // Newly declared fills are checked in full; new line styles only by count.
      if (change->m_bStateNewStyles) {
        const auto& fills = r["new_styles"]["fill"];
        ASSERT_EQ(fills.size(), change->m_vecFillStyles.size());
        for (size_t f = 0; f < fills.size(); ++f) CheckFill(fills[f], change->m_vecFillStyles[f]);
        EXPECT_EQ(r["new_styles"]["line"].size(), change->m_vecLineStyles.size());
      }
    } else if (const auto* line = std::get_if<StraightEdgeRecord>(&items[i])) {
      ASSERT_EQ(r["type"].text, "Edge");
      // A straight edge must have no control delta in the JSON, which tells it apart from a curve.
      EXPECT_FALSE(r.Has("control_delta"));
      EXPECT_EQ(r["delta"]["x"].integer, line->m_nDeltaX);
      EXPECT_EQ(r["delta"]["y"].integer, line->m_nDeltaY);
    } else {
      const auto& curve = std::get<CurvedEdgeRecord>(items[i]);
      ASSERT_EQ(r["type"].text, "Edge");
      EXPECT_EQ(r["control_delta"]["x"].integer, curve.m_nControlDeltaX);
      EXPECT_EQ(r["control_delta"]["y"].integer, curve.m_nControlDeltaY);
      // The JSON stores the whole delta from start to anchor, the record stores control and anchor
      // steps: control (10, 20) with anchor (30, 40) must read as delta (40, 60).
      EXPECT_EQ(r["delta"]["x"].integer, curve.m_nControlDeltaX + curve.m_nAnchorDeltaX);
      EXPECT_EQ(r["delta"]["y"].integer, curve.m_nControlDeltaY + curve.m_nAnchorDeltaY);
    }
  }
}

// Checks the initial fills, then the lines, then the records. A line with a fill is compared
// through CheckFill; a line without one has its colour under fill.color.
inline void CheckShapeWithStyle(const json_lite::Value& shape, const ShapeWithStyleRecord& s) {
  const auto& fills = shape["initial_styles"]["fill"];
  ASSERT_EQ(fills.size(), s.m_vecFillStyles.size());
  for (size_t i = 0; i < fills.size(); ++i) CheckFill(fills[i], s.m_vecFillStyles[i]);
  const auto& lines = shape["initial_styles"]["line"];
  ASSERT_EQ(lines.size(), s.m_vecLineStyles.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["width"].integer, s.m_vecLineStyles[i].m_nWidth);
    if (s.m_vecLineStyles[i].m_Fill) {
      CheckFill(lines[i]["fill"], *s.m_vecLineStyles[i].m_Fill);
    } else {
      CheckRgba(lines[i]["fill"]["color"], s.m_vecLineStyles[i].m_Color);
    }
  }
  CheckRecords(shape["records"], s.m_vecRecords);
}

}  // namespace record_samples
