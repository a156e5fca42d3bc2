// A fixed sample of the corpus movies exported whole by `swfprobe export-all`, in the native formats and a 1 GiB
// address space: the files are named as the tree lays them out, lie under the folder, carry no control characters,
// stay within what the movie's data describes and pass the outside readers of their formats; every item of the
// movie's catalogue has its file (id-0 characters and every timeline's stream sound among them) and no character
// file is one the catalogue does not list; no SWF file names a character it does not define; no FLV is without
// frames; the progress runs from 0 to one 100. Then comprobe, a client of the registered engine, exports the movie
// again into the same folder with its default formats (the same native ones): it must succeed or fail with
// swfprobe and leave the same files with the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "engine/document/records/media.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/export/dispatch.h"
#include "platform/imaging/image.h"
#include "platform/sys/paths.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/com/comprobe_sweep.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/swf_tag_walk.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr int kShards = 8;
constexpr size_t kStride = 3;  // every third movie (every twelfth under the sanitizers)

#if defined(TARNWICK_SANITIZED)
// The files are the same in every build: the sanitizer build checks the tree and leaves the readers to the other.
constexpr bool kRunOutsideReaders = false;
constexpr long kAddressSpaceMb = 0;  // the sanitizer's shadow memory needs an address space without a limit
#else
constexpr bool kRunOutsideReaders = true;
constexpr long kAddressSpaceMb = 1024;
#endif
constexpr unsigned kSecondsPerMovie = 60;

// The names the tree allows, by folder.
const std::regex kTreeNames(
    "image/image[0-9]+\\.(bmp|jpg|png|gif)|shape/shape[0-9]+\\.swf|morph/morph[0-9]+\\.swf|"
    "sound/sound[0-9]+\\.(raw|wav|mp3|war|nel|speex)|sound/soundstream[0-9]+\\.(mp3|wav|raw|nel|speex)|"
    "video/video[0-9]+\\.flv|font/font[0-9]+\\.swf|text/text[0-9]+\\.txt|button/button[0-9]+\\.swf|"
    "sprite/sprite[0-9]+\\.swf|actions/(MainMovie|button[0-9]+|sprite[0-9]+|action[0-9]+)\\.as|"
    "actions/([^/]+/)*[^/]+\\.as|frame/frame[0-9]+\\.swf|other/export assets[0-9]+\\.swf");

const std::vector<std::string> kFormats = {"--format", "image=2", "--format", "sound=4", "--format",
                                           "video=5",  "--format", "text=6",  "--format", "script=7"};

struct ExportRun {
  ProgramRun run;
  std::map<std::string, Bytes> files;  // relative path -> bytes
};

ExportRun ExportAll(const std::string& movie, const std::string& folder) {
  std::vector<std::string> args = {"export-all", movie, folder, "--progress"};
  args.insert(args.end(), kFormats.begin(), kFormats.end());
  ExportRun result;
  result.run = RunProgram(TARNWICK_SWFPROBE, args, true, kSecondsPerMovie, kAddressSpaceMb);
  result.files = FilesUnder(folder);
  return result;
}

// The same export asked by a client of the engine's COM server, whose default formats are the native ones above.
ExportRun ClientExportAll(const std::string& movie, const std::string& folder) {
  ExportRun result;
  result.run = RunProgram(TARNWICK_COMPROBE, {"export", "all", movie, folder, "--quiet", "5"}, true, 300);
  result.files = FilesUnder(folder);
  return result;
}

// The problems of the progress lines: 0 first, never falling, one 100 and that one last.
std::string ProgressProblem(const std::string& output) {
  std::vector<int> values;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("export ", 0) == 0) values.push_back(std::atoi(line.c_str() + 7));
  }
  if (values.empty() || values.front() != 0) return "progress does not start at 0";
  if (!std::is_sorted(values.begin(), values.end())) return "progress falls";
  if (std::count(values.begin(), values.end(), 100) != 1 || values.back() != 100) return "no single 100 at the end";
  return "";
}

// The problems of one file that need no outside tool.
std::string TreeProblem(const std::string& root, const std::string& name, const Bytes& bytes) {
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return "a control character in the name";
  }
  if (!std::regex_match(name, kTreeNames)) return "a name outside the tree";
  const std::string real = fs::canonical(root + "/" + name).string();
  if (real.rfind(fs::canonical(root).string() + "/", 0) != 0) return "lies outside the folder: " + real;
  if (name.ends_with(".as") && !as3_test::BracesBalance(std::string(bytes.begin(), bytes.end()))) {
    return "braces do not balance";
  }
  return "";
}

