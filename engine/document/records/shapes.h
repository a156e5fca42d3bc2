// Shape and morph-shape records: fill and line styles, gradients, shape records with their edges, and the
// DefineShape, DefineShape4, DefineMorphShape and DefineMorphShape2 tags. Font glyphs use ShapeRecord too.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

class CBitstream;
class CInputScript;
class CRecordDump;

// Fill-style types.
enum FillStyleType : uint8_t {
  FillSolid = 0x00,
  FillLinearGradient = 0x10,
  FillRadialGradient = 0x12,
  FillFocalGradient = 0x13,
  FillRepeatingBitmap = 0x40,
  FillClippedBitmap = 0x41,
  FillRepeatingBitmapHard = 0x42,
  FillClippedBitmapHard = 0x43,
};

struct GradRecord {
  uint8_t m_nRatio = 0;
  RgbaRecord m_Color;
};

// GRADIENT and FOCALGRADIENT. The first byte holds spread mode, interpolation mode and (low 4 bits) the number
// of records; it is kept as read and written back with the count bits taken from the records.
struct GradientRecord {
  uint8_t m_nFirstByte = 0;
  std::vector<GradRecord> m_vecRecords;
  int16_t m_nFocalPoint = 0;  // 8.8, focal gradients only
};

struct FillStyleRecord {
  uint8_t m_nType = FillSolid;
  RgbaRecord m_Color;            // solid
  MatrixRecord m_Matrix;         // gradient or bitmap matrix
  GradientRecord m_Gradient;     // gradients
  uint16_t m_nBitmapID = 0;      // bitmap fills
};

// LINESTYLE, and LINESTYLE2 in DefineShape4 (the flags and what follows them).
struct LineStyleRecord {
  uint16_t m_nWidth = 0;  // twips
  RgbaRecord m_Color;     // LINESTYLE2: only without HasFillFlag
  // LINESTYLE2 only.
  uint16_t m_nFlags = 0;  // start cap, join, HasFill, NoHScale, NoVScale, PixelHinting, reserved, NoClose, end cap
  uint16_t m_nMiterLimitFactor = 0;  // join style 2
  std::optional<FillStyleRecord> m_Fill;

  uint8_t JoinStyle() const { return static_cast<uint8_t>((m_nFlags >> 12) & 3); }
  bool HasFill() const { return (m_nFlags & 0x0800) != 0; }
};

struct StyleChangeRecord {
  uint8_t m_bStateNewStyles = 0;
  uint8_t m_bStateLineStyle = 0;
  uint8_t m_bStateFillStyle1 = 0;
  uint8_t m_bStateFillStyle0 = 0;
  uint8_t m_bStateMoveTo = 0;
  uint8_t m_nMoveBits = 0;
  int32_t m_nMoveDeltaX = 0;
  int32_t m_nMoveDeltaY = 0;
  uint32_t m_nFillStyle0 = 0;
  uint32_t m_nFillStyle1 = 0;
  uint32_t m_nLineStyle = 0;
  // New styles (DefineShape2 and later).
  std::vector<FillStyleRecord> m_vecFillStyles;
  std::vector<LineStyleRecord> m_vecLineStyles;
  uint8_t m_nNewFillBits = 0;
  uint8_t m_nNewLineBits = 0;
};

struct StraightEdgeRecord {
  uint8_t m_nNumBits = 0;  // the deltas have m_nNumBits + 2 bits
  uint8_t m_bGeneralLine = 0;
  uint8_t m_bVertical = 0;
  int32_t m_nDeltaX = 0;  // general and horizontal lines
  int32_t m_nDeltaY = 0;  // general and vertical lines
};

struct CurvedEdgeRecord {
  uint8_t m_nNumBits = 0;
  int32_t m_nControlDeltaX = 0;
  int32_t m_nControlDeltaY = 0;
  int32_t m_nAnchorDeltaX = 0;
  int32_t m_nAnchorDeltaY = 0;
};

using ShapeRecordItem = std::variant<StyleChangeRecord, StraightEdgeRecord, CurvedEdgeRecord>;

// SHAPE: glyphs and morph edges.
struct ShapeRecord {
  uint8_t m_nFillBits = 0;
  uint8_t m_nLineBits = 0;
  std::vector<ShapeRecordItem> m_vecRecords;
  // Some movies store font glyphs that stop at the end of their slot without an end record; they are
  // written back the same way.
  bool m_bEndRecordMissing = false;
};

