#include "engine/document/tag_codecs.h"

void RegisterSoundVideoCodecs(CTagCodecTable& /*table*/) {}
