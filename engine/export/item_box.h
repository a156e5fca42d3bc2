// Where a library item of the FLA rebuild sits around its registration point, exactly (twips, no rounding): the
// box the authoring tool measures when it places the item, whose centre addItemToDocument puts at the point.
//
// An asset file holds its character where the file places it (a shape or a text at the origin, a morph one
// pixel in); the item shows the first frame of the file. A symbol the scripts build (a sprite, a button) shows
// its first frame: the union of the boxes of what that frame places, each through its placement's matrix. A video
// (an imported FLV file) has no box of its own here: it is placed by its registration point.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>

#include "engine/document/records/basic.h"

class CInputScript;

struct ItemBox {
  // Whether the box was measured at all (a box that was not is made of the character's pixel bounds instead).
  bool m_bMeasured = false;
  // The character's own box in its coordinates, pixels; an item that shows nothing has none and measures as
  // its registration point.
  bool m_bSet = false;
  double m_fXMin = 0, m_fXMax = 0, m_fYMin = 0, m_fYMax = 0;
  // Where the item holds the character, pixels: the item's registration point is the character's origin
  // moved by minus this.
  double m_fOriginX = 0, m_fOriginY = 0;

  // The centre the tool measures, in the item's coordinates.
  double CentreX() const { return (m_bSet ? (m_fXMin + m_fXMax) / 2 : 0) + m_fOriginX; }
  double CentreY() const { return (m_bSet ? (m_fYMin + m_fYMax) / 2 : 0) + m_fOriginY; }
  // Grows the box to hold `other`'s character box seen through `matrix` (its four corners).
  void Unite(const ItemBox& other, const MatrixRecord& matrix);
};

// The 2-by-2 part of a MATRIX as doubles (1 and 0 where the record has no scale or rotation).
struct MatrixTerms {
  double a = 1, b = 0, c = 0, d = 1;  // x' = a x + c y, y' = b x + d y
};
MatrixTerms TermsOf(const MatrixRecord& matrix);

// The translation of the element that shows a character of this box with `matrix`: the matrix's own moved by
// where the item holds the character, in pixels.
void ElementTranslation(const ItemBox& box, const MatrixRecord& matrix, double& x, double& y);

// The boxes of a document's characters, each measured once. A character met again while it is measured (a
// cycle) and nesting deeper than 64 contribute nothing; imported and undefined characters have no box.
class CItemBoxes {
 public:
  explicit CItemBoxes(const CInputScript& doc) : m_doc(doc) {}
  const ItemBox& Of(uint16_t id);
  // Which characters a symbol's frame holds once rebuilt: a character it places that the rebuild has no item for
  // is not in its box. Without it every character counts.
  void SetHeld(std::function<bool(uint16_t)> held) { m_Held = std::move(held); }

 private:
  ItemBox Measure(uint16_t id);
  ItemBox FirstFrameOfSprite(uint16_t id);
  ItemBox UpStateOfButton(uint16_t id);

  const CInputScript& m_doc;
  std::unordered_map<uint16_t, ItemBox> m_mapBoxes;
  std::set<uint16_t> m_setOnPath;
  std::function<bool(uint16_t)> m_Held;
};
