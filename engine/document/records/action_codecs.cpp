#include "engine/document/tag_codecs.h"

void RegisterActionCodecs(CTagCodecTable& /*table*/) {}
