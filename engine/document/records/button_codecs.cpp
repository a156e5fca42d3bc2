#include "engine/document/tag_codecs.h"

void RegisterButtonCodecs(CTagCodecTable& /*table*/) {}

int CountButtonActions(const TagRecord& /*button*/) { return 0; }
