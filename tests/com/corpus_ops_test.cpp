// Every movie of the shared corpus through the engine's operations: the projector conversions byte for byte both
// ways, the file kinds, the save thread against a plain save, and the name, bounds and script text of every
// character.
#include <gtest/gtest.h>

#include "engine/actionscript/as1/script_file.h"
#include "engine/com/core/character_info.h"
#include "engine/com/core/file_kind.h"
#include "engine/com/core/parse_thread.h"
#include "engine/com/core/projector.h"
#include "engine/com/core/save_thread.h"
#include "engine/com/core/script_text.h"
#include "engine/document/tag_codes.h"
#include "engine/export/document_handle.h"
#include "tests/support/corpus.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

constexpr int kShards = 8;

std::string Where(const char* what, uint32_t id) { return std::string(what) + " of " + std::to_string(id); }

// The conversions and the kinds; every movie, loadable or not, is a file the projector carries unchanged.
std::string CheckProjector(const CorpusMovie& movie, CTempFolder& folder, const std::string& stub) {
  const Bytes original = ReadFile(movie.path);
  const bool isMovie = movie.signature != "none" && movie.headerLength > 8;
  if (isMovie && GetFlashFileKind(movie.path) != FileKindSwf) return "a movie is not of kind 1";
  const std::string exe = folder.Path() + "m.exe";
  if (!BuildProjectorExeWith(exe, movie.path, stub)) return "swf2exe failed";
  if (ReadFile(exe) != Projector(ReadFile(stub), original)) return "the projector is not stub, movie and trailer";
  if (GetFlashFileKind(exe) != FileKindProjector) return "the projector is not of kind 2";
  const std::string back = folder.Path() + "back.swf";
  if (!ExtractSwfFromExe(back, exe)) return "exe2swf failed";
  if (ReadFile(back) != original) return "exe2swf did not give the movie back";
  return "";
}

// The save thread writes what a plain save writes; names, bounds and scripts answer for every dictionary id.
std::string CheckParsed(const CorpusMovie& movie, CTempFolder& folder, size_t& scripts) {
  std::unique_ptr<CDocumentHandle, void (*)(CDocumentHandle*)> handle(
      CreateDocumentHandle(movie.path.c_str(), OpenSwf, std::make_shared<EngineStatus>()), FreeDocumentHandle);
  if (ParseDocument(handle.get()) <= 0 || !handle->m_bReady) return "";  // refused movies are the loader's tests
  const std::string saved = folder.Path() + "saved.swf";
  auto params = std::make_unique<SaveThreadParams>();
  params->pDocument = handle.get();
  params->strTargetPath = saved;
  if (!SaveAsThreadProc(std::move(params))) return "save-as failed";

  std::lock_guard lock(handle->DocLock());
  CInputScript& doc = *handle->Document();
  if (ReadFile(saved) != doc.BuildSwf()) return "save-as differs from a plain save";

  // Bounds of the catalogue's items are in twips; the operations give pixels.
  auto same = [&](const CFlashItem& item, int kind) {
    CharacterBounds b;
    return GetCharacterBounds(handle.get(), item.m_nCharacterID, b) == kind && b.m_nXMin == item.m_nXmin / 20 &&
           b.m_nXMax == item.m_nXmax / 20 && b.m_nYMin == item.m_nYmin / 20 && b.m_nYMax == item.m_nYmax / 20;
  };
  for (const auto& s : doc.m_Items.m_vecShapes) {
    if (!same(*s, 2)) return Where("bounds", s->m_nCharacterID);
  }
  for (const auto& m : doc.m_Items.m_vecMorphs) {
    if (!same(*m, 3)) return Where("bounds", m->m_nCharacterID);
  }
  for (const auto& t : doc.m_Items.m_vecTexts) {
    if (!same(*t, 7)) return Where("bounds", t->m_nCharacterID);
  }
  for (const auto& b : doc.m_Items.m_vecButtons) {
    if (!same(*b, 8)) return Where("bounds", b->m_nCharacterID);
  }
  // The catalogue measures a sprite over its first two frames, the operations over its first: they agree on a
  // sprite of exactly one frame.
  for (const auto& s : doc.m_Items.m_vecSprites) {
    if (s->m_nFrameCount == 1 && !same(*s, 9)) return Where("bounds", s->m_nCharacterID);
  }
  for (uint32_t id = 1; id < doc.m_vecDictionary.size(); ++id) {
    const TagRecord* entry = doc.m_vecDictionary[id];
    std::string name;
    const int kind = GetCharacterName(handle.get(), id, &name);
    if (!entry) {
      if (kind != -1) return Where("a name of the missing", id);
      continue;
    }
    static const char* const kNames[10] = {"", "image", "shape", "morph", "sound", "video",
                                           "font", "text", "button", "sprite"};
    if (kind < 0 || kind > 9 || (kind > 0 && name != kNames[kind] + std::to_string(id))) return Where("name", id);
    CharacterBounds b;
    if (GetCharacterBounds(handle.get(), id, b) != kind) return Where("bounds kind", id);
    if (movie.script == "AS1/2" && (entry->Code() == TagDefineSprite || entry->Code() == TagDefineButton ||
                                    entry->Code() == TagDefineButton2)) {
      std::string text;
      const size_t length = GetScriptText(handle.get(), id, text, nullptr);
      if (length != text.size() || text != ScriptText(doc, id, 0)) return Where("script", id);
      scripts += text.empty() ? 0 : 1;
    }
  }
  CharacterBounds none;
  if (GetCharacterName(handle.get(), 65536, nullptr) != -1 || GetCharacterBounds(handle.get(), 65536, none) != -1) {
    return "id 65536 has a record";
  }
  return "";
}

class CorpusOps : public ::testing::TestWithParam<int> {};

TEST_P(CorpusOps, ConversionsSavesNamesBoundsAndScripts) {
  const auto& movies = CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  CTempFolder folder;
  Bytes stubBytes(4096);
  for (size_t i = 0; i < stubBytes.size(); ++i) stubBytes[i] = static_cast<uint8_t>(i * 7 + 3);
  stubBytes[0] = 'M';
  stubBytes[1] = 'Z';
  const std::string stub = folder.Write("player.dll", stubBytes);
  size_t checked = 0, failed = 0, scripts = 0;
  for (size_t i = static_cast<size_t>(GetParam()); i < movies.size(); i += kShards) {
    std::string problem;
    // The loader and the decompilers recurse deeply; they run on the engine's stack, as on its threads.
    ASSERT_TRUE(sys::RunOnWorkerStack([&] {
      problem = CheckProjector(movies[i], folder, stub);
      if (problem.empty()) problem = CheckParsed(movies[i], folder, scripts);
    }));
    ++checked;
    if (!problem.empty()) {
      ++failed;
      ADD_FAILURE() << movies[i].localPath << ": " << problem;
    }
  }
  EXPECT_EQ(failed, 0u) << "of " << checked;
  EXPECT_GT(scripts, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusOps, ::testing::Range(0, kShards));

}  // namespace
