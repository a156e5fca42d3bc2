// Running the outside tools that check exported files (ImageMagick, djpeg, pngcheck, ffmpeg, swfparser ...).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// swfparser (python3-yaswfp) over exported SWF files, through the checker script `checker` (one run reads many
// files: its start-up costs more than most files). `files` pairs each file with the movie it was exported from.
// Returns one line per file it cannot read, and a line when the checker itself did not run.
std::vector<std::string> SwfparserFailures(const std::vector<std::pair<std::string, std::string>>& files,
                                           const std::string& checker);

// True when the program is on the PATH.
bool HaveTool(const std::string& program);

// ImageMagick's reading of a picture file (its first frame): width, height and 8-bit RGBA rows, top row first.
// Width and height stay 0 when ImageMagick cannot read it.
struct MagickPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string err;
};
MagickPicture ReadWithMagick(const std::string& path);

}  // namespace testing_support
