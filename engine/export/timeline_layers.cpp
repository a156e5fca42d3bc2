// The content of one layer: new symbols, move keyframes and shape runs, frame by frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/document/document.h"
#include "engine/export/jsfl_literal.h"
#include "engine/export/swf_export.h"
#include "engine/export/timeline_writer.h"

namespace {

std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether a shape tween can run to or from what the placement puts: a shape, a morph or a static text, which
// break apart into shapes. A sprite, a button or an edit text would lose what they are.
bool TweensAsShape(const PlacementCopy& placement) {
  if (placement.m_bIsEditText) return false;
  const std::string item = Lowercase(placement.m_strCharacterName);
  return item.rfind("shape", 0) == 0 || item.rfind("morph", 0) == 0 || item.rfind("text", 0) == 0;
}

std::string Where(int depth, int frame) {
  return "at depth " + std::to_string(depth) + " in frame " + std::to_string(frame);
}

}  // namespace

bool CTimeline::SetLayerSymbol(const std::string& strLayerName, int depth, const std::vector<int>& frames,
                               bool depthLayer, const std::vector<bool>* shows) {
  m_nRatioRunDepth = -1;
  // Whether the depth is a mask as the frames so far left it: a placement of a character sets it anew, a move
  // makes it a mask with a clip depth and keeps it one without.
  bool maskNow = false;
  bool written = true;
  bool visible = false;  // whether the layer shows the depth, as the frames so far left it
  const auto layerShows = [shows](int frame) {
    return !shows || (frame >= 0 && static_cast<size_t>(frame) < shows->size() && (*shows)[frame]);
  };
  // The frames after `from` up to `to` where the depth has no placement: the layer starts or stops showing what
  // stands there as `shows` turns.
  const auto between = [&](int from, int to) {
    if (!shows || !depthLayer || maskNow) return;
    for (int frame = from + 1; frame < to; ++frame) {
      if (layerShows(frame) == visible) continue;
      if (visible) {
        Line("tl.convertToBlankKeyframes(" + NumberToText(frame) + ");");
        visible = false;
        continue;
      }
      PlacementCopy* state = StandingAt(depth, frame);
      if (!state) continue;
      const std::vector<int> at{frame};
      m_strFailure.clear();
      if (!WriteLayerFrame(strLayerName, at, 0, state, nullptr, state->m_Matrix)) {
        Note("left out what stands " + Where(depth, frame) + (m_strFailure.empty() ? "" : ": " + m_strFailure));
        m_strFailure.clear();
        written = false;
      }
      visible = true;
    }
  };
  MatrixRecord shown;  // the matrix of what stands at the depth, as the frames so far left it
  for (size_t i = 0; i < frames.size(); ++i) {
    const int frame = frames[i];
    if (i > 0) between(frames[i - 1], frame);
    PlacementCopy* placement = SinglePlacement(depth, frame);
    if (!placement) return false;
    PlacementCopy* next = nullptr;
    if (i + 1 < frames.size() && !(next = SinglePlacement(depth, frames[i + 1]))) return false;
    const MatrixRecord before = shown;
    if (placement->m_bHasMatrix) {
      shown = placement->m_Matrix;
    } else if (placement->m_bHasCharacter && !placement->m_bMove) {
      shown = MatrixRecord{};
    }
    const bool wasMask = maskNow;
    if (placement->m_bHasCharacter && !placement->m_bMove) {
      maskNow = placement->m_bHasClipDepth;
    } else if (placement->m_bHasClipDepth) {
      maskNow = true;
    }

    if (depthLayer) {
      const bool wasVisible = visible;
      visible = !maskNow && layerShows(frame);
      if (!visible) {
        // The depth turns into a mask (its mask layer shows it), or what stands there goes on another layer:
        // what this layer showed ends here.
        if (wasVisible) Line("tl.convertToBlankKeyframes(" + NumberToText(frame) + ");");
        continue;
      }
      if (!wasVisible && !placement->m_bHasCharacter) {
        // A move where the layer starts showing the depth again: it begins with what stands there.
        placement = StateAt(depth, frame);
        if (!placement) continue;
      }
    } else if (!maskNow) {
      // The depth is a mask no more: the mask's keyframe ends, and its layer shows what stands there.
      if (wasMask) Line("tl.convertToBlankKeyframes(" + NumberToText(frame) + ");");
      continue;
    } else if (!wasMask && !placement->m_bHasCharacter) {
      // A move that makes the depth a mask: the mask layer begins with what stands at the depth.
      placement = StateAt(depth, frame);
      if (!placement) continue;
    }
    m_strFailure.clear();
    if (!WriteLayerFrame(strLayerName, frames, i, placement, next, before)) {
      Note("left out the placement at depth " + std::to_string(depth) + " in frame " + std::to_string(frame) +
           (m_strFailure.empty() ? std::string() : ": " + m_strFailure));
      m_strFailure.clear();
      written = false;
    }
  }
  if (!frames.empty()) between(frames.back(), static_cast<int>(m_vecFrames.size()));
  return written;
}

