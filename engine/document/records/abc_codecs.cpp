#include "engine/document/tag_codecs.h"

void RegisterAbcCodecs(CTagCodecTable& /*table*/) {}
