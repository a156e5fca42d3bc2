// The frame analysis: the run that turns a timeline's frames into its whole script, and the small analyses the
// layer writers lean on.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/export/timeline_writer.h"

namespace {

std::string DepthLayerName(int depth) { return "d" + std::to_string(depth); }

}  // namespace

int CTimeline::PerformFrames() {
  m_strFailure.clear();
  m_vecNotes.clear();
  if (m_vecFrames.empty()) {
    Fail("the timeline has no frames");
    return kTimelineNoFrames;
  }
  InitLine();
  BuildPlaceObjectsTable();
  if (m_nType != 0) {
    Line("lib.addNewItem('movie clip','sprite" + NumberToText(m_nType) + "');");
    Line("lib.editItem('sprite" + NumberToText(m_nType) + "');");
  }
  Line("tl = doc.getTimeline();");
  Line("tl.insertFrames(" + std::to_string(m_vecFrames.size() - 1) + ");");

  // The masks open at the depth reached, innermost last. The tool masks a layer by one mask layer, directly
  // above the layers it masks, and masks no mask layer: each depth layer is masked by the innermost mask whose
  // clip depth reaches it, and a mask's layer is written over the run of layers it masks. A mask nested in
  // another ends the outer one's run; the outer mask takes a layer of its own again for the depths past the
  // nested one's.
  struct OpenMask {
    int depth = 0, clip = 0;
    std::vector<int> frames;
    std::vector<int> members;  // the depth layers of the run its next mask layer masks
    bool written = false;      // a layer of it was written
  };
  std::vector<OpenMask> open;
  const auto writeMask = [this](OpenMask& mask) {
    Line("tl.setSelectedLayers(0);");
    Line("tl.addNewLayer();");
    ++m_nExtraLayer;
    const std::string maskName = DepthLayerName(mask.depth) + "$" + std::to_string(m_nExtraLayer);
    m_vecExtraLayer.push_back(maskName);
    Line("tl.layers[0].name='" + maskName + "';");
    SetLayerSymbol(maskName, mask.depth, mask.frames, false);
    Line("plyin=tl.findLayerIndex('" + maskName + "')[0];");
    Line("tl.layers[plyin].layerType='mask';");
    for (int member : mask.members) {
      Line("lb=tl.findLayerIndex('" + DepthLayerName(member) + "');");
      Line("if(lb!=undefined)");
      Line("{");
      Line("tl.layers[lb[0]].parentLayer=tl.layers[plyin];");
      Line("tl.layers[lb[0]].layerType='masked';");
      Line("}");
    }
    mask.members.clear();
    mask.written = true;
  };
  // The mask closes: its last run gets its layer, or the mask one where it masked nothing yet.
  const auto closeMask = [&] {
    if (!open.back().members.empty() || !open.back().written) writeMask(open.back());
    open.pop_back();
  };
  const size_t depthCount = m_mapTlContainer.size();
  size_t done = 0;
  for (auto entry = m_mapTlContainer.begin(); entry != m_mapTlContainer.end(); ++entry) {
    const int depth = entry->first;
    const std::vector<int>& frames = entry->second;
    // Only depths that have a layer can be masked; a clip depth of 65535 names no more than those.
    while (!open.empty() && open.back().clip < depth) closeMask();
    bool isMask = false;
    int clipDepth = 0;
    ScanForMask(frames, depth, isMask, clipDepth);

    const std::string name = DepthLayerName(depth);
    Line("tl.setSelectedLayers(0);");
    // The first depth layer takes over the timeline's own layer: depth 0's (the bottom one), else depth 1's.
    const bool ownLayer = depth == 0 || (depth == 1 && m_mapTlContainer.count(0) == 0);
    if (!ownLayer) Line("tl.addNewLayer();");
    Line("tl.layers[0].name='" + name + "';");
    // The tool masks a layer for its whole length, the movie a depth only in the frames its mask stands in:
    // the frames of the depth under no mask go on a normal layer of their own, above its masked one.
    std::vector<bool> masked, unmasked;
    bool member = !open.empty(), split = false;
    if (member) {
      masked = MaskFrames(open.back().depth, depth);
      const auto from = masked.begin() + std::min<size_t>(frames.front(), masked.size());
      member = std::find(from, masked.end(), true) != masked.end();
      split = member && std::find(from, masked.end(), false) != masked.end();
    }
    SetLayerSymbol(name, depth, frames, true, split ? &masked : nullptr);
    if (split) {
      unmasked.assign(masked.size(), false);
      std::transform(masked.begin(), masked.end(), unmasked.begin(), [](bool under) { return !under; });
      Line("tl.setSelectedLayers(0);");
      Line("tl.addNewLayer();");
      ++m_nExtraLayer;
      const std::string unmaskedName = name + "$" + std::to_string(m_nExtraLayer);
      m_vecExtraLayer.push_back(unmaskedName);
      Line("tl.layers[0].name='" + unmaskedName + "';");
      SetLayerSymbol(unmaskedName, depth, frames, true, &unmasked);
    }
    if (member) open.back().members.push_back(depth);  // what stands there when it is no mask
    if (isMask && clipDepth > depth) {
      if (!open.empty() && !open.back().members.empty()) writeMask(open.back());
      open.push_back(OpenMask{depth, clipDepth, frames, {}, false});
    } else if (isMask) {
      // A mask that clips no depth above it still masks nothing in its own layer.
      open.push_back(OpenMask{depth, clipDepth, frames, {}, false});
      closeMask();
    }
    ++done;
    if (m_nType == 0) Progress(static_cast<uint32_t>(std::min<size_t>(98, 100 * done / depthCount)));
  }
  while (!open.empty()) closeMask();

  ProcessFrameLabel();
  ProcessFrameAction();
  ProcessSound();
  ProcessRemoveObject();
  if (m_nType != 0) {
    Line("doc.exitEditMode();");
  } else {
    Progress(99);
  }
  return kTimelineDone;
}