// The outside readers of the files of one movie, one run of each over all its files where the tool allows: the
// names of those that fail, with the reason. The SWF files go to `swfFiles`, one of each folder (every SWF
// exporter has a corpus test of its own), for one swfparser run over many movies.
std::vector<std::string> ReaderProblems(const std::string& root, const std::map<std::string, Bytes>& files,
                                        uint8_t version, std::vector<std::pair<std::string, std::string>>& swfFiles,
                                        const std::string& source) {
  std::vector<std::string> problems;
  std::vector<std::string> pictures;
  std::string utf8, utf16;
  std::set<std::string> swfFolders;
  for (const auto& [name, bytes] : files) {
    const std::string path = root + "/" + name;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (ext == "swf") {
      if (swfFolders.insert(name.substr(0, name.find('/'))).second) swfFiles.emplace_back(source, path);
    } else if (ext == "bmp" || ext == "jpg" || ext == "png" || ext == "gif") {
      pictures.push_back(path);
    } else if (ext == "mp3" || ext == "wav" || ext == "flv") {
      const ToolResult played = RunTool("ffmpeg -nostdin -v error -xerror -i " + Quoted(path) + " -f null -");
      if (played.status != 0) problems.push_back(name + ": ffmpeg: " + played.err.substr(0, 200));
    } else if (name.starts_with("text/") && bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
      utf16 += " " + Quoted(path);  // a static text; an edit text holds its text's bytes as the movie has them
    } else if (name.starts_with("actions/") && version >= 6) {
      utf8 += " " + Quoted(path);  // scripts of movies before version 6 keep their strings' bytes
    }
  }
  if (!utf8.empty() && RunTool("iconv -f UTF-8 -t UTF-8" + utf8 + " >/dev/null").status != 0) {
    problems.push_back("iconv: a script is not UTF-8");
  }
  if (!utf16.empty() && RunTool("iconv -f UTF-16 -t UTF-8" + utf16 + " >/dev/null").status != 0) {
    problems.push_back("iconv: a text is not UTF-16");
  }
  std::string list;
  for (const std::string& path : pictures) list += " " + Quoted(path);
  if (!list.empty() && RunTool("identify" + list + " >/dev/null").status != 0) {
    // A JPEG the movie holds damaged is written as it is: only a picture the engine's own decoder reads must pass,
    // and one larger than ImageMagick's resource limits is left to the kit.
    for (const std::string& path : pictures) {
      const Bytes bytes = ReadFile(path);
      CImage image;
      uint32_t width = 0, height = 0;
      if (!MeasureImage(bytes.data(), bytes.size(), width, height) || width > 16000 || height > 16000) continue;
      if (!image.Decode(bytes.data(), bytes.size(), IMAGE_TYPE_UNKNOWN)) continue;
      const ToolResult identified = RunTool("identify " + Quoted(path));
      if (identified.status != 0 && identified.err.find("exceeds limit") == std::string::npos) {
        problems.push_back(path.substr(root.size() + 1) + ": " + identified.err.substr(0, 200));
      }
    }
  }
  return problems;
}

// Output beyond what the movie's data describes (ExportBound): in any one file, or in all but the frame files
// together (one of those a frame the movie shows, each showing what the data describes).
std::string SizeProblem(const CorpusMovie& movie, const std::map<std::string, Bytes>& files) {
  uint64_t total = 0, largest = 0;
  for (const auto& [name, bytes] : files) {
    largest = std::max<uint64_t>(largest, bytes.size());
    if (!name.starts_with("frame/")) total += bytes.size();
  }
  const uint64_t most = std::max(total, largest);
  // the header's length is the movie's uncompressed size; the colour data of its bitmaps may come on top
  if (most <= ExportBound(static_cast<uint64_t>(std::max(movie.headerLength, 0L)))) return "";
  const uint64_t described = DescribedBytes(ReadFile(movie.path));
  if (most <= ExportBound(described)) return "";
  return std::to_string(most) + " bytes from " + std::to_string(described) + " described";
}

// True when a timeline of the movie (the main one or a sprite's) shows a frame of the video stream `id`.
bool ShowsVideo(const CInputScript& doc, uint16_t id) {
  auto shows = [id](const TagTable& tags) {
    return std::any_of(tags.begin(), tags.end(), [id](const TagPtr& tag) {
      const auto* frame = dynamic_cast<const VideoFrameTag*>(tag.get());
      return frame && frame->m_nStreamID == id;
    });
  };
  if (shows(doc.m_vecTags)) return true;
  return std::any_of(doc.m_vecTags.begin(), doc.m_vecTags.end(), [&](const TagPtr& tag) {
    const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get());
    return sprite && shows(sprite->m_vecTags);
  });
}

