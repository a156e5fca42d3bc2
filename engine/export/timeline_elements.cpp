// Elements that live in a frame rather than in the library: text fields, button instances, and the filters of any
// placed instance.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "engine/document/document.h"
#include "engine/document/records/edit_text.h"
#include "engine/export/jsfl_literal.h"
#include "engine/export/timeline_filters.h"
#include "engine/export/timeline_writer.h"
#include "platform/sys/text.h"

namespace {

const char* Flag(bool on) { return on ? "true" : "false"; }

// The entity at `text[at]` ('&'), appended as its character; the length it took, 0 when it is none.
size_t DecodeEntity(std::string_view text, size_t at, std::string& out) {
  const size_t end = text.find(';', at);
  if (end == std::string_view::npos || end - at > 10) return 0;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  static const std::pair<std::string_view, uint32_t> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [entity, code] : kNamed) {
    if (name == entity) {
      sys::AppendUtf8(out, code);
      return end - at + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  uint32_t code = 0;
  for (const char d : digits) {
    const int value = d >= '0' && d <= '9' ? d - '0'
                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                      : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                    : -1;
    if (value < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
    if (code > 0x10FFFF) return 0;
  }
  // As UTF-8, the encoding the script's escaper reads first; a NUL or a surrogate stands for no character.
  if (code != 0 && (code < 0xD800 || code > 0xDFFF)) sys::AppendUtf8(out, code);
  return end - at + 1;
}

// The text of a field as it reads: of a markup text the characters between its tags, a paragraph's end and a
// line break as CR and the entities as their characters; any other text as it stands. ('<', '>' and '&' are
// single bytes in every encoding a movie's texts use, so this works on the 8-bit text.)
std::string FieldText(std::string_view text, bool html) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (html && c == '<') {
      const size_t close = text.find('>', i);
      if (close == std::string_view::npos) break;  // a tag the text does not end
      std::string tag(text.substr(i + 1, close - i - 1));
      for (char& t : tag) t = static_cast<char>(t >= 'A' && t <= 'Z' ? t - 'A' + 'a' : t);
      while (!tag.empty() && (tag.back() == ' ' || tag.back() == '/')) tag.pop_back();
      if (tag == "/p" || tag == "br") out += '\r';
      i = close + 1;
      continue;
    }
    if (html && c == '&') {
      if (const size_t taken = DecodeEntity(text, i, out)) {
        i += taken;
        continue;
      }
    }
    out += c;
    ++i;
  }
  while (html && !out.empty() && out.back() == '\r') out.pop_back();  // the last paragraph's end
  return out;
}

const char* LineType(const DefineEditTextTag& edit) {
  if (!edit.m_bReadOnly && edit.m_bPassword) return "password";
  if (!edit.m_bMultiline) return "single line";
  if (!edit.m_bWordWrap) return "multiline no wrap";
  return "multiline";
}

const char* Alignment(uint8_t code) {
  switch (code) {
    case 0: return "left";
    case 1: return "right";
    case 2: return "center";
    case 3: return "justify";
    default: return "";
  }
}

}  // namespace

