// The FLA rebuild of a fixed sample of the corpus movies, on the rebuild thread's body: it ends in progress 100;
// comprobe, a client of the registered engine, rebuilds each movie too and writes the same files with the same
// bytes. The scripts of every finished rebuild are followed from the command script in run order (fla_check.js: acorn, ASCII, script and import targets by exact name, items made before they are named,
// editItem/exitEditMode balanced), and they run in the model of the authoring tool's object model (jsfl_model.js)
// with no fault; every character the rebuild makes a library item of is in the rebuilt library or named in the
// log as left out. The asset files pass their readers: swfparser for the SWF assets, ffmpeg for sounds and videos.
// The document the scripts build in the model is compared with the movie frame by frame (fla_compare.js, with a
// reader of the movie of its own): one line a movie, "fla equal MOVIE" or "fla differs MOVIE: FIRST MISMATCH", and
// the figures. Every movie of fla_equal_movies.txt beside this file that is in the sample stays equal; after a
// change that makes more movies equal, regenerate the list from a full run (the command is in README.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/com/core/fla_thread.h"
#include "engine/com/core/notify.h"
#include "engine/com/core/parse_thread.h"
#include "engine/export/document_handle.h"
#include "engine/export/library_items.h"
#include "tests/com/comprobe_sweep.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/tools.h"
#include "tests/export/fla_model_run.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr int kShards = 8;
constexpr size_t kStride = 3;  // every third movie (every twelfth under the sanitizers)

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Rebuild {
  std::string movie;
  std::set<std::string> missing;  // the items the rebuild logged it could not make
  std::set<std::string> library;  // the items the rebuild makes of the movie's characters
};

// The rebuild comprobe asks of the engine into `folder`: what differs from the in-process rebuild's files (empty when
// nothing does), or that the two did not both succeed or both fail.
std::string ClientRebuildProblem(const std::string& movie, const std::string& folder, bool finished,
                                 const std::string& inProcess) {
  fs::create_directory(folder);
  const ProgramRun client = RunProgram(TARNWICK_COMPROBE, {"export", "fla", movie, folder, "--quiet", "5"}, true, 300);
  if ((client.exitCode == 0) != finished) {
    return "comprobe exit " + std::to_string(client.exitCode) + " where the rebuild " +
           (finished ? "ended with 100" : "failed") + "\n" + client.output.substr(0, 500);
  }
  return finished ? TreeDifference(FilesUnder(folder), FilesUnder(inProcess)) : "";
}

// The movies whose rebuilds equal them in every frame (paths inside the corpus).
std::set<std::string> EqualMovies() {
  std::set<std::string> movies;
  std::ifstream file(std::string(TARNWICK_SOURCE_DIR) + "/tests/export/fla_equal_movies.txt");
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') movies.insert(line);
  }
  return movies;
}

class CorpusFla : public ComprobeSweep {};

