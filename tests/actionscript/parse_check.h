// The decompiled text of a corpus sweep read back by acorn (as_parse_check.js): the sweep hands over each movie's
// text as it makes it, and at the end one node run reads them all. A movie with more lines that do not parse
// than its list of known failures holds (none when it is not listed) fails; the total is printed. The normal
// build reads them: the sanitizer build's texts are the same.
//
// The list (tests/actionscript/NAME) has one movie a line: the count of its lines that do not parse, the
// movie, and why, tab-separated. TARNWICK_WRITE_PARSE_LISTS=1 writes it anew from the sweep (reasons kept);
// TARNWICK_KEEP_PARSE_TEXTS=1 keeps the texts read (in the temporary folder, one file a movie, as listed).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/tools.h"

namespace parse_check {

#if defined(TARNWICK_SANITIZED)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

struct Known {
  size_t lines = 0;
  std::string reason;
};

class CParseCheck {
 public:
  explicit CParseCheck(std::string listName)
      : m_listPath(std::string(TARNWICK_SOURCE_DIR) + "/tests/actionscript/" + listName),
        m_dir(std::filesystem::temp_directory_path() /
              ("tarnwick-parse-" + listName + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(m_dir);
    std::ifstream in(m_listPath);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string count, movie, reason;
      std::getline(fields, count, '\t');
      std::getline(fields, movie, '\t');
      std::getline(fields, reason);
      m_known[movie] = {static_cast<size_t>(std::stoul(count)), reason};
    }
  }
  ~CParseCheck() {
    std::error_code ec;
    if (!std::getenv("TARNWICK_KEEP_PARSE_TEXTS")) std::filesystem::remove_all(m_dir, ec);
  }

  // A movie's text: its units (a class file, a frame script) each followed by a line holding only a form feed.
  // The sanitizer build makes the same texts: they are read in the normal build only.
  void Add(const std::string& movie, const std::string& units) {
    if (kSanitized) return;
    const std::string file = (m_dir / std::to_string(m_movies.size())).string();
    std::ofstream(file, std::ios::binary) << units;
    m_movies.emplace_back(file, movie);
  }

  void Finish() {
    if (kSanitized) return;
    ASSERT_EQ(testing_support::RunTool("test -f /usr/share/nodejs/acorn/package.json").status, 0)
        << "node-acorn is not installed";
    const std::string list = (m_dir / "list").string();
    std::map<std::string, std::string> movieOf;
    {
      std::ofstream out(list);
      for (const auto& [file, movie] : m_movies) {
        out << file << "\n";
        movieOf[file] = movie;
      }
    }
    const testing_support::ToolResult run = testing_support::RunTool(
        "node " + testing_support::Quoted(std::string(TARNWICK_SOURCE_DIR) + "/tests/actionscript/as_parse_check.js") +
        " " + testing_support::Quoted(list));
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, size_t> counts;
    std::map<std::string, std::string> firstLine;
    size_t total = 0, done = 0;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind, file, a, b;
      std::getline(fields, kind, '\t');
      std::getline(fields, file, '\t');
      std::getline(fields, a, '\t');
      std::getline(fields, b);
      const std::string& movie = movieOf[file];
      if (kind == "line" && !firstLine.count(movie)) firstLine[movie] = a + ": " + b;
      if (kind != "done") continue;
      ++done;
      const size_t n = std::stoul(a);
      total += n;
      if (n) counts[movie] = n;
    }
    EXPECT_EQ(done, m_movies.size()) << "the checker did not read every text";
    std::printf("acorn: %zu lines in %zu of %zu movies do not parse\n", total, counts.size(), m_movies.size());
    for (const auto& [movie, n] : counts) std::printf("  %zu\t%s\t%s\n", n, movie.c_str(), firstLine[movie].c_str());
    if (std::getenv("TARNWICK_KEEP_PARSE_TEXTS")) std::printf("the texts read: %s\n", list.c_str());
    if (std::getenv("TARNWICK_WRITE_PARSE_LISTS")) {
      std::ofstream out(m_listPath);
      out << "# lines that do not parse\tmovie\twhy (regenerate: TARNWICK_WRITE_PARSE_LISTS=1 and the sweep)\n";
      for (const auto& [movie, n] : counts) {
        const auto known = m_known.find(movie);
        out << n << '\t' << movie << '\t' << (known != m_known.end() ? known->second.reason : "") << '\n';
      }
      return;
    }
    for (const auto& [movie, n] : counts) {
      const auto known = m_known.find(movie);
      const size_t allowed = known == m_known.end() ? 0 : known->second.lines;
      EXPECT_LE(n, allowed) << movie << ": more lines that do not parse than before, first " << firstLine[movie];
    }
    for (const auto& [movie, known] : m_known) {
      if (!counts.count(movie) && movieOf.size())
        std::printf("  parses now, take it off %s: %s\n", m_listPath.c_str(), movie.c_str());
    }
  }

 private:
  std::string m_listPath;
  std::filesystem::path m_dir;
  std::map<std::string, Known> m_known;
  std::vector<std::pair<std::string, std::string>> m_movies;  // (file, movie)
};

}  // namespace parse_check
