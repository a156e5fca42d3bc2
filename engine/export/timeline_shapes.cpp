// Shape tweens of morph shapes, cleared keyframes and colour transforms.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/export/timeline_writer.h"

// Rejects a range whose first frame is negative, whose end is below 1 or whose first frame is not
// before its end, and records the reason through Fail. Otherwise it selects the named layer and
// clears the keyframes. ProcessShape passes start+1 and endFrame+1: a run in frames 3, 5 and 8
// clears 4 to 9, so frame 3 stays as the run's keyframe.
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

// Selects frame and frame+1 and puts the first element of that frame on layers[0] into the
// selection. IsAlreadyBreakApart records the layer and frame the first time, so a later call for
// the same frame only reselects and deselects.
void CTimeline::BreakApartFrame(const std::string& strLayerName, int frame) {
  Line("tl.setSelectedFrames(" + NumberToText(frame) + "," + NumberToText(frame + 1) + ");");
  Line("newSel[0]=tl.layers[0].frames[" + NumberToText(frame) + "].elements[0];");
  Line("doc.selectNone();doc.selection=newSel;");
  if (!IsAlreadyBreakApart(strLayerName, frame)) Line("doc.breakApart();doc.breakApart();");
  Line("doc.selectNone();");
}

// The steps go in this order: clear the frames after the first, place the end shape at the last
// frame, place the restarts, break apart both ends, then set the tween types. The end frame is
// recorded in m_mapShapeTween under the layer name.
bool CTimeline::ProcessShape(const std::string& strLayerName, const std::vector<int>& frames,
                             const std::vector<PlacementCopy*>& run) {
  if (run.empty() || frames.size() != run.size()) return Fail("an empty shape run on layer " + strLayerName);
  const int start = frames.front();
  const int endFrame = frames.back();
  if (!ClearKeyFrames(strLayerName, start + 1, endFrame + 1)) return false;
  if (!SetStageSymbol(strLayerName, endFrame, run.back(), true)) return false;
  m_mapShapeTween[strLayerName].insert(endFrame);
  // A morph that starts again inside the run (ratio 0 with its character) is placed anew in its own frame, and
  // tweens on from there.
  std::vector<int> restarts;
  // The loop stops short of the first and last entries, so a run of two placements never has
  // restarts.
  for (size_t k = 1; k + 1 < run.size(); ++k) {
    PlacementCopy* placement = run[k];
    if (!placement->m_bHasRatio || placement->m_nRatio != 0 || !placement->m_bHasCharacter ||
        placement->m_nCharacterID == 0) {
      continue;
    }
    if (!SetStageSymbol(strLayerName, frames[k], placement, true)) return false;
    BreakApartFrame(strLayerName, frames[k]);
    restarts.push_back(frames[k]);
  }
  // A shape tween runs between shapes: both ends are broken apart before the tween is set.
  BreakApartFrame(strLayerName, start);
  BreakApartFrame(strLayerName, endFrame);
  // The tween goes on the first frame and on each restart, so each part of the run tweens on to
  // the next keyframe.
  Line("tl.layers[0].frames[" + NumberToText(start) + "].tweenType='shape';");
  for (int frame : restarts) Line("tl.layers[0].frames[" + NumberToText(frame) + "].tweenType='shape';");
  return true;
}

// Returns false only for a null placement. A placement without a transform returns true and writes
// nothing.
bool CTimeline::ProcessColorTransform(const PlacementCopy* placement, bool everyChannel) {
  if (!placement) return false;
  if (!placement->m_bHasColorTransform) return true;
  const CxformRecord& cx = placement->m_ColorTransform;
  // A transform without multipliers multiplies by 1, one without additions adds 0.
  const struct {
    const char* name;
    int32_t multiplier, addition;
  } channels[] = {{"Red", cx.m_bHasMult ? cx.m_nRedMult : 256, cx.m_bHasAdd ? cx.m_nRedAdd : 0},
                  {"Green", cx.m_bHasMult ? cx.m_nGreenMult : 256, cx.m_bHasAdd ? cx.m_nGreenAdd : 0},
                  {"Blue", cx.m_bHasMult ? cx.m_nBlueMult : 256, cx.m_bHasAdd ? cx.m_nBlueAdd : 0},
                  {"Alpha", cx.m_bHasMult ? cx.m_nAlphaMult : 256, cx.m_bHasAdd ? cx.m_nAlphaAdd : 0}};
  if (cx.m_bHasMult || everyChannel) {
    for (const auto& c : channels) {
      // The authoring tool's percentages run from -100 to 100.
      const double percent = std::clamp(c.multiplier * 100.0 / 256, -100.0, 100.0);
      if (percent < 100 || everyChannel) {
        Line(std::string("newSel[0].color") + c.name + "Percent=" + NumberToText(percent) + ";");
      }
    }
  }
  if (cx.m_bHasAdd || everyChannel) {
    for (const auto& c : channels) {
      // Its amounts from -255 to 255.
      if (c.addition != 0 || everyChannel) {
        Line(std::string("newSel[0].color") + c.name + "Amount=" + NumberToText(std::clamp(c.addition, -255, 255)) +
             ";");
      }
    }
  }
  return true;
}
