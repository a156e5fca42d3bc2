// Changing the header of an open movie: what the main object's header putters do to its document.
#pragma once

#include "platform/com/comrt.h"

class CDocumentHandle;

// The fields the putters change: the rate, the width and height in pixels (added to the frame's left or top
// edge) and the background colour (an OLE_COLOR: red, green and blue in its lowest three bytes).
enum class HeaderField { FrameRate, Width, Height, Background };

// Changes one field of the loaded document's header under the document lock; the document is then modified.
// S_OK when applied. S_FALSE with error 1 when the document is not loaded yet: its header is all 0, and the load
// would overwrite the change. S_FALSE and no change for a value the header cannot hold (a rate outside 0 to 256,
// a frame edge beyond the largest twip value) and for a colour when the movie has no background record, which
// is not added.
HRESULT ChangeMovieHeader(CDocumentHandle& handle, HeaderField field, double value);
