// The decompiled ActionScript 1/2 text of a timeline, a button, one action record or one placement, in memory.
// The caller holds the handle's DocLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CDocumentHandle;
struct TagRecord;

// With a non-zero id: the script text of that sprite's timeline or that button, as its script file holds it. With
// id 0 the record decides: a DoAction or DoInitAction gives its actions, a PlaceObject2 or PlaceObject3 with clip
// actions its event blocks; anything else (a placement without clip actions among them) gives nothing. Returns
// the number of bytes of the text stored in `text`; 0, with `text` empty, when there was none. The decompilers
// recurse deeply: on a thread the engine did not start, the work runs on a helper thread with the worker stack,
// which this call waits for.
size_t GetScriptText(CDocumentHandle* handle, uint32_t id, std::string& text, const TagRecord* record);
