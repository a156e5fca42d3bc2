// What the item tests compare the members with: swfprobe's decompiler output split by script, the native files
// swfprobe names by their content, and a small movie with one edit text read back by swfparser.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/movie_builder.h"
#include "tests/support/timeline_builder.h"

namespace item_outputs {

// swfprobe as2 split into its scripts by their "=== KIND ID" headings.
inline std::map<std::string, std::string> As2Scripts(const std::string& output) {
  std::map<std::string, std::string> scripts;
  std::istringstream in(output);
  std::string line, heading;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0) {
      heading = line.substr(4);
      continue;
    }
    scripts[heading] += line + "\n";
  }
  return scripts;
}

// swfprobe as3's class texts by class name, without the line end the probe adds after each.
inline std::map<std::string, std::string> As3Classes(const std::string& output) {
  std::map<std::string, std::string> classes;
  std::istringstream in(output);
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("// ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 3, 3, ".as") == 0) {
      name = line.substr(3, line.size() - 6);
      classes[name];
      continue;
    }
    classes[name] += line + "\n";
  }
  for (auto& [name, text] : classes) {
    if (!text.empty()) text.pop_back();
  }
  return classes;
}

// The one file in `folder` whose name starts with `prefix` (swfprobe names native files by their content); empty
// when there is none.
inline std::string FileStartingWith(const std::string& folder, const std::string& prefix) {
  if (!std::filesystem::is_directory(folder)) return "";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
  }
  return "";
}

// A movie of version 8 with one edit text: id 1, MaxLength 5, colour 10 20 30 FF, variable "v", text "abc".
inline testing_support::Bytes EditTextMovie() {
  using namespace testing_support;
  Bytes edit = {1, 0, 0x00};           // id, a rectangle of 0-bit fields
  edit.push_back(0x80 | 0x04 | 0x02);  // HasText, HasTextColor, HasMaxLength
  edit.push_back(0x00);
  edit.insert(edit.end(), {0x10, 0x20, 0x30, 0xFF, 5, 0, 'v', 0, 'a', 'b', 'c', 0});
  return Movie({Tag(37, edit), kShowFrameTag, kEndTag}, 8);
}

// A field of the DefineEditText that swfparser -e shows ("?" when it shows none).
inline std::string EditTextField(const std::string& parsed, const std::string& name) {
  const size_t at = parsed.find("    " + name + ": ", parsed.find("DefineEditText:"));
  if (at == std::string::npos) return "?";
  const size_t from = at + name.size() + 6;
  return parsed.substr(from, parsed.find('\n', at) - from);
}

}  // namespace item_outputs
