// swfprobe name, bounds and script: what the FLA rebuild asks of a character (its name, its bounds in pixels, its
// script text).
#include <cstdio>
#include <mutex>

#include "engine/com/core/character_info.h"
#include "engine/com/core/script_text.h"
#include "engine/document/records/sprite.h"
#include "tools/swfprobe/probe.h"

namespace {

// The record at `index` in the order `swfprobe tags` numbers them (a sprite's tags follow it).
const TagRecord* TagAt(const TagTable& table, size_t index, size_t& next) {
  // Numbers the records depth first, with one counter shared through the recursion: a sprite takes
  // its number before its inner tags do. For top-level tags A, S (holding x and y) and B, this
  // gives A=0, S=1, x=2, y=3, B=4.
  for (const TagPtr& tag : table) {
    if (next++ == index) return tag.get();
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) {
      // A sprite's inner tags are searched before the next top-level tag, so the numbers keep
      // counting up across nesting levels.
      if (const TagRecord* found = TagAt(sprite->m_vecTags, index, next)) return found;
    }
  }
  // When `index` is at or past the total count, the result is null and `next` ends at the total.
  return nullptr;
}

}  // namespace

// The exit code is 0 whatever kind the lookup returns; only a bad id or a failed parse gives 2 or
// 1.
int CmdName(const ProbeArgs& args) {
  uint32_t id = 0;
  if (args.positional.size() < 2 || !ParseId(args.positional[1], id)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  // The document lock is held for the query and the output.
  std::lock_guard lock(handle->DocLock());
  std::string name;
  const int kind = GetCharacterName(handle.get(), id, &name);
  std::printf("kind=%d\nname=%s\n", kind, name.c_str());
  return 0;
}

int CmdBounds(const ProbeArgs& args) {
  uint32_t id = 0;
  if (args.positional.size() < 2 || !ParseId(args.positional[1], id)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  std::lock_guard lock(handle->DocLock());
  CharacterBounds b;
  const int kind = GetCharacterBounds(handle.get(), id, b);
  // The values print in the order lead, xmin, xmax, ymin, ymax.
  std::printf("kind=%d\nbounds=%d %d %d %d %d\n", kind, b.m_nLead, b.m_nXMin, b.m_nXMax, b.m_nYMin, b.m_nYMax);
  return 0;
}

int CmdScript(const ProbeArgs& args) {
  uint32_t id = 0, tagIndex = 0;
  if (args.positional.size() < 2 || !ParseId(args.positional[1], id)) return 2;
  // The optional third argument picks one record by its `swfprobe tags` number. Without it,
  // `record` stays null.
  const bool byTag = args.positional.size() > 2;
  if (byTag && !ParseId(args.positional[2], tagIndex)) return 2;
  HandlePtr handle = ParseMovie(args);
  if (!handle) return 1;
  std::lock_guard lock(handle->DocLock());
  const TagRecord* record = nullptr;
  if (byTag) {
    // The counter starts at 0 because TagAt numbers from 0.
    size_t next = 0;
    record = TagAt(handle->Document()->m_vecTags, tagIndex, next);
    if (!record) {
      std::printf("script failed: the movie has no tag %u\n", tagIndex);
      return 1;
    }
  }
  std::string text;
  // The text is written exactly as returned, with no newline added.
  GetScriptText(handle.get(), id, text, record);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
