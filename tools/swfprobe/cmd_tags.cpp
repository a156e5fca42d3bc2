/*
 * Implements swfprobe tags: prints one line per tag record (running index, nesting depth, code,
 * type name, header form, body length, data offset), descending into sprites, then the main frame
 * count.
 */
#include <cstdio>

#include "engine/document/records/sprite.h"
#include "engine/document/tag_names.h"
#include "tools/swfprobe/probe.h"

namespace {

void PrintTable(const TagTable& table, int depth, size_t& index) {
  for (const TagPtr& tag : table) {
    const TagHeader& h = tag->m_Header;
    // A 6-byte header prints as long; any other size prints as short.
    std::printf("%zu %d %u %s %s %u %u\n", index++, depth, h.m_nTagCode, GetTagTypeName(h.m_nTagCode).c_str(),
                h.m_nHeaderSize == 6 ? "long" : "short", h.m_nBodyLength, tag->DataOffset());
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) {
      // index is passed by reference, so a sprite's children continue the count: a sprite printed
      // as 3 with two children is followed by 4 and 5.
      PrintTable(sprite->m_vecTags, depth + 1, index);
    }
  }
}

}  // namespace

int CmdTags(const ProbeArgs& args) {
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  std::printf("load=1\n");
  size_t index = 0;
  PrintTable(doc->m_vecTags, 0, index);
  std::printf("frames=%u\n", doc->m_nMainFrameCount);
  return 0;
}