bool CTimeline::Holds(const PlacementCopy& placement) const {
  if (placement.m_bIsEditText) return true;
  const std::string& item = placement.m_strCharacterName;
  return !item.empty() && (!m_HeldItems || m_HeldItems(item));
}

PlacementCopy* CTimeline::OwnedCopy(const PlacementCopy& placement) {
  auto copy = std::make_unique<PlacementCopy>();
  ApplyPlacement(*copy, placement, true);
  m_vecOwned.push_back(std::move(copy));
  return m_vecOwned.back().get();
}

bool CTimeline::BuildPlaceObjectsTable() {
  m_mapTlContainer.clear();
  m_mapDepthFrames.clear();
  m_vecOwned.clear();
  std::map<uint32_t, std::vector<int>> removals;  // frame -> the depths emptied in it
  for (const RemovalCopy* removal : m_vecRemoveObject) removals[removal->m_nFrame].push_back(removal->m_nDepth);
  enum Standing { kNothing, kPlaced, kLeftOut };
  std::map<int, Standing> standing;  // depth -> what stands there: nothing, a character placed, one left out
  std::map<std::pair<int, int>, int> merged;  // (depth, frame) -> the placements written as one
  const std::string self = m_nType != 0 ? "sprite" + std::to_string(m_nType) : std::string();  // never placed
  for (size_t index = 0; index < m_vecFrames.size(); ++index) {
    const int frame = static_cast<int>(index);
    // The frame's removals come first: what a frame shows is what stands at its end.
    if (auto removed = removals.find(static_cast<uint32_t>(index)); removed != removals.end()) {
      for (int depth : removed->second) standing[depth] = kNothing;
    }
    for (const auto& owned : m_vecFrames[index]->m_vecPlacements) {
      PlacementCopy* placement = owned.get();
      const int depth = placement->m_nDepth;
      const auto where = [depth, frame] {
        return " at depth " + std::to_string(depth) + " in frame " + std::to_string(frame);
      };
      if (placement->m_bHasCharacter) {
        const bool inside = !self.empty() && placement->m_strCharacterName == self;
        standing[depth] = !inside && Holds(*placement) ? kPlaced : kLeftOut;
        if (standing[depth] == kLeftOut) {
          if (inside) {
            Note("left out " + self + " placed inside itself" + where());
          } else if (placement->m_strCharacterName.empty()) {
            Note("left out character " + std::to_string(placement->m_nCharacterID) + " placed" + where() +
                 ": it has no library item");
          }
          continue;  // any other item the library does not hold: the caller logs it
        }
      } else if (standing[depth] != kPlaced) {
        // The moves of a character left out go with it.
        if (standing[depth] == kNothing) Note("left out the move" + where() + ": no character stands there");
        continue;
      }
      DepthFrames& atDepth = m_mapDepthFrames[depth];
      if (atDepth.empty() || atDepth.back().first != frame) {  // frames come in order: the list stays sorted
        atDepth.emplace_back(frame, std::vector<PlacementCopy*>{placement});
        m_mapTlContainer[depth].push_back(frame);
        continue;
      }
      // A second placement at the depth in this frame: applied to the first, as the player applies it.
      PlacementCopy*& first = atDepth.back().second.front();
      int& count = merged[{depth, frame}];
      if (count == 0) {
        first = OwnedCopy(*first);
        count = 1;
      }
      ++count;
      ApplyPlacement(*first, *placement, placement->m_bHasCharacter && !placement->m_bMove);
    }
  }
  for (const auto& [at, count] : merged) {
    Note(std::to_string(count) + " placements at depth " + std::to_string(at.first) + " in frame " +
         std::to_string(at.second) + " written as one");
  }
  return true;
}

bool CTimeline::ScanForMask(std::vector<int> frames, int depth, bool& found, int& clipDepth) const {
  found = false;
  if (frames.empty() || depth < 0) return false;
  for (int frame : frames) {
    const std::vector<PlacementCopy*>* placements = PlacementsAt(depth, frame);
    if (!placements) continue;
    for (const PlacementCopy* placement : *placements) {
      if (!placement->m_bHasClipDepth) continue;
      found = true;
      clipDepth = placement->m_nClipDepth;
      return true;
    }
  }
  return true;
}

