// Loading, dumping and saving when memory runs out: each fails with its error, keeps nothing half made, and
// works again once memory is there.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/document/document_dump.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// A movie with one tag of 4 MB (kept as its bytes).
Bytes LargeMovie() { return Movie({Tag(1000 & 0x3FF, Bytes(4u << 20, 0x55), true), Tag(1, {}), Tag(0, {})}); }

TEST(OutOfMemory, LoadsFailWithTheirError) {
  CTempFolder folder;
  const std::string plain = folder.Write("plain.swf", LargeMovie());
  const std::string packed = folder.Write("packed.swf", Compress(LargeMovie()));
  for (const std::string& path : {plain, packed}) {
    CInputScript doc;
    doc.ResetScript(nullptr, path.c_str());
    {
      const CFailLargeAllocations fail(1u << 20);
      EXPECT_EQ(doc.Load(OpenSwf), LoadResult::OutOfMemory) << path;
    }
    EXPECT_TRUE(doc.m_vecTags.empty());
    EXPECT_TRUE(doc.m_Items.m_vecScripts.empty());
    EXPECT_EQ(doc.Load(OpenSwf), LoadResult::Loaded) << path;
  }
  EXPECT_STREQ(LoadResultText(LoadResult::OutOfMemory), "out of memory");
}

TEST(OutOfMemory, DumpsAndSavesFail) {
  CTempFolder folder;
  const Loaded loaded = LoadBytes(LargeMovie());
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const std::string target = folder.Path() + "/saved.swf";
  EngineFailure failure = EngineFailure::kNone;
  {
    const CFailLargeAllocations fail(1u << 20);
    EXPECT_EQ(DumpDocument(*loaded.doc, &failure), "");
    EXPECT_FALSE(loaded.doc->SaveSwf(target.c_str()));
  }
  EXPECT_EQ(failure, EngineFailure::kOutOfMemory);
  EXPECT_NE(DumpDocument(*loaded.doc, &failure), "");
  EXPECT_EQ(failure, EngineFailure::kNone);
  EXPECT_TRUE(loaded.doc->SaveSwf(target.c_str()));
}

}  // namespace
