/*
 * Builds the codec table once, on the first lookup, by letting each record family fill in its
 * entries; the lookup wraps the code modulo 1024.
 */
#include "engine/document/tag_codecs.h"

namespace {

CTagCodecTable BuildTable() {
  CTagCodecTable table{};
  RegisterSpriteCodecs(table);
  RegisterControlTagCodecs(table);
  RegisterDisplayListCodecs(table);
  RegisterButtonCodecs(table);
  RegisterActionCodecs(table);
  RegisterShapeCodecs(table);
  RegisterBitmapCodecs(table);
  RegisterFontTextCodecs(table);
  RegisterSoundVideoCodecs(table);
  RegisterAbcCodecs(table);
  RegisterEditTextCodecs(table);
  return table;
}

}  // namespace

const TagCodec& FindTagCodec(uint16_t code) {
  static const CTagCodecTable table = BuildTable();
  return table[code % kTagCodeCount];
}
