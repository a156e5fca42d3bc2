#include "engine/document/tag_codecs.h"

void RegisterShapeCodecs(CTagCodecTable& /*table*/) {}