TEST_P(CorpusFla, RebuildScriptsRunInOrderAndAssetsRead) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  ASSERT_EQ(RunTool("test -f /usr/share/nodejs/acorn/package.json").status, 0) << "node-acorn is not installed";
  ASSERT_TRUE(HaveTool("ffmpeg"));

  CTempFolder folder;
  std::map<std::string, Rebuild> rebuilds;  // output folder -> its movie
  std::vector<std::pair<std::string, std::string>> swfAssets, mediaAssets;  // (movie, file)
  size_t failed = 0;
  for (size_t m = static_cast<size_t>(GetParam()); m < movies.size(); m += kShards) {
    const CorpusMovie& movie = movies[m];
    if (movie.signature != "FWS" && movie.signature != "CWS") continue;
    CDocumentHandle* handle = CreateDocumentHandle(movie.path.c_str(), OpenSwf);
    ASSERT_NE(handle, nullptr);
    if (ParseDocument(handle) <= 0 || !handle->m_bReady) {  // the broken movies of the corpus
      FreeDocumentHandle(handle);
      continue;
    }
    const std::string out = folder.Path() + "m" + std::to_string(m);
    fs::create_directory(out);
    const std::set<std::string> characters = export_fixtures::LibraryCharacters(*handle->Document());
    auto params = std::make_unique<FlaThreadParams>();
    params->pDocument = handle;
    params->strFolder = out;
    params->pReport = std::make_shared<FlaReport>();
    const std::shared_ptr<FlaReport> report = params->pReport;
    ExportFlaThreadProc(std::move(params));
    const bool finished = handle->Status().nExportPercent.load() == 100;
    EXPECT_EQ(handle->Status().bExportRunning.load(), 0) << movie.localPath;
    FreeDocumentHandle(handle);
    if (std::string problem = ClientRebuildProblem(movie.path, out + "-client", finished, out); !problem.empty()) {
      ADD_FAILURE() << movie.localPath << ": " << problem;
    }
    if (!finished) {
      // What the tool cannot hold is left out and logged: a movie never loses its whole rebuild to it.
      ++failed;
      ADD_FAILURE() << movie.localPath << ": the rebuild did not end with 100";
      continue;
    }
    Rebuild& rebuild = rebuilds[out];
    rebuild.movie = movie.localPath;
    rebuild.library = characters;
    for (const std::string& line : report->m_vecLog) {
      if (line.rfind("missing ", 0) == 0) rebuild.missing.insert(line.substr(8, line.find(':') - 8));
      EXPECT_NE(line.rfind("cannot write", 0), 0u) << movie.localPath << ": " << line;
    }
    for (const char* kind : {"shape", "morph", "text", "sound", "video"}) {
      if (!fs::is_directory(out + "/" + kind)) continue;
      for (const auto& entry : fs::directory_iterator(out + "/" + kind)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".swf") swfAssets.push_back({movie.path, entry.path().string()});
        if (extension == ".wav" || extension == ".mp3" || extension == ".flv") {
          mediaAssets.push_back({movie.localPath, entry.path().string()});
        }
      }
    }
  }
  ASSERT_FALSE(rebuilds.empty());

  std::vector<std::string> folders, sources;
  for (const auto& [out, rebuild] : rebuilds) {
    folders.push_back(out);
    sources.push_back(CorpusDir() + "/" + rebuild.movie);
  }
  std::string error;
  const std::map<std::string, export_fixtures::FlaModelResult> results =
      export_fixtures::RunFlaModel(folders, error, sources);
  ASSERT_EQ(error, "");
  const std::set<std::string> baseline = EqualMovies();
  size_t scripts = 0, unmade = 0, equal = 0, equal1px = 0, frames = 0, framesEqual = 0, framesEqual1px = 0;
  std::map<std::string, size_t> classes, firstClasses;  // kind -> frames; kind -> movies it is the first in
  for (const auto& [out, rebuild] : rebuilds) {
    const auto found = results.find(out);
    ASSERT_NE(found, results.end()) << rebuild.movie;
    const export_fixtures::FlaModelResult& result = found->second;
    EXPECT_TRUE(result.finished) << rebuild.movie;
    EXPECT_EQ(result.faultCount, 0u) << rebuild.movie;
    for (const std::string& fault : result.faults) ADD_FAILURE() << rebuild.movie << ": " << fault;
    for (const std::string& problem : result.problems) ADD_FAILURE() << rebuild.movie << ": " << problem;
    scripts += result.scripts;
    EXPECT_TRUE(result.compared) << rebuild.movie;
    std::printf("fla %s %s%s%s\n", result.equal ? "equal" : "differs", rebuild.movie.c_str(),
                result.equal ? "" : ": ", result.firstMismatch.c_str());
    if (baseline.count(rebuild.movie)) {
      EXPECT_TRUE(result.equal) << rebuild.movie << ": the rebuild no longer equals the movie: "
                                << result.firstMismatch;
    }
    equal += result.equal;
    equal1px += result.equal1px;
    frames += result.frames;
    framesEqual += result.framesEqual;
    framesEqual1px += result.framesEqual1px;
    for (const auto& [kind, count] : result.classes) classes[kind] += count;
    if (!result.firstClass.empty()) ++firstClasses[result.firstClass];
    for (const std::string& item : rebuild.library) {
      if (result.items.count(item)) continue;
      ++unmade;
      EXPECT_EQ(rebuild.missing.count(item), 1u) << rebuild.movie << ": " << item << " is neither in the library "
                                                 << "nor logged as left out";
    }
  }

  const std::string swfList = folder.Path() + "swf.txt";
  {
    std::ofstream file(swfList);
    for (const auto& [source, path] : swfAssets) file << source << "\t" << path << "\n";
  }
  const std::string parser = std::string(TARNWICK_SOURCE_DIR) + "/tests/export/swfparser_check.py";
  const ToolResult parsed = RunTool("/usr/bin/python3 " + Quoted(parser) + " " + Quoted(swfList));
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  for (const std::string& line : Lines(parsed.out)) {
    std::string source;
    for (const auto& [movie, path] : swfAssets) {
      if (line.find(" " + path + " ") != std::string::npos) source = movie;
    }
    ADD_FAILURE() << source << ": " << line;
  }
  for (const auto& [movie, path] : mediaAssets) {
    const ToolResult read = RunTool("ffmpeg -hide_banner -v error -xerror -i " + Quoted(path) + " -f null -");
    EXPECT_EQ(read.status, 0) << movie << ": " << path << " " << read.err;
  }
  std::printf("fla figures: %zu of %zu movies equal in every frame (%zu with a pixel forgiven); %zu of %zu frames "
              "equal (%zu with a pixel forgiven)\n",
              equal, rebuilds.size(), equal1px, framesEqual, frames, framesEqual1px);
  for (const auto& [kind, count] : classes) {
    std::printf("fla mismatch %s: first in %zu frames, %zu movies\n", kind.c_str(), count, firstClasses[kind]);
  }
  RecordProperty("rebuilds", static_cast<int>(rebuilds.size()));
  RecordProperty("failed", static_cast<int>(failed));
  std::printf("%zu rebuilds (%zu scripts run in the model, %zu items left out), %zu did not end with 100, %zu SWF "
              "and %zu media assets read\n",
              rebuilds.size(), scripts, unmade, failed, swfAssets.size(), mediaAssets.size());
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusFla, ::testing::Range(0, kShards));

}  // namespace
