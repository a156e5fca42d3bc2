/*
 * Applies one header change to a loaded movie under the document lock. The current header is read
 * into a SwfInfo, one field of that copy is changed, and the copy is written back. Width and
 * height are stored as far edges counted from the unchanged near edge, and the colour is split
 * into its three low bytes.
 */
#include "engine/com/server/movie_header.h"

#include <cstdint>
#include <limits>
#include <mutex>

#include "engine/com/core/movie_info.h"
#include "engine/com/server/member_support.h"
#include "engine/document/document.h"
#include "engine/export/document_handle.h"

namespace {

// `edge` + `pixels` into `far`; false when the sum leaves the record's range (the header's own, narrower limit
// is SetMovieInfo's test).
bool FarEdge(int32_t edge, double pixels, int32_t& far) {
  const double sum = edge + pixels;
  // The test is written as a negated <= so that a NaN sum also fails.
  if (!(sum <= std::numeric_limits<int32_t>::max())) return false;
  far = static_cast<int32_t>(sum);
  return true;
}

bool Change(const CInputScript& doc, SwfInfo& info, HeaderField field, double value) {
  switch (field) {
    case HeaderField::FrameRate:
      info.m_fFrameRate = static_cast<float>(value);  // its range is SetMovieInfo's test
      return true;
    case HeaderField::Width:
      return FarEdge(info.m_nXMin, value, info.m_nXMax);
    case HeaderField::Height:
      return FarEdge(info.m_nYMin, value, info.m_nYMax);
    case HeaderField::Background: {
      if (!doc.m_pBackground) return false;
      // For 0x00336699 this gives red 0x99, green 0x66 and blue 0x33, with the lowest byte as red.
      const auto colour = static_cast<uint32_t>(value);
      info.m_nRed = static_cast<uint8_t>(colour);
      info.m_nGreen = static_cast<uint8_t>(colour >> 8);
      info.m_nBlue = static_cast<uint8_t>(colour >> 16);
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT ChangeMovieHeader(CDocumentHandle& handle, HeaderField field, double value) {
  std::lock_guard lock(handle.DocLock());
  const CInputScript* doc = handle.Document();
  if (!doc || !doc->m_bLoaded) return NoDocument();
  SwfInfo info;
  if (!GetMovieInfoOf(&handle, info)) return NoDocument();
  // A refused change or a failed write gives S_FALSE without posting an error event, unlike the
  // missing-document cases above.
  if (!Change(*doc, info, field, value) || !SetMovieInfoOf(&handle, info)) return S_FALSE;
  return S_OK;
}
