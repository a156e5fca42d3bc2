/*
 * Runs outside programs through the shell and collects what they print. RunTool is the base the
 * other functions call: it reads standard output from a pipe and sends standard error to a file in
 * a temporary folder. SwfparserFailures and ReadWithMagick build their command lines with Quoted
 * and turn the outputs into results.
 */
#include "tests/support/tools.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/movie_builder.h"

namespace testing_support {

ToolResult RunTool(const std::string& command) {
  ToolResult result;
  CTempFolder folder;
  const std::string errPath = folder.Path() + "stderr";
  // The braces group the whole command line, so the redirection covers every command in it;
  // standard error goes to a file so only one stream has to be read from the pipe.
  FILE* pipe = popen(("{ " + command + " ; } 2>" + Quoted(errPath)).c_str(), "r");
  // When popen fails, status stays -1 and both outputs stay empty.
  if (pipe == nullptr) return result;
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, got);
  const int status = pclose(pipe);
  // A process ended by a signal reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

std::vector<std::string> SwfparserFailures(const std::vector<std::pair<std::string, std::string>>& files,
                                           const std::string& checker) {
  // An empty list never starts the checker.
  if (files.empty()) return {};
  CTempFolder folder;
  const std::string list = folder.Path() + "/files.txt";
  std::ofstream out(list);
  for (const auto& [source, path] : files) out << source << "\t" << path << "\n";
  out.close();
  const ToolResult run = RunTool("/usr/bin/python3 " + Quoted(checker) + " " + Quoted(list));
  std::vector<std::string> failures;
  // A failed run adds one line but still keeps whatever lines the checker printed.
  if (run.status != 0) failures.push_back("the swfparser check did not run: " + run.err);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) failures.push_back(line);
  return failures;
}

std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    // Each quote closes the quoting, adds an escaped quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

bool HaveTool(const std::string& program) {
  return RunTool("command -v " + Quoted(program) + " >/dev/null").status == 0;
}

MagickPicture ReadWithMagick(const std::string& path) {
  MagickPicture picture;
  const ToolResult size = RunTool("identify -format '%w %h' " + Quoted(path + "[0]"));
  picture.err = size.err;
  // Both numbers must be read; otherwise width and height are reset to 0 and no pixels are
  // fetched.
  if (size.status != 0 || std::sscanf(size.out.c_str(), "%u %u", &picture.width, &picture.height) != 2) {
    picture.width = picture.height = 0;
    return picture;
  }
  const ToolResult raw = RunTool("convert " + Quoted(path + "[0]") + " -depth 8 rgba:-");
  picture.err += raw.err;
  picture.rgba.assign(raw.out.begin(), raw.out.end());
  return picture;
}

}  // namespace testing_support