PlacementCopy* CTimeline::StandingAt(int depth, int frame) {
  const auto atDepth = m_mapDepthFrames.find(depth);
  if (atDepth == m_mapDepthFrames.end()) return nullptr;
  int placed = -1;  // the frame the character standing there was placed in
  for (const auto& [at, placements] : atDepth->second) {
    if (at > frame) break;
    const PlacementCopy* placement = placements.front();
    if (placement->m_bHasCharacter && (!placement->m_bMove || placed < 0)) placed = at;
  }
  if (placed < 0) return nullptr;
  for (const RemovalCopy* removal : m_vecRemoveObject) {
    const int at = static_cast<int>(removal->m_nFrame);
    if (removal->m_nDepth == depth && at > placed && at <= frame) return nullptr;
  }
  return StateAt(depth, frame);
}

PlacementCopy* CTimeline::StateAt(int depth, int frame) {
  const auto atDepth = m_mapDepthFrames.find(depth);
  if (atDepth == m_mapDepthFrames.end()) return nullptr;
  const DepthFrames& list = atDepth->second;
  size_t from = list.size();
  for (size_t i = 0; i < list.size() && list[i].first <= frame; ++i) {
    const PlacementCopy* placement = list[i].second.front();
    if (placement->m_bHasCharacter && (!placement->m_bMove || from == list.size())) from = i;
  }
  if (from == list.size()) return nullptr;
  PlacementCopy* state = OwnedCopy(*list[from].second.front());
  for (size_t i = from + 1; i < list.size() && list[i].first <= frame; ++i) {
    ApplyPlacement(*state, *list[i].second.front(), false);
  }
  state->m_bMove = 0;
  return state;
}

