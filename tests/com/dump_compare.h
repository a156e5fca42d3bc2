// Comparing a dump printed through the item interfaces (comprobe's printer) with swfprobe items, field by field.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/text.h"

namespace dump_compare {

// One block of a dump: its header ("kind id") and its lines by their first word, in order.
struct Block {
  std::string kind, id;
  std::map<std::string, std::vector<std::string>> fields;
};

inline std::vector<Block> Blocks(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string line;
  bool open = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      open = false;
      continue;
    }
    const std::string word = line.substr(0, line.find(' '));
    const std::string rest = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (!open) {
      blocks.push_back({word, rest, {}});
      open = true;
    } else {
      blocks.back().fields[word].push_back(rest);
    }
  }
  return blocks;
}

inline std::string Only(const Block& b, const std::string& name) {
  auto it = b.fields.find(name);
  return it == b.fields.end() || it->second.empty() ? "" : it->second.front();
}

// Compares every field both dumps show. What the interfaces show differently by design is left out: an image
// whose bound is 0 measures itself, a stream sound shows the code 18 of its head, a script's header shows the
// action owner when it has no owner of its own.
inline void ExpectSameFields(const std::string& movie, const std::vector<Block>& ours, const std::vector<Block>& probe) {
  ASSERT_EQ(ours.size(), probe.size()) << movie;
  for (size_t i = 0; i < ours.size(); ++i) {
    const Block& a = ours[i];
    const Block& b = probe[i];
    const std::string where = movie + " block " + std::to_string(i) + " (" + b.kind + " " + b.id + ")";
    ASSERT_EQ(a.kind, b.kind) << where;
    if (a.kind != "script") {
      EXPECT_EQ(a.id, b.id) << where;
    }
    for (const auto& [name, lines] : a.fields) {
      if (name == "call") {
        for (const std::string& call : lines) {
          const bool measuring = a.kind == "image" && (call == "BoundXmax S_FALSE" || call == "BoundYmax S_FALSE");
          EXPECT_TRUE(measuring) << where << ": call " << call;
        }
        continue;
      }
      if (a.kind == "image" && name == "bounds") continue;
      if (a.kind == "sound" && name == "tagCode" && Only(a, "streamSound") == "1") {
        EXPECT_EQ(lines.front(), "18") << where;
        EXPECT_EQ(Only(b, "tagCode"), "19") << where;
        continue;
      }
      auto other = b.fields.find(name);
      if (other == b.fields.end()) continue;  // a field only the interfaces show
      // swfprobe prints the movie's 8-bit texts as they are; the interfaces give them as UTF-16.
      std::vector<std::string> expected;
      for (const std::string& line : other->second) expected.push_back(sys::AnsiToUtf8(line));
      EXPECT_EQ(lines, expected) << where << ": " << name;
    }
  }
}

}  // namespace dump_compare