// The files (by their paths without the extension) that the items of the movie's catalogue give.
std::set<std::string> CatalogueFiles(const CInputScript& doc) {
  std::set<std::string> stems;
  auto add = [&](const char* folder, const char* stem, uint32_t number) {
    stems.insert(std::string(folder) + "/" + stem + std::to_string(number));
  };
  const ItemLists& items = doc.m_Items;
  for (const auto& item : items.m_vecImages) add("image", "image", item->m_nCharacterID);
  for (const auto& item : items.m_vecSounds) {
    add("sound", item->m_bStreamSound ? "soundstream" : "sound", item->m_nCharacterID);
  }
  for (const auto& item : items.m_vecShapes) add("shape", "shape", item->m_nCharacterID);
  for (const auto& item : items.m_vecMorphs) add("morph", "morph", item->m_nCharacterID);
  for (const auto& item : items.m_vecFonts) add("font", "font", item->m_nCharacterID);
  for (const auto& item : items.m_vecTexts) add("text", "text", item->m_nCharacterID);
  for (const auto& item : items.m_vecButtons) add("button", "button", item->m_nCharacterID);
  for (const auto& item : items.m_vecSprites) add("sprite", "sprite", item->m_nCharacterID);
  for (const auto& item : items.m_vecVideos) {
    // A stream no timeline shows is no video a player opens: it gets no FLV.
    if (ShowsVideo(doc, static_cast<uint16_t>(item->m_nCharacterID))) add("video", "video", item->m_nCharacterID);
  }
  for (const auto& item : items.m_vecFrames) add("frame", "frame", item->m_nFrameNumber);
  for (size_t i = 0; i < items.m_vecOthers.size(); ++i) add("other", "export assets", static_cast<uint32_t>(i + 1));
  static const std::regex kPlainClass("[A-Za-z0-9_$]+(\\.[A-Za-z0-9_$]+)*");
  for (const auto& script : items.m_vecScripts) {
    if (script->m_nOwnerType == 13) {
      // A class named plainly is the file of its package folders and its name.
      std::string name = script->m_szName;
      if (!std::regex_match(name, kPlainClass)) continue;
      std::replace(name.begin(), name.end(), '.', '/');
      stems.insert("actions/" + name);
    } else if (script->m_nOwnerID == 0) {
      stems.insert("actions/MainMovie");
    } else {
      // A DoInitAction's class script goes to the file of its sprite, whatever the id names.
      const int kind = GetCharacterKind(doc, script->m_nOwnerID);
      const bool sprite = kind == 9 || script->m_nActionOwnerID != 0;
      add("actions", kind == 8 ? "button" : sprite ? "sprite" : "action", script->m_nOwnerID);
    }
  }
  return stems;
}

// True when the bitmap `id` holds no picture to write (no pixels, or fewer bytes than its size needs): its native
// export refuses it.
bool HoldsNoPicture(CInputScript& doc, uint32_t id, const std::string& scratch) {
  doc.SetOutputPath((scratch + "/image" + std::to_string(id)).c_str());
  return export_fixtures::RefusesPicture(ExportCharacter(doc, id));
}

// What the catalogue lists and export-all did not write, and the character files it wrote that the catalogue does
// not list.
std::vector<std::string> CatalogueProblems(CInputScript& doc, const std::map<std::string, Bytes>& files,
                                           const std::string& scratch) {
  static const std::set<std::string> kCharacterFolders = {"image", "shape", "morph", "sound", "video",
                                                         "font",  "text",  "button", "sprite"};
  const std::set<std::string> listed = CatalogueFiles(doc);
  std::set<std::string> written;
  for (const auto& [name, bytes] : files) written.insert(name.substr(0, name.rfind('.')));
  std::vector<std::string> problems;
  for (const std::string& stem : listed) {
    if (written.count(stem)) continue;
    if (stem.starts_with("image/image") && HoldsNoPicture(doc, std::stoul(stem.substr(11)), scratch)) continue;
    problems.push_back(stem + ": listed by the catalogue, not written");
  }
  for (const std::string& stem : written) {
    if (kCharacterFolders.count(stem.substr(0, stem.find('/'))) && !listed.count(stem)) {
      problems.push_back(stem + ": written, not listed by the catalogue");
    }
  }
  return problems;
}

// The SWF files that name a character they do not define (one the movie itself defines before it names it).
std::vector<std::string> UndefinedCharacterProblems(const CInputScript& doc, const CTagWalk& source,
                                                    const std::map<std::string, Bytes>& files) {
  std::vector<std::string> problems;
  for (const auto& [name, bytes] : files) {
    if (!name.ends_with(".swf")) continue;
    const CTagWalk walk(bytes);
    for (const uint16_t id : walk.Early()) {
      if (!doc.m_vecDictionary[id] || source.UsedEarly(id)) continue;  // the movie itself lacks it there
      problems.push_back(name + ": names character " + std::to_string(id) + " it does not define");
      break;
    }
  }
  return problems;
}