bool CTimeline::WriteLayerFrame(const std::string& strLayerName, const std::vector<int>& frames, size_t index,
                                PlacementCopy* placement, PlacementCopy* next, const MatrixRecord& before) {
  const int frame = frames[index];
  const int depth = placement->m_nDepth;
  const auto tween = m_mapShapeTween.find(strLayerName);
  const bool shaped = tween != m_mapShapeTween.end() && tween->second.count(frame) != 0;

  if (placement->m_bHasCharacter && !shaped) {  // a new symbol
    m_pCurSymbol = placement;
    if (placement->m_strCharacterName.empty()) {
      return Fail("character " + std::to_string(placement->m_nCharacterID) + " placed " + Where(depth, frame) +
                  " has no library item");
    }
    const std::string item = Lowercase(placement->m_strCharacterName);
    if (item.find("text") != std::string::npos) {
      return placement->m_bIsEditText ? CreateText(strLayerName, frame, placement) != 0
                                      : SetStageSymbol(strLayerName, frame, placement, true);
    }
    if (item.find("button") != std::string::npos) return CreateButton(strLayerName, frame, placement) != 0;
    return SetStageSymbol(strLayerName, frame, placement, true);
  }
  if (!placement->m_bMove) return true;

  // From a matrix scaled to nothing no transformation leads anywhere: the element is placed anew as it stands.
  if (placement->m_bHasMatrix && !placement->m_bHasRatio) {
    const MatrixTerms held = TermsOf(before);
    if (std::fabs(held.a * held.d - held.b * held.c) < 1e-9) {
      PlacementCopy* state = StateAt(depth, frame);
      if (state && state->m_bHasCharacter) return WriteLayerFrame(strLayerName, frames, index, state, next, before);
    }
  }

  // A ratio changes the shape of a morph only: a sprite's is no more than a record of the placement.
  const bool morphStands = m_pCurSymbol && m_pCurSymbol->m_nDepth == depth &&
                           Lowercase(m_pCurSymbol->m_strCharacterName).rfind("morph", 0) == 0;
  if (placement->m_bHasRatio && morphStands) {  // a morph changing shape
    // The run of ratio moves this one belongs to ends on a shape to tween to, or on nothing.
    if (m_nRatioRunDepth != depth || index > m_nRatioRunLast || index < m_nRatioRunFirst) {
      size_t last = index;
      while (last + 1 < frames.size()) {
        const std::vector<PlacementCopy*>* following = PlacementsAt(depth, frames[last + 1]);
        if (!following || following->size() != 1 || !following->front()->m_bMove ||
            following->front()->m_bHasCharacter) {
          break;
        }
        ++last;
      }
      m_nRatioRunDepth = depth;
      m_nRatioRunFirst = index;
      m_nRatioRunLast = last;
      m_pRatioRunEnd = RatioRunEnd(depth, frames, last);
    }
    if (!m_pRatioRunEnd) {
      // Nothing to tween to: each move is a keyframe that shows the morph at its ratio.
      return WriteMoveKeyframe(frame, depth, placement, before);
    }
    if (next && next->m_bMove) return true;  // only the last move of a run writes it
    PlacementCopy* end = m_pRatioRunEnd;
    std::vector<PlacementCopy*> run;
    std::vector<int> runFrames;
    for (size_t j = index; j-- > 0;) {
      PlacementCopy* earlier = SinglePlacement(depth, frames[j]);
      if (!earlier) return false;
      run.push_back(earlier);
      runFrames.push_back(frames[j]);
      if (!earlier->m_bMove) break;
    }
    std::reverse(run.begin(), run.end());
    std::reverse(runFrames.begin(), runFrames.end());
    run.push_back(placement);
    runFrames.push_back(frame);
    run.push_back(end);
    runFrames.push_back(end == next ? frames[index + 1] : frame + 1);
    return run.size() <= 2 || ProcessShape(strLayerName, runFrames, run);
  }

  return WriteMoveKeyframe(frame, depth, placement, before);
}

PlacementCopy* CTimeline::RatioRunEnd(int depth, const std::vector<int>& frames, size_t last) {
  const int frame = frames[last];
  if (last + 1 < frames.size()) {
    PlacementCopy* next = SinglePlacement(depth, frames[last + 1]);
    if (next && next->m_bHasCharacter) return TweensAsShape(*next) ? next : nullptr;
  }
  // The end shape at the same depth in the following frame, never a character of another depth.
  if (frame + 1 <= static_cast<int>(m_vecFrames.size()) - 1) {
    if (const std::vector<PlacementCopy*>* following = PlacementsAt(depth, frame + 1)) {
      for (PlacementCopy* candidate : *following) {
        if (candidate->m_bHasCharacter) return TweensAsShape(*candidate) ? candidate : nullptr;
      }
    }
  }
  return nullptr;
}

