// Running the outside tools that check exported files (ImageMagick, djpeg, pngcheck, ffmpeg, swfparser ...).
#pragma once

#include <string>

namespace testing_support {

struct ToolResult {
  int status = -1;  // the exit status; -1 when the command could not be run or was killed
  std::string out;  // what it printed on standard output
  std::string err;  // what it printed on standard error
};

// Runs a shell command line and collects its exit status and both outputs.
ToolResult RunTool(const std::string& command);

// A path quoted for a shell command line.
std::string Quoted(const std::string& path);

// True when the program is on the PATH.
bool HaveTool(const std::string& program);

}  // namespace testing_support