std::vector<bool> CTimeline::MaskFrames(int depth, int reached) const {
  std::vector<bool> frames(m_vecFrames.size(), false);
  const auto atDepth = m_mapDepthFrames.find(depth);
  if (atDepth == m_mapDepthFrames.end()) return frames;
  std::vector<bool> removed(m_vecFrames.size(), false);
  for (const RemovalCopy* removal : m_vecRemoveObject) {
    if (removal->m_nDepth == depth && removal->m_nFrame < removed.size()) removed[removal->m_nFrame] = true;
  }
  // As the player has it: a removal empties the depth, then a placement of a character makes it a mask or none
  // anew, and a move keeps it a mask, with the clip depth it gives or the one it had.
  bool mask = false;
  int clip = 0;
  auto next = atDepth->second.begin();
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    if (removed[frame]) mask = false;
    if (next != atDepth->second.end() && next->first == static_cast<int>(frame)) {
      const PlacementCopy* placement = next->second.front();
      if (placement->m_bHasCharacter && !placement->m_bMove) {
        mask = placement->m_bHasClipDepth;
      } else if (placement->m_bHasClipDepth) {
        mask = true;
      }
      if (placement->m_bHasClipDepth) clip = placement->m_nClipDepth;
      ++next;
    }
    frames[frame] = mask && clip >= reached;
  }
  return frames;
}

bool CTimeline::TrimPlaceObjects(std::vector<PlacementCopy*>& placements, int depth) {
  if (placements.empty() || depth < 0) return false;
  std::erase_if(placements, [depth](const PlacementCopy* p) { return p->m_nDepth != depth; });
  return placements.size() == 1;
}

bool CTimeline::IsAlreadyBreakApart(const std::string& strLayerName, int frame) {
  if (strLayerName.empty()) return true;
  return !m_mapBreakApart[strLayerName].insert(frame).second;
}

bool CTimeline::ProcessRemoveObject() {
  // depth -> the extra mask layers made for it ("d3$1", "d3$4")
  std::map<int, std::vector<std::string>> extraLayers;
  for (const std::string& name : m_vecExtraLayer) {
    extraLayers[std::stoi(name.substr(1, name.find('$') - 1))].push_back(name);
  }
  if (m_vecFrames.empty()) return true;
  for (const RemovalCopy* removal : m_vecRemoveObject) {
    if (removal->m_nFrame >= m_vecFrames.size()) continue;  // after the last ShowFrame
    const int frame = static_cast<int>(removal->m_nFrame);
    bool filledAgain = false;
    if (const std::vector<PlacementCopy*>* placements = PlacementsAt(removal->m_nDepth, frame)) {
      for (const PlacementCopy* placement : *placements) filledAgain = filledAgain || placement->m_nCharacterID != 0;
    }
    // A removal in the last frame empties that frame too.
    if (filledAgain) continue;
    std::vector<std::string> names{DepthLayerName(removal->m_nDepth)};
    if (auto extra = extraLayers.find(removal->m_nDepth); extra != extraLayers.end()) {
      names.insert(names.end(), extra->second.begin(), extra->second.end());
    }
    for (const std::string& name : names) {
      Line("lb=tl.findLayerIndex('" + name + "');");
      Line("if(lb!=undefined)");
      Line("{tl.setSelectedLayers(lb[0]);");
      Line("tl.convertToBlankKeyframes(" + std::to_string(frame) + ");");
      Line("}");
    }
  }
  return true;
}

namespace {

// The first entry of a depth's frame list at or after `frame`.
auto FirstFrameFrom(const std::vector<std::pair<int, std::vector<PlacementCopy*>>>& frames, int frame) {
  return std::lower_bound(frames.begin(), frames.end(), frame,
                          [](const auto& entry, int value) { return entry.first < value; });
}

}  // namespace

const std::vector<PlacementCopy*>* CTimeline::PlacementsAt(int depth, int frame) const {
  const auto atDepth = m_mapDepthFrames.find(depth);
  if (atDepth == m_mapDepthFrames.end()) return nullptr;
  const auto atFrame = FirstFrameFrom(atDepth->second, frame);
  return atFrame == atDepth->second.end() || atFrame->first != frame ? nullptr : &atFrame->second;
}

PlacementCopy* CTimeline::SinglePlacement(int depth, int frame) {
  const std::vector<PlacementCopy*>* found = PlacementsAt(depth, frame);
  if (found && found->size() == 1 && found->front()->m_nDepth == depth) return found->front();
  std::vector<PlacementCopy*> placements = found ? *found : std::vector<PlacementCopy*>{};
  const size_t count = placements.size();
  if (!TrimPlaceObjects(placements, depth)) {
    Fail(std::to_string(count) + " placements at depth " + std::to_string(depth) + " in frame " +
         std::to_string(frame));
    return nullptr;
  }
  return placements.front();
}

int CTimeline::PreviousFrameAt(int depth, int frame) const {
  const auto atDepth = m_mapDepthFrames.find(depth);
  if (atDepth == m_mapDepthFrames.end()) return -1;
  const auto before = FirstFrameFrom(atDepth->second, frame);
  if (before == atDepth->second.begin()) return -1;
  return std::prev(before)->first;
}
