/*
 * Reads and writes the open document's header through its handle; a write sets the modified flag
 * only once the document has accepted the values.
 */
#include "engine/com/core/movie_info.h"

#include "engine/export/document_handle.h"

bool GetMovieInfoOf(CDocumentHandle* handle, SwfInfo& info) {
  if (!handle || !handle->Document()) return false;
  handle->Document()->GetMovieInfo(info);
  return true;
}

bool SetMovieInfoOf(CDocumentHandle* handle, const SwfInfo& info) {
  if (!handle || !handle->Document() || !handle->Document()->m_bLoaded) return false;
  if (!handle->Document()->SetMovieInfo(info)) return false;
  handle->m_bModified = 1;
  return true;
}
