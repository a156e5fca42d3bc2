#include "engine/document/tag_codecs.h"

void RegisterFontTextCodecs(CTagCodecTable& /*table*/) {}
