// The display list of an SVG frame: what the placements and removals up to the frame leave standing, one object a
// depth, in ascending depth.
#pragma once

#include <cstdint>
#include <map>

#include "engine/document/catalogue_facts.h"

namespace svg {

class DisplayList {
 public:
  // PlaceObject and PlaceObject2; any other tag (PlaceObject3 included) is ignored. At a depth that holds an
  // object, a move changes the parts it carries (and adds their flags), a placement without Move replaces the
  // object whole.
  void Place(const PlacementFacts& place);
  // RemoveObject and RemoveObject2: the object at the depth goes, whatever character it shows.
  void Remove(const PlacementFacts& remove);
  // Copies the next object in depth order (the first after Clear or a change); false at the end.
  bool Next(PlacementFacts& node);
  void Clear();
  size_t Size() const { return m_mapNodes.size(); }

 private:
  std::map<uint16_t, PlacementFacts> m_mapNodes;
  std::map<uint16_t, PlacementFacts>::const_iterator m_Cursor = m_mapNodes.end();
  bool m_bCursorStarted = false;
};

}  // namespace svg
