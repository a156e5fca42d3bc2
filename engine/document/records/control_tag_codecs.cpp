#include "engine/document/tag_codecs.h"

void RegisterControlTagCodecs(CTagCodecTable& /*table*/) {}