std::vector<std::string> SwfparserFailures(const std::vector<std::pair<std::string, std::string>>& files) {
  return testing_support::SwfparserFailures(files, std::string(TARNWICK_SOURCE_DIR) + "/tests/export/swfparser_check.py");
}

class BatchCorpus : public ComprobeSweep {};

TEST_P(BatchCorpus, ExportAllGivesACheckedTreeTwice) {
  const std::vector<CorpusMovie> movies = CorpusSample(kStride);
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  if (kRunOutsideReaders) {
    for (const char* tool : {"swfparser", "ffmpeg", "identify", "iconv"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  }
  size_t exported = 0, files = 0, capped = 0;
  int failed = 0;
  constexpr size_t kBatch = 40;  // movies whose SWF files one swfparser run reads
  std::vector<std::unique_ptr<CTempFolder>> kept;
  std::vector<std::pair<std::string, std::string>> swfFiles;
  auto parseBatch = [&] {
    for (const std::string& failure : SwfparserFailures(swfFiles)) {
      ++failed;
      ADD_FAILURE() << failure;
    }
    swfFiles.clear();
    kept.clear();
  };
  for (size_t i = static_cast<size_t>(GetParam()); i < movies.size(); i += kShards) {
    const CorpusMovie& movie = movies[i];
    if (kept.size() >= kBatch) parseBatch();
    kept.push_back(std::make_unique<CTempFolder>());
    const std::string root = kept.back()->Path() + "/out";
    const ExportRun first = ExportAll(movie.path, root);
    if (first.run.exitCode == -1) {
      ++capped;  // over its time: killed, and checked no further
      continue;
    }
    if (first.run.exitCode != 0) {
      // A movie that does not parse completely is refused with a reason, by the client's export too.
      const ExportRun client = ClientExportAll(movie.path, kept.back()->Path() + "/client");
      if (client.run.exitCode == 0) ADD_FAILURE() << movie.localPath << ": comprobe exports what swfprobe refuses";
      continue;
    }
    ++exported;
    files += first.files.size();
    std::vector<std::string> problems;
    if (std::string p = ProgressProblem(first.run.output); !p.empty()) problems.push_back(p);
    if (std::string p = SizeProblem(movie, first.files); !p.empty()) problems.push_back(p);
    for (const auto& [name, bytes] : first.files) {
      if (std::string p = TreeProblem(root, name, bytes); !p.empty()) problems.push_back(name + ": " + p);
      if (name.ends_with(".flv") && bytes.size() <= 13) problems.push_back(name + ": an FLV without frames");
    }
    CInputScript doc;
    doc.ResetScript(nullptr, movie.path.c_str());
    if (doc.Load(OpenSwf) != LoadResult::Loaded) {
      problems.push_back("exported, but does not load");
    } else {
      const CTagWalk source(std::span<const uint8_t>(doc.m_vecFileCopy.data(), doc.m_vecFileCopy.size()));
      for (std::string& p : CatalogueProblems(doc, first.files, kept.back()->Path())) problems.push_back(std::move(p));
      for (std::string& p : UndefinedCharacterProblems(doc, source, first.files)) problems.push_back(std::move(p));
    }
    if (kRunOutsideReaders) {
      const Bytes head = ReadFile(movie.path);
      const uint8_t version = head.size() > 3 ? head[3] : 0;
      for (std::string& p : ReaderProblems(root, first.files, version, swfFiles, movie.path)) {
        problems.push_back(std::move(p));
      }
    }
    // Every file of the first tree emptied, so that only a file the client writes again can match.
    for (const auto& [name, bytes] : first.files) fs::resize_file(root + "/" + name, 0);
    const ExportRun second = ClientExportAll(movie.path, root);
    if (second.run.exitCode != 0) {
      problems.push_back("comprobe's export into the same folder failed: " + second.run.output.substr(0, 300));
    } else if (std::string p = TreeDifference(second.files, first.files); !p.empty()) {
      problems.push_back("comprobe's export into the same folder: " + p);
    }
    if (!problems.empty()) {
      ++failed;
      std::string text;
      for (size_t k = 0; k < problems.size() && k < 5; ++k) text += "\n  " + problems[k];
      ADD_FAILURE() << movie.localPath << ":" << text;
    }
  }
  parseBatch();
  if (!kRunOutsideReaders) EXPECT_LE(capped, 3u) << "movies over " << kSecondsPerMovie << " s";
  else EXPECT_EQ(capped, 0u) << "movies over " << kSecondsPerMovie << " s";
  EXPECT_EQ(failed, 0) << "of " << exported << " movies, " << files << " files";
}

INSTANTIATE_TEST_SUITE_P(Shards, BatchCorpus, ::testing::Range(0, kShards));

}  // namespace