bool CTimeline::WriteMoveKeyframe(int frame, int depth, PlacementCopy* placement, const MatrixRecord& before) {
  // A keyframe of its own, moved and transformed from what stood there before.
  Line("tl.convertToKeyframes(" + NumberToText(frame) + ");");
  Line("newSel[0]=tl.layers[0].frames[" + NumberToText(frame) + "].elements[0];");
  Line("doc.selectNone();\r\ndoc.selection=newSel;");
  if (placement->m_bHasMatrix) {
    // A move carries no character: the item it moves is the symbol last placed at the depth.
    const ItemBox box =
        m_pCurSymbol && m_pCurSymbol->m_nDepth == depth ? BoxOf(*m_pCurSymbol) : BoxOf(*placement);
    double x = 0, y = 0, earlierX = 0, earlierY = 0;
    ElementTranslation(box, placement->m_Matrix, x, y);
    ElementTranslation(box, before, earlierX, earlierY);
    Line("doc.moveSelectionBy({x:" + PreciseText(x - earlierX) + ",y:" + PreciseText(y - earlierY) + "});");
    const MatrixPart relative = RelativeMatrix(placement->m_Matrix, before);
    std::string a = ScaleText(relative.m_f00), d = ScaleText(relative.m_f11);
    std::string b = PreciseText(relative.m_f10), c = PreciseText(relative.m_f01);
    NormalizeTsfmSelArgs(a, b, c, d);
    // A text field's transformation point is measured from its top left corner as it stands: its origin lies
    // minus that corner through the matrix it has.
    const bool text = m_pCurSymbol && m_pCurSymbol->m_nDepth == depth && m_pCurSymbol->m_bIsEditText;
    const ItemBox field = text ? BoxOf(*m_pCurSymbol) : ItemBox{};
    const MatrixTerms held = TermsOf(before);
    const double pointX = -(held.a * field.m_fXMin + held.c * field.m_fYMin);
    const double pointY = -(held.b * field.m_fXMin + held.d * field.m_fYMin);
    Line("doc.setTransformationPoint({x:" + PreciseText(pointX) + ",y:" + PreciseText(pointY) + "});");
    Line("doc.transformSelection(" + a + "," + b + "," + c + "," + d + "); ");
  }
  if (placement->m_bHasBlendMode) BlendMode(placement->m_nBlendMode);
  if (placement->m_bHasRatio && m_pCurSymbol && m_pCurSymbol->m_nDepth == depth) MorphFrame(*m_pCurSymbol, *placement);
  ProcessColorTransform(placement, true);  // the keyframe holds the colour of the one it copied
  if (placement->m_bHasFilterList && !CreateSymbolFilter(frame, placement)) return false;
  Line("doc.selectNone();");
  return true;
}

bool CTimeline::SetStageSymbol(const std::string&, int frame, PlacementCopy* placement, bool deselect) {
  if (!placement || placement->m_strCharacterName.empty()) {
    return Fail(placement ? "character " + std::to_string(placement->m_nCharacterID) + " placed " +
                                Where(placement->m_nDepth, frame) + " has no library item"
                          : "no placement in frame " + std::to_string(frame));
  }
  if (frame != 0) Line("tl.convertToBlankKeyframes(" + NumberToText(frame) + ");");
  Line("lib.addItemToDocument({x:0,y:0}, '" + JsflLiteral(placement->m_strCharacterName) + "');");
  Line("newSel[0]=tl.layers[0].frames[" + NumberToText(frame) + "].elements[0];");
  Line("doc.selectNone();doc.selection=newSel;");

  // A new character put in place of the old one keeps the old one's matrix, colour and name where it names
  // none.
  const PlacementCopy* matrixSource = nullptr;
  const PlacementCopy* colorSource = nullptr;
  const PlacementCopy* nameSource = nullptr;
  const bool needMatrix = !placement->m_bHasMatrix, needColor = !placement->m_bHasColorTransform,
             needName = !placement->m_bHasName;
  if (placement->m_bHasCharacter && placement->m_bMove && (needMatrix || needColor || needName)) {
    const int depth = placement->m_nDepth;
    bool done = false;
    for (int earlier = PreviousFrameAt(depth, frame); earlier >= 0 && !done; earlier = PreviousFrameAt(depth, earlier)) {
      for (const PlacementCopy* candidate : *PlacementsAt(depth, earlier)) {
        if (needMatrix && !matrixSource && candidate->m_bHasMatrix) matrixSource = candidate;
        if (needColor && !colorSource && candidate->m_bHasColorTransform) colorSource = candidate;
        if (needName && !nameSource && candidate->m_bHasName) nameSource = candidate;
        done = (!needMatrix || matrixSource) && (!needColor || colorSource) && (!needName || nameSource);
        if (done || !candidate->m_bMove) {
          done = true;  // the placement that put the character at this depth ends the search
          break;
        }
      }
    }
    if (matrixSource) placement->m_Matrix = matrixSource->m_Matrix;
  }

  // The item's centre is at the origin: the move puts its registration point where the element's is.
  std::string x, y;
  CalcXYByOffset(placement, x, y);
  if (x != "0" || y != "0" || placement->m_bHasMatrix || matrixSource) {
    Line("doc.moveSelectionBy({x:" + x + ",y:" + y + "});");
  }
  if (placement->m_bHasMatrix || matrixSource) Transformation(placement->m_Matrix);
  ProcessColorTransform(colorSource ? colorSource : placement);
  if (placement->m_bHasFilterList && !CreateSymbolFilter(frame, placement)) return false;
  if (placement->m_bHasBlendMode) BlendMode(placement->m_nBlendMode);
  MorphFrame(*placement, *placement);
  // Only a movie clip or a button instance takes a script; a graphic has none.
  const std::string item = Lowercase(placement->m_strCharacterName);
  const bool scripted = item.rfind("sprite", 0) == 0 || item.rfind("button", 0) == 0;
  if (scripted && placement->m_bHasClipActions && !placement->m_strClipActions.empty()) {
    Line("newSel[0].actionScript=\"" + ProcessActionScriptCode(placement->m_strClipActions.c_str()) + "\";");
  }
  const PlacementCopy* named = placement->m_bHasName ? placement : nameSource;
  if (named) Line("newSel[0].name='" + JsflLiteral(named->m_strName) + "';");
  if (deselect) Line("doc.selectNone();");
  return true;
}

