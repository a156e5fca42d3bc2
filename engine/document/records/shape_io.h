// Readers, writers and dumps of the style and shape-record parts, shared by the shape, morph and font codecs.
// `code` is the tag's code: it decides alpha colours, extended style counts, new styles and LINESTYLE2.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document/records/shapes.h"

// DefineShape3, DefineShape4 and both morph tags carry RGBA colours.
bool ShapeHasAlpha(uint16_t code);

void ReadFillStyles(CBitstream& in, uint16_t code, std::vector<FillStyleRecord>& styles);
void WriteFillStyles(CBitstream& out, uint16_t code, const std::vector<FillStyleRecord>& styles);
void ReadLineStyles(CBitstream& in, uint16_t code, std::vector<LineStyleRecord>& styles);
void WriteLineStyles(CBitstream& out, uint16_t code, const std::vector<LineStyleRecord>& styles);
void ReadFillStyle(CBitstream& in, uint16_t code, FillStyleRecord& style);
void WriteFillStyle(CBitstream& out, uint16_t code, const FillStyleRecord& style);

// SHAPERECORDS up to and including the end record, with the document's fill and line bits.
void ReadShapeRecords(CInputScript& doc, CBitstream& in, uint16_t code, std::vector<ShapeRecordItem>& records);
void WriteShapeRecords(CInputScript& doc, CBitstream& out, uint16_t code, const std::vector<ShapeRecordItem>& records,
                       bool endRecord = true);

void ReadShapeWithStyle(CInputScript& doc, CBitstream& in, uint16_t code, ShapeWithStyleRecord& shape);
void WriteShapeWithStyle(CInputScript& doc, CBitstream& out, uint16_t code, const ShapeWithStyleRecord& shape);

// Style-array counts: a byte, or 0xFF and a U16.
uint16_t ReadStyleCount(CBitstream& in, bool extended);
void WriteStyleCount(CBitstream& out, size_t count, bool extended);

void DumpFillStyle(CRecordDump& dump, const FillStyleRecord& style, bool withAlpha);
void DumpLineStyle(CRecordDump& dump, const LineStyleRecord& style, bool withAlpha, bool lineStyle2);
void DumpShapeRecords(CRecordDump& dump, const std::vector<ShapeRecordItem>& records, bool withAlpha,
                      bool lineStyle2);
void DumpShapeWithStyle(CRecordDump& dump, const char* name, const ShapeWithStyleRecord& shape, bool withAlpha,
                        bool lineStyle2);
