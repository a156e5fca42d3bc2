#include "engine/document/tag_codecs.h"

void RegisterBitmapCodecs(CTagCodecTable& /*table*/) {}