void CTimeline::MorphFrame(const PlacementCopy& symbol, const PlacementCopy& placement) {
  // The morph's asset steps through its ratios evenly; a graphic of it holds the frame of the ratio.
  if (Lowercase(symbol.m_strCharacterName).rfind("morph", 0) != 0) return;
  const int ratio = placement.m_bHasRatio ? placement.m_nRatio : 0;
  const int assetFrame = static_cast<int>(std::lround(ratio * (kLibraryMorphFrames - 1) / 65535.0));
  if (placement.m_bHasCharacter) Line("newSel[0].loop='single frame';");
  Line("newSel[0].firstFrame=" + NumberToText(assetFrame) + ";");
}

void CTimeline::Transformation(const MatrixRecord& matrix, double pointX, double pointY) {
  const MatrixTerms terms = TermsOf(matrix);
  std::string a = ScaleText(terms.a), d = ScaleText(terms.d), b = PreciseText(terms.b), c = PreciseText(terms.c);
  NormalizeTsfmSelArgs(a, b, c, d);
  Line("doc.setTransformationPoint({x:" + PreciseText(pointX) + ",y:" + PreciseText(pointY) + "});");
  Line("doc.transformSelection(" + a + "," + b + "," + c + "," + d + ");");
}

MatrixPart CTimeline::RelativeMatrix(const MatrixRecord& a, const MatrixRecord& b) {
  struct Part {
    double sx, sy, r0, r1;
  };
  const auto part = [](const MatrixRecord& m) {
    return Part{m.m_bHasScale ? FixedToFloat(m.m_nScaleX) : 1.0, m.m_bHasScale ? FixedToFloat(m.m_nScaleY) : 1.0,
                m.m_bHasRotate ? FixedToFloat(m.m_nRotateSkew0) : 0.0,
                m.m_bHasRotate ? FixedToFloat(m.m_nRotateSkew1) : 0.0};
  };
  const Part pa = part(a), pb = part(b);
  const double det = pb.sx * pb.sy - pb.r0 * pb.r1;
  MatrixPart out;
  if (std::fabs(det) < 1e-9) {
    // B was scaled to nothing (a hidden instance): no transform leads from it, so A's own is written.
    out.m_f00 = pa.sx;
    out.m_f11 = pa.sy;
    out.m_f10 = pa.r0;
    out.m_f01 = pa.r1;
    return out;
  }
  out.m_f00 = (pa.sx * pb.sy - pa.r1 * pb.r0) / det;
  out.m_f01 = (pa.r1 * pb.sx - pa.sx * pb.r1) / det;
  out.m_f10 = (pa.r0 * pb.sy - pa.sy * pb.r0) / det;
  out.m_f11 = (pa.sy * pb.sx - pa.r0 * pb.r1) / det;
  return out;
}
