// The library statements of a script buffer: imports and item names, button symbols with their filters, blend
// modes, colours and sounds.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/document/document.h"
#include "engine/document/records/buttons.h"
#include "engine/document/records/sound_info.h"
#include "engine/export/jsfl_literal.h"
#include "engine/export/jsfl_script.h"
#include "engine/export/timeline_filters.h"
#include "engine/export/timeline_records.h"
#include "engine/export/timeline_writer.h"

namespace {

// The full level of one envelope channel. SetFrameSound compares it against the levels of a single
// point and against the change between the first two points.
constexpr int kFullLevel = 32768;

// A number with three decimals in the C locale.
std::string Decimals3(double value) {
  // NaN and infinity are written as 0.000, so to_chars never puts a word like nan into the script.
  if (!std::isfinite(value)) value = 0;
  char text[64];
  // A finite value too long for 64 characters, such as 1e100, makes to_chars fail, and the result
  // is then 0.000.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000");
}

// A matrix term with six decimals in the C locale.
std::string Decimals6(double value) {
  if (!std::isfinite(value)) value = 0;
  char text[400];
  // 400 characters hold any finite double in fixed form with six decimals, so the fallback is only
  // there for to_chars' error path.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

// The field is reinterpreted as signed before it is converted, so bits with the top bit set give a
// negative value.
std::string FixedDecimals3(uint32_t bits) { return Decimals3(FixedToFloat(static_cast<int32_t>(bits))); }

// Only the value 1 gives true; any other nonzero flag is written as false.
const char* TrueFalse(uint8_t flag) { return flag == 1 ? "true" : "false"; }

// The property lines of one filter for the library, addressing fs[index]; empty for a filter that is not added.
class CLibraryFilterLines {
 public:
  // Index 2 gives the prefix "fs[2].", so every Line writes a statement such as fs[2].blurX=4.000;
  // into m_strText.
  explicit CLibraryFilterLines(int index) : m_strTarget("fs[" + std::to_string(index) + "].") {}

  void Line(const std::string& property, const std::string& value) {
    m_strText += m_strTarget + property + "=" + value + ";\n";
  }
  void Fixed(const char* name, uint32_t bits) { Line(name, FixedDecimals3(bits)); }
  void Strength(uint16_t bits) { Line("strength", std::to_string(FilterStrengthPercent(bits))); }
  void Quality(uint8_t passes) {
    const std::string word = FilterQualityWord(passes);
    // When FilterQualityWord has no word for the pass count, the quality property is left out and
    // the tool keeps its own setting.
    if (!word.empty()) Line("quality", "\"" + word + "\"");
  }
  void Color(const char* name, const RgbaRecord& color) { Line(name, "\"" + FilterColorText(color) + "\""); }
  void Angle(uint32_t bits) { Line("angle", std::to_string(FilterAngleDegrees(bits))); }
  void Flag(const char* name, uint8_t flag) { Line(name, TrueFalse(flag)); }

  // Blur, strength and quality, which most kinds begin with.
  template <class Body>
  void Head(const Body& f) {
    Fixed("blurX", f.m_nBlurX);
    Fixed("blurY", f.m_nBlurY);
    Strength(f.m_nStrength);
    Quality(f.m_nPasses);
  }

  // The head, then the colour (when the kind has one), the angle, the distance and knockout: drop shadows, bevels
  // and the gradient kinds.
  template <class Body>
  void Cast(const Body& f, const RgbaRecord* color, const char* colorName = "color") {
    // The gradient kinds pass no colour, because their colours are written in colorArray instead.
    // A bevel names its colour highlightColor.
    Head(f);
    if (color) Color(colorName, *color);
    Angle(f.m_nAngle);
    Fixed("distance", f.m_nDistance);
    Flag("knockout", f.m_bKnockout);
  }

  void Gradient(const GradientFilter& g) {
    Cast(g, nullptr);
    // The type word comes from the on-top and inner flags, the same way the bevel case builds it.
    Line("type", std::string("\"") + FilterTypeWord(g.m_bOnTop, g.m_bInnerShadow) + "\"");
    Line("colorArray", "[" + FilterColorList(g, '"') + "]");
    Line("posArray", "[" + FilterRatioList(g) + "]");
  }

  std::string m_strText;

 private:
  std::string m_strTarget;
};

// The add-filter name of a filter the authoring tool has; null for a convolution, an unknown id or a filter
// whose body was not read.
const char* AddedFilterName(const FilterRecord& filter) {
  // Every kind except the adjust-colour filter also needs its body to have been read. This is the
  // check that lets LibraryFilterLines dereference the bodies without testing them again.
  switch (filter.m_nFilterID) {
    case 0: return filter.m_DropShadow ? "dropShadowFilter" : nullptr;
    case 1: return filter.m_Blur ? "blurFilter" : nullptr;
    case 2: return filter.m_Glow ? "glowFilter" : nullptr;
    case 3: return filter.m_Bevel ? "bevelFilter" : nullptr;
    case 4: return filter.m_Gradient ? "gradientGlowFilter" : nullptr;
    // The adjust-colour filter is added without a body check, and its properties are written as
    // neutral zeros rather than taken from the record.
    case 6: return "adjustColorFilter";
    case 7: return filter.m_Gradient ? "gradientBevelFilter" : nullptr;
    default: return nullptr;
  }
}

// This must only be called for a filter that AddedFilterName names. Otherwise the case below would
// dereference a body that was never read.
std::string LibraryFilterLines(const FilterRecord& filter, int index) {
  CLibraryFilterLines out(index);
  switch (filter.m_nFilterID) {
    case 0: {
      const DropShadowFilter& f = *filter.m_DropShadow;
      out.Cast(f, &f.m_Color);
      out.Flag("inner", f.m_bInnerShadow);
      out.Line("hideObject", "false");
      break;
    }
    case 1:
      out.Fixed("blurX", filter.m_Blur->m_nBlurX);
      out.Fixed("blurY", filter.m_Blur->m_nBlurY);
      out.Quality(filter.m_Blur->m_nPasses);
      break;
    case 2: {
      const GlowFilter& f = *filter.m_Glow;
      out.Head(f);
      out.Color("color", f.m_Color);
      out.Flag("knockout", f.m_bKnockout);
      out.Flag("inner", f.m_bInnerGlow);
      break;
    }
    case 3: {
      const BevelFilter& f = *filter.m_Bevel;
      out.Cast(f, &f.m_HighlightColor, "highlightColor");
      out.Color("shadowColor", f.m_ShadowColor);
      out.Line("type", std::string("\"") + FilterTypeWord(f.m_bOnTop, f.m_bInnerShadow) + "\"");
      break;
    }
    case 4:
    case 7:
      out.Gradient(*filter.m_Gradient);
      break;
    case 6:
      // All four adjustments are written as 0, so the filter is added but leaves colours as they
      // are.
      for (const char* property : {"brightness", "contrast", "saturation", "hue"}) out.Line(property, "0");
      break;
    default:
      break;
  }
  // Moving out of the local hands back its accumulated text without a copy.
  return std::move(out.m_strText);
}

}  // namespace

// An empty or missing buffer writes nothing. Otherwise the text is appended to m_strFilePath and
// the buffer starts over, even when the append fails; a failure is only remembered in
// m_bWriteFailed.
void CJsflScript::FlushToScriptFile() {
  if (!m_strText || m_strText->empty()) return;
  if (AppendToFile(m_strFilePath.c_str()) != 1) m_bWriteFailed = true;
  // The fresh buffer keeps the earlier capacity, or uses kJsflScriptCapacity when none was set.
  Create(m_nCapacity > 0 ? m_nCapacity : kJsflScriptCapacity, nullptr);
}

int CJsflScript::ImportFile(const char* path, int length) {
  // The path is percent-encoded and read relative to folderURI, the variable set by the folder
  // statement. The length comes back unchanged.
  Append("fl.getDocumentDOM().importFile(folderURI+\"" + JsflUriPath(path ? path : "") + "\", true);\n");
  return length;
}

// Looks up the library item by the file name it was imported under, then renames it. Only the low
// byte of kind is used: 2 and 3 become graphics, 7 a movie clip, and any other kind keeps its
// type.
int CJsflScript::SetLibraryItemType(const char* fileName, const char* itemName, int kind) {
  const std::string library = m_szLibrary;
  std::string text = "si=" + library + ".findItemIndex(\"" + JsflLiteral(fileName ? fileName : "") + "\");\n";
  text += library + ".items[si].name=\"" + JsflLiteral(itemName ? itemName : "") + "\";\n";
  switch (kind & 0xFF) {
    // A morph is a graphic so that an instance can hold the frame of its ratio.
    case 2:
    case 3: text += library + ".items[si].symbolType=\"graphic\";\n"; break;
    case 7: text += library + ".items[si].symbolType=\"movie clip\";\n"; break;
    default: break;
  }
  Append(text);
  return 1;
}

// addItemToDocument puts the item's centre at the origin, so its registration point starts at
// minus the centre. Adding the centre to the element's translation gives the move that lands the
// registration point there. For example, a centre of (10,5) and a translation of (100,50) give a
// move of (110,55).
int CJsflScript::CalcPlacementOffset(const ItemBox& box, const MatrixRecord& matrix, double& x, double& y) {
  ElementTranslation(box, matrix, x, y);
  x += box.CentreX();
  y += box.CentreY();
  return 1;
}

int CJsflScript::SetFrameSound(const SoundInfo* info, int frame) {
  if (!info) return -1;
  const std::string target = std::string(m_szTimeline) + ".layers[0].frames[" + std::to_string(frame) + "].";
  std::string text = target + "soundSync=\"";
  // Stop takes precedence over no-multiple (start); any other sync is an event.
  text += info->m_bSyncStop ? "stop" : info->m_bSyncNoMultiple ? "start" : "event";
  text += "\";\n";
  if (info->m_bHasLoops) {
    text += target + "soundLoopMode=\"repeat\";\n";
    text += target + "soundLoop=" + std::to_string(info->m_nLoopCount) + ";\n";
  }
  const std::vector<SoundEnvelopePoint>& points = info->m_vecEnvelope;
  if (info->m_bHasEnvelope && !points.empty()) {
    const char* effect = "custom";
    if (points.size() == 1) {
      // A single point with the left channel full and the right silent is read as left channel,
      // and the mirror case as right channel. Any other single point stays custom.
      if (points[0].m_nRightLevel == 0 && points[0].m_nLeftLevel == kFullLevel) effect = "left channel";
      if (points[0].m_nLeftLevel == 0 && points[0].m_nRightLevel == kFullLevel) effect = "right channel";
    } else {
      // Only the first two points are compared. For example, both channels rising from 0 to 32768
      // gives fade in, and any other change, or a third point, is ignored or leaves the effect
      // custom.
      const int left = points[1].m_nLeftLevel - points[0].m_nLeftLevel;
      const int right = points[1].m_nRightLevel - points[0].m_nRightLevel;
      if (left == kFullLevel && right == kFullLevel) effect = "fade in";
      if (left == -kFullLevel && right == -kFullLevel) effect = "fade out";
      if (left == -kFullLevel && right == kFullLevel) effect = "fade left to right";
      if (left == kFullLevel && right == -kFullLevel) effect = "fade right to left";
    }
    text += target + "soundEffect=\"" + effect + "\";\n";
  }
  Append(text);
  // 0 means success here; only a null info returns -1.
  return 0;
}

int CJsflScript::AddFilters(const FilterList* filters, int count, int /*state*/) {
  if (!filters) return -1;
  // The count is clamped to the list's size. A count of zero or less still writes the
  // fs=getFilters() line, but removes nothing and never writes setFilters.
  const size_t n = count > 0 ? std::min(static_cast<size_t>(count), filters->size()) : 0;
  const std::string document = m_szDocument;
  std::string block;
  for (size_t i = 0; i < n; ++i) {
    // The old filters are cleared only when at least one filter follows, so an element with no
    // filters in the record keeps its own.
    if (i == 0) block += document + ".removeAllFilters();\n";
    if (const char* name = AddedFilterName((*filters)[i])) block += document + ".addFilter(\"" + name + "\");\n";
  }
  block += "fs=" + document + ".getFilters();\n";
  Append(block);
  // Each block is flushed to the file as soon as it is built, so the buffer never holds more than
  // one filter's lines.
  FlushToScriptFile();
  // Each filter's properties address it by its place among the filters that were added.
  int added = 0;
  for (size_t i = 0; i < n; ++i) {
    const FilterRecord& filter = (*filters)[i];
    block.clear();
    // added counts only the filters that were actually added. In [blur, convolution, glow], the
    // glow therefore addresses fs[1], because the convolution never entered fs.
    if (AddedFilterName(filter)) block = LibraryFilterLines(filter, added++);
    // setFilters comes after the last filter's lines, even when that filter adds none of its own.
    if (i + 1 == n) block += document + ".setFilters(fs);\n";
    Append(block);
    FlushToScriptFile();
  }
  return 1;
}

int CJsflScript::SetBlendMode(uint8_t mode) {
  const char* name = BlendModeName(mode);
  // An unknown mode writes nothing and returns 0.
  if (!name) return 0;
  Append(std::string(m_szDocument) + ".setBlendMode(\"" + name + "\");");
  return 1;
}

std::string CJsflScript::ButtonColorLines(const CxformRecord& cxform) {
  std::string text;
  if (cxform.m_bHasMult) {
    const std::pair<const char*, int32_t> terms[] = {{"Red", cxform.m_nRedMult},
                                                     {"Green", cxform.m_nGreenMult},
                                                     {"Blue", cxform.m_nBlueMult},
                                                     {"Alpha", cxform.m_nAlphaMult}};
    for (const auto& [channel, multiplier] : terms) {
      // The tool's percentages run from -100 to 100, in fractions too (151/256 is 58.98 %).
      const double percent = std::clamp(multiplier * 100.0 / 256, -100.0, 100.0);
      if (percent != 100) {
        text += std::string("newSel[0].color") + channel + "Percent=" + CTimeline::NumberToText(percent) + ";\n";
      }
    }
  }
  if (cxform.m_bHasAdd) {
    const std::pair<const char*, int32_t> terms[] = {{"Red", cxform.m_nRedAdd},
                                                     {"Green", cxform.m_nGreenAdd},
                                                     {"Blue", cxform.m_nBlueAdd},
                                                     {"Alpha", cxform.m_nAlphaAdd}};
    for (const auto& [channel, amount] : terms) {
      // Its amounts from -255 to 255.
      if (amount != 0) {
        // Only nonzero amounts are written, each clamped to the tool's range.
        text += std::string("newSel[0].color") + channel + "Amount=" + std::to_string(std::clamp(amount, -255, 255)) +
                ";\n";
      }
    }
  }
  return text;
}

int CJsflScript::AddEmptySymbol(const char* type, const char* name) {
  // A missing type or name writes nothing and returns 0.
  if (!type || !name) return 0;
  const std::string lib = m_szLibrary, symbol = JsflLiteral(name);
  std::string block = lib + ".addNewItem(\"" + JsflLiteral(type) + "\",\"" + symbol + "\");\n";
  if (std::string_view(type) == "button") {
    // Its four states, each empty.
    block += lib + ".editItem(\"" + symbol + "\");\n" + m_szTimeline + "=" + m_szDocument + ".getTimeline();\n";
    block += std::string(m_szTimeline) + ".convertToBlankKeyframes(3);\n" + m_szDocument + ".exitEditMode();\n";
  }
  Append(block);
  FlushToScriptFile();
  return 1;
}

int CJsflScript::AddButtonSymbol(std::vector<ButtonRecordCopy*> records, int count, const char* name) {
  // An empty record list, a non-positive count or a missing name writes nothing and returns 0.
  if (records.empty() || count <= 0 || !name) return 0;
  const size_t n = std::min(static_cast<size_t>(count), records.size());
  const std::string doc = m_szDocument, lib = m_szLibrary, tl = m_szTimeline;
  const std::string symbol = JsflLiteral(name);
  std::string block = lib + ".addNewItem(\"button\",\"" + symbol + "\");\n";
  block += lib + ".editItem(\"" + symbol + "\");\n";
  block += tl + "=" + doc + ".getTimeline();\n";
  // Each flush appends the pending block to the buffer, empties it and writes the buffer to the
  // file.
  const auto flush = [this, &block] {
    Append(block);
    block.clear();
    FlushToScriptFile();
  };

  // Layers are stacked as they are made, each above the last: the records go by depth, the sound entry last.
  int lastFrame = 0;  // the last frame a layer reaches
  std::vector<ButtonRecordCopy*> ordered(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n));
  std::stable_sort(ordered.begin(), ordered.end(), [](const ButtonRecordCopy* a, const ButtonRecordCopy* b) {
    // A depth fits in 16 bits, so the key 0x10000 puts a record with sounds after every depth, and
    // 0x20000 puts null records last. The stable sort keeps equal depths in the order they
    // arrived.
    const auto key = [](const ButtonRecordCopy* r) { return r ? (r->m_pButtonSounds ? 0x10000 : r->m_nDepth) : 0x20000; };
    return key(a) < key(b);
  });
  for (size_t i = 0; i < n; ++i) {
    const ButtonRecordCopy* record = ordered[i];
    if (!record) continue;
    // Every statement below addresses layers[0], which is taken to be the layer just added above
    // the earlier ones.
    if (i > 0) block += tl + ".addNewLayer();\n";
    // The four states are the button's frames 0 to 3: Up, Over, Down and Hit.
    const uint8_t states[] = {record->m_bUp, record->m_bOver, record->m_bDown, record->m_bHitTest};
    for (int f = 0; f < 4; ++f) {
      if (!states[f]) {
        // A state the record is not in shows nothing of it, though the state before did.
        if (f > 0 && states[f - 1]) {
          block += tl + ".convertToBlankKeyframes(" + std::to_string(f) + ");\n";
          lastFrame = std::max(lastFrame, f);
        }
        continue;
      }
      lastFrame = std::max(lastFrame, f);
      const std::string frame = std::to_string(f);
      block += tl + ".layers[0].name=\"L" + std::to_string(i + 1) + "\";\n";
      if (!record->m_strTextScript[f].empty()) {
        block += record->m_strTextScript[f];  // an edit text, made in the frame with its own blank keyframe
        flush();
        continue;
      }
      // Frame 0 already exists; each later state first gets its own blank keyframe so the
      // placement lands in that frame alone.
      if (f > 0) block += tl + ".convertToBlankKeyframes(" + frame + ");\n";
      // A record with no item name falls back to shape plus its character id.
      const std::string item = record->m_strItemName.empty() ? "shape" + std::to_string(record->m_nCharacterID)
                                                             : JsflLiteral(record->m_strItemName);
      block += lib + ".addItemToDocument({x:0, y:0},\"" + item + "\");\n";
      // The frame's first element is selected alone, so the move and transform that follow act
      // only on it.
      block += "newSel[0]=" + tl + ".layers[0].frames[" + frame + "].elements[0];\n";
      block += doc + ".selectNone();\n" + doc + ".selection=newSel;\n";
      // The item's centre is at the origin: the move puts its registration point where the record's is.
      double x = 0, y = 0;
      CalcPlacementOffset(MeasuredBox(record->m_Box, record->m_Bounds), record->m_Matrix, x, y);
      // A zero move is left out.
      if (x != 0 || y != 0) block += doc + ".moveSelectionBy({x:" + Decimals3(x) + ", y:" + Decimals3(y) + "});\n";
      const MatrixTerms terms = TermsOf(record->m_Matrix);
      // An identity matrix writes no transform. Otherwise the four terms are written with six
      // decimals, in the order a, b, c, d.
      if (terms.a != 1 || terms.b != 0 || terms.c != 0 || terms.d != 1) {
        block += doc + ".setTransformationPoint({x:0, y:0});\n";
        block += doc + ".transformSelection(" + Decimals6(terms.a) + "," + Decimals6(terms.b) + "," +
                 Decimals6(terms.c) + "," + Decimals6(terms.d) + ");\n";
      }
      // A button inside the button keeps its own handlers.
      if (!record->m_strActions.empty()) {
        // The handler text is processed by ProcessActionScriptCode before it is put inside a
        // double-quoted literal.
        block += "newSel[0].actionScript=\"" + CTimeline::ProcessActionScriptCode(record->m_strActions.c_str()) +
                 "\";\n";
      }
      flush();
      if (!record->m_bHasColorTransform) {
        block += doc + ".selectNone();\n";
        continue;
      }
      // Up and Over keep their colour lines behind the filters and the blend statement; Down and Hit write them
      // first.
      block += ButtonColorLines(record->m_ColorTransform);
      // AddFilters and SetBlendMode append directly to the buffer, while block reaches the buffer
      // only at the next flush. Leaving block unflushed for Up and Over is what places their
      // colour lines after those statements.
      if (f >= 2) flush();
      if (record->m_bHasFilterList) AddFilters(record->m_pFilters, record->m_nFilterCount, f);
      if (record->m_bHasBlendMode) SetBlendMode(record->m_nBlendMode);
      block += doc + ".selectNone();\n";
    }
    if (const DefineButtonSoundTag* sounds = record->m_pButtonSounds) {
      block += tl + ".layers[0].name=\"button sounds\";\n";
      for (int k = 0; k < 4; ++k) {
        const ButtonSound& sound = sounds->m_aSounds[k];
        // A sound id of 0 means that state has no sound.
        if (sound.m_nSoundID == 0) continue;
        const std::string frame = std::to_string(k);
        // Frame properties belong to keyframes: each sound's frame of the new layer becomes one.
        if (k > 0) block += tl + ".convertToBlankKeyframes(" + frame + ");\n";
        // This selects frames k up to k+1 of layer 0, the sound's single frame.
        block += tl + ".setSelectedFrames([0," + frame + "," + std::to_string(k + 1) + "],true);\n";
        block += tl + ".layers[0].frames[" + frame + "].soundName=\"sound" + std::to_string(sound.m_nSoundID) +
                 "\";\n";
        // The pending lines go into the buffer first, so the sound's name comes before the sync,
        // loop and effect lines that SetFrameSound appends directly.
        Append(block);
        block.clear();
        SetFrameSound(&sound.m_Info, k);
        Append(doc + ".selectNone();\n");
      }
      flush();
    }
  }
  // A button has its four states whatever its records show in.
  if (lastFrame < 3) block += tl + ".convertToBlankKeyframes(3);\n";
  block += doc + ".selectNone();\n" + doc + ".exitEditMode();\n";
  flush();
  return 1;
}
