#include "engine/document/tag_codecs.h"

void RegisterDisplayListCodecs(CTagCodecTable& /*table*/) {}