int CTimeline::CreateText(const std::string&, int frame, const PlacementCopy* placement) {
  if (!placement || !placement->m_pEditText || !placement->m_pEditText->m_pEditText) {
    Fail("the text field placed in frame " + std::to_string(frame) + " has no field record");
    return 0;
  }
  const EditTextInfo& info = *placement->m_pEditText;
  const DefineEditTextTag& edit = *info.m_pEditText;
  const ItemBox bounds = BoxOf(*placement);
  const std::string f = NumberToText(frame);
  const std::string rectangle = "{left:" + PreciseText(bounds.m_fXMin) + ",top:" + PreciseText(bounds.m_fYMin) +
                                ",right:" + PreciseText(bounds.m_fXMax) + ",bottom:" + PreciseText(bounds.m_fYMax) +
                                "} );";
  if (frame != 0) Line("tl.convertToBlankKeyframes(" + f + ");");
  Line("doc.addNewText(" + rectangle);
  Line("doc.setTextString('_');");
  Line("tx=tl.layers[0].frames[" + f + "].elements[0];");
  Line("r0=tx.textRuns[0];");
  Line("ta=r0.textAttrs;");
  Line("tx.fontRenderingMode='customThicknessSharpness';");
  Line("tx.antiAliasThickness=0; ");
  Line("tx.antiAliasSharpness=0; ");
  Line(std::string("tx.textType='") + (edit.m_bReadOnly ? "dynamic" : "input") + "';");
  Line(std::string("tx.border=") + Flag(edit.m_bBorder) + ";");
  Line(std::string("tx.lineType='") + LineType(edit) + "';");
  Line(std::string("tx.autoExpand=") + Flag(edit.m_bAutoSize) + ";");
  Line("ta.size=" + NumberToText(edit.m_nFontHeight / 20.0) + "; ");
  if (!info.m_strFontName.empty()) Line("ta.face='" + JsflLiteral(info.m_strFontName) + "';");
  Line(info.m_bBold ? "ta.bold=true;" : "ta.bold=false;");
  Line("ta.italic=false;");
  Line("ta.lineSpacing=" + NumberToText(edit.m_nLeading / 20.0) + ";");
  if (edit.m_bHasLayout) {
    Line("ta.indent=" + NumberToText(edit.m_nIndent / 20.0) + ";");
    Line("ta.leftMargin=" + NumberToText(edit.m_nLeftMargin / 20.0) + ";");
    Line("ta.rightMargin=" + NumberToText(edit.m_nRightMargin / 20.0) + ";");
    if (*Alignment(edit.m_nAlign) != '\0') Line(std::string("ta.alignment='") + Alignment(edit.m_nAlign) + "';");
  }
  if (edit.m_bHasTextColor) Line("ta.fillColor='" + FilterColorText(edit.m_TextColor) + "';");
  Line(std::string("tx.renderAsHTML=") + Flag(edit.m_bHTML) + ";");
  if (edit.m_bNoSelect) Line("tx.selectable=false;");
  if (edit.m_bHasMaxLength) Line("tx.maxCharacters=" + NumberToText(static_cast<int>(edit.m_nMaxLength)) + ";");
  if (!edit.m_strVariableName.empty()) Line("tx.variableName='" + JsflLiteral(edit.m_strVariableName) + "';");
  // The placeholder that gave the field its first run goes: the field holds its own text, or none.
  const std::string text = FieldText(edit.m_strInitialText, edit.m_bHTML != 0);
  Line("r0.characters='" + JsflLiteral(text) + "';");
  const std::string element = "newSel[0]=tl.layers[0].frames[" + f + "].elements[0];";
  Line(element);
  Line("doc.selectNone();");
  Line("doc.selection=newSel;");
  Line("doc.setTextRectangle(" + rectangle);
  Line("doc.selectNone();");
  Line(element);
  // A text field has no colour effect of its own in the tool: its colour transform is not written.
  if (placement->m_bHasName) Line("newSel[0].name='" + JsflLiteral(placement->m_strName) + "';");
  Line("doc.selection=newSel;");  // the filters and the move act on the selection
  if (placement->m_bHasFilterList && !CreateSymbolFilter(frame, placement)) return 0;
  if (placement->m_bHasMatrix) {
    const MatrixRecord& m = placement->m_Matrix;
    Line("doc.moveSelectionBy({x:" + PreciseText(m.m_nTranslateX / 20.0) + ",y:" +
         PreciseText(m.m_nTranslateY / 20.0) + "});");
    // About the field's origin, which lies minus its rectangle's corner from the corner.
    if (m.m_bHasScale || m.m_bHasRotate) Transformation(m, -bounds.m_fXMin, -bounds.m_fYMin);
  }
  Line("doc.selectNone();");
  return 1;
}

int CTimeline::CreateButton(const std::string&, int frame, const PlacementCopy* placement) {
  if (!placement) return 0;
  double x = 0, y = 0;
  CalcXYByOffset(placement, x, y);
  const std::string f = NumberToText(frame);
  if (frame != 0) Line("tl.convertToBlankKeyframes(" + f + "); ");
  Line("lib.addItemToDocument({x:0, y:0}, '" + JsflLiteral(placement->m_strCharacterName) + "');");
  Line("newSel[0]=tl.layers[0].frames[" + f + "].elements[0];");
  Line("doc.selectNone();doc.selection=newSel;");
  // The item's centre is at the origin: the move puts its registration point where the element's is.
  if (placement->m_bHasMatrix || x != 0 || y != 0) {
    Line("doc.moveSelectionBy({x:" + PreciseText(x) + ",y:" + PreciseText(y) + "});");
  }
  if (placement->m_Matrix.m_bHasScale || placement->m_Matrix.m_bHasRotate) Transformation(placement->m_Matrix);
  Line("newSel[0].buttonTracking='button';");
  if (!placement->m_strButtonActions.empty()) {
    Line("newSel[0].actionScript=\"" + ProcessActionScriptCode(placement->m_strButtonActions.c_str()) + "\";");
  }
  if (placement->m_bHasName) Line("newSel[0].name='" + JsflLiteral(placement->m_strName) + "';");
  if (!ProcessColorTransform(placement)) return 0;
  if (placement->m_bHasFilterList) CreateSymbolFilter(frame, placement);
  if (placement->m_bHasBlendMode) BlendMode(placement->m_nBlendMode);
  Line("doc.selectNone();");
  return 1;
}

bool CTimeline::CreateSymbolFilter(int, const PlacementCopy* placement) {
  Line("doc.removeAllFilters(); ");
  if (!placement || !placement->m_pFilters) return true;
  int added = 0;  // each filter's lines address it where the tool's list holds it
  const FilterList& filters = *placement->m_pFilters;
  const size_t count = std::min<size_t>(placement->m_nFilterCount, filters.size());
  for (size_t i = 0; i < count; ++i) {
    const std::vector<std::string> lines = TimelineFilterLines(filters[i], added);
    if (lines.empty()) continue;
    for (const std::string& line : lines) Line(line);
    ++added;
  }
  return true;
}

void CTimeline::BlendMode(uint8_t mode) {
  if (const char* name = BlendModeName(mode)) Line(std::string("doc.setBlendMode('") + name + "');");
}