// SHAPEWITHSTYLE.
struct ShapeWithStyleRecord {
  std::vector<FillStyleRecord> m_vecFillStyles;
  std::vector<LineStyleRecord> m_vecLineStyles;
  uint8_t m_nFillBits = 0;
  uint8_t m_nLineBits = 0;
  std::vector<ShapeRecordItem> m_vecRecords;
};

// DefineShape, DefineShape2, DefineShape3.
struct DefineShapeTag : TagRecord {
  RectRecord m_Bounds;
  ShapeWithStyleRecord m_Shape;
};

// DefineShape4: its styles and edges are written back byte for byte; the parsed view serves readers only.
struct DefineShape4Tag : TagRecord {
  RectRecord m_ShapeBounds;
  RectRecord m_EdgeBounds;
  uint8_t m_nFlags = 0;  // reserved (6 bits), UsesNonScalingStrokes, UsesScalingStrokes
  std::vector<uint8_t> m_vecRaw;
  std::optional<ShapeWithStyleRecord> m_Shape;  // absent when the raw bytes do not parse

  bool UsesNonScalingStrokes() const { return (m_nFlags & 2) != 0; }
  bool UsesScalingStrokes() const { return (m_nFlags & 1) != 0; }
};

// --- morph shapes -----------------------------------------------------------------------------------------
struct MorphGradRecord {
  uint8_t m_nStartRatio = 0;
  RgbaRecord m_StartColor;
  uint8_t m_nEndRatio = 0;
  RgbaRecord m_EndColor;
};

// MORPHGRADIENT. The byte is kept as read; its low 4 bits count the records (the others carry spread and
// interpolation modes in later movies).
struct MorphGradientRecord {
  uint8_t m_nFirstByte = 0;
  std::vector<MorphGradRecord> m_vecRecords;
};

struct MorphFillStyleRecord {
  uint8_t m_nType = FillSolid;
  RgbaRecord m_StartColor;
  RgbaRecord m_EndColor;
  MatrixRecord m_StartMatrix;  // gradient or bitmap
  MatrixRecord m_EndMatrix;
  MorphGradientRecord m_Gradient;
  int16_t m_nStartFocalPoint = 0;  // focal gradients
  int16_t m_nEndFocalPoint = 0;
  uint16_t m_nBitmapID = 0;
};

// MORPHLINESTYLE, and MORPHLINESTYLE2 in DefineMorphShape2.
struct MorphLineStyleRecord {
  uint16_t m_nStartWidth = 0;
  uint16_t m_nEndWidth = 0;
  RgbaRecord m_StartColor;
  RgbaRecord m_EndColor;
  // MORPHLINESTYLE2 only.
  uint8_t m_nStartCapStyle = 0;
  uint8_t m_nJoinStyle = 0;
  uint8_t m_bHasFillFlag = 0;
  uint8_t m_bNoHScaleFlag = 0;
  uint8_t m_bNoVScaleFlag = 0;
  uint8_t m_bPixelHintingFlag = 0;
  uint8_t m_nReserved = 0;
  uint8_t m_bNoClose = 0;
  uint8_t m_nEndCapStyle = 0;
  uint16_t m_nMiterLimitFactor = 0;
  MorphFillStyleRecord m_Fill;
};

// DefineMorphShape and DefineMorphShape2.
struct DefineMorphShapeTag : TagRecord {
  RectRecord m_StartBounds;
  RectRecord m_EndBounds;
  RectRecord m_StartEdgeBounds;  // DefineMorphShape2
  RectRecord m_EndEdgeBounds;    // DefineMorphShape2
  uint8_t m_nFlags = 0;          // DefineMorphShape2: reserved, UsesNonScalingStrokes, UsesScalingStrokes
  uint32_t m_nOffset = 0;        // to the end edges, as read; the writer computes its own
  std::vector<MorphFillStyleRecord> m_vecFillStyles;
  std::vector<MorphLineStyleRecord> m_vecLineStyles;
  ShapeRecord m_StartEdges;
  ShapeRecord m_EndEdges;
};

// --- readers and writers shared with the font records -------------------------------------------------------
// SHAPE: sets the document's fill and line bits from its own; `code` is the tag's code.
void ReadShape(CInputScript& doc, CBitstream& in, uint16_t code, ShapeRecord& shape);
void WriteShape(CInputScript& doc, CBitstream& out, uint16_t code, const ShapeRecord& shape);
void DumpShape(CRecordDump& dump, const char* name, const ShapeRecord& shape, bool withAlpha);
