// Shape tweens of morph shapes, cleared keyframes and colour transforms.
#include <string>

#include "engine/export/timeline_writer.h"

bool CTimeline::ClearKeyFrames(const std::string& strLayerName, int first, int end) {
  if (first < 0 || end < 1 || first >= end) {
    return Fail("frames " + std::to_string(first) + " to " + std::to_string(end) + " of layer " + strLayerName +
                " cannot be cleared");
  }
  Line("lyin = tl.findLayerIndex('" + strLayerName + "')[0];");
  Line("tl.setSelectedLayers(lyin);");
  Line("tl.clearKeyframes(" + NumberToText(first) + ", " + NumberToText(end) + ");");
  return true;
}

bool CTimeline::ProcessShape(const std::string& strLayerName, int endFrame, const std::vector<PlacementCopy*>& run) {
  if (run.empty()) return Fail("an empty shape run on layer " + strLayerName);
  const int start = endFrame - static_cast<int>(run.size()) + 1;
  if (!ClearKeyFrames(strLayerName, start + 1, endFrame + 1)) return false;
  if (!SetStageSymbol(strLayerName, endFrame, run.back(), true)) return false;
  m_mapShapeTween[strLayerName].insert(endFrame);
  Line("tl.createMotionTween(" + NumberToText(start) + "," + NumberToText(endFrame) + ");");
  Line("tl.layers[0].frames[" + NumberToText(start) + "].tweenType='shape';");
  for (int frame : {start, endFrame}) {
    Line("tl.setSelectedFrames(" + NumberToText(frame) + "," + NumberToText(frame + 1) + ");");
    Line("newSel[0]=tl.layers[0].frames[" + NumberToText(frame) + "].elements[0];");
    Line("doc.selectNone();doc.selection=newSel;");
    if (!IsAlreadyBreakApart(strLayerName, frame)) Line("doc.breakApart();doc.breakApart();");
    Line("doc.selectNone();");
  }
  // A morph that starts again inside the run (ratio 0 with its character) is placed and broken apart anew.
  for (size_t k = 1; k < run.size(); ++k) {
    PlacementCopy* placement = run[k - 1];
    if (!placement->m_bHasRatio || placement->m_nRatio != 0 || !placement->m_bHasCharacter ||
        placement->m_nCharacterID == 0) {
      continue;
    }
    const int frame = start + static_cast<int>(k);
    if (!SetStageSymbol(strLayerName, frame, placement, true)) return false;
    Line("tl.setSelectedFrames(" + NumberToText(frame) + ", " + NumberToText(frame + 1) + ");");
    if (!IsAlreadyBreakApart(strLayerName, frame)) Line("doc.breakApart();doc.breakApart();");
    Line("doc.selectNone();");
  }
  return true;
}

bool CTimeline::ProcessColorTransform(const PlacementCopy* placement) {
  if (!placement) return false;
  if (!placement->m_bHasColorTransform) return true;
  const CxformRecord& cx = placement->m_ColorTransform;
  if (cx.m_bHasMult) {
    const struct {
      const char* name;
      int32_t value;
    } multipliers[] = {{"Red", cx.m_nRedMult}, {"Green", cx.m_nGreenMult}, {"Blue", cx.m_nBlueMult},
                       {"Alpha", cx.m_nAlphaMult}};
    for (const auto& m : multipliers) {
      const double percent = m.value * 100.0 / 256;
      // The authoring tool's percentages end at 100.
      if (percent < 100) Line(std::string("newSel[0].color") + m.name + "Percent=" + NumberToText(percent) + ";");
    }
  }
  if (cx.m_bHasAdd) {
    const struct {
      const char* name;
      int32_t value;
    } additions[] = {{"Red", cx.m_nRedAdd}, {"Green", cx.m_nGreenAdd}, {"Blue", cx.m_nBlueAdd},
                     {"Alpha", cx.m_nAlphaAdd}};
    for (const auto& a : additions) {
      if (a.value != 0) Line(std::string("newSel[0].color") + a.name + "Amount=" + NumberToText(a.value) + ";");
    }
  }
  return true;
}
