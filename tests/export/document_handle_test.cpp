// The document handle: what it holds before a parse, what freeing it frees, and the timeline writer's pointer.
#include "engine/export/document_handle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// Incremented by each CCountedTimeline constructor and decremented by each destructor, so a test
// can see exactly when a delete ran.
int g_nLiveTimelines = 0;

// Because the destructor overrides the base one, deleting through a CTimeline pointer still
// decrements the counter.
class CCountedTimeline : public CTimeline {
 public:
  CCountedTimeline() { ++g_nLiveTimelines; }
  ~CCountedTimeline() override { --g_nLiveTimelines; }
};

TEST(DocumentHandle, StartsUnparsedAndBindsItsDocument) {
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", Movie({Tag(1, {}), Tag(0, {})}));
  // The file exists but has not been parsed: there are no tags yet, the handle is not ready and
  // its file name is empty.
  CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenExe);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->m_bFileExists, 1);
  EXPECT_EQ(handle->m_nOpenKind, OpenExe);
  EXPECT_EQ(handle->m_nTagCount, 0);
  EXPECT_EQ(handle->m_bReady, 0);
  EXPECT_TRUE(handle->m_strFileName.empty());
  ASSERT_NE(handle->Document(), nullptr);
  // The document points back to its handle, and both share one status object, checked here by
  // comparing addresses.
  EXPECT_EQ(handle->Document()->m_pOwner, handle);
  EXPECT_EQ(handle->Document()->m_strInputPath, path);
  EXPECT_EQ(&handle->Document()->Status(), &handle->Status());
  EXPECT_TRUE(handle->m_pTimeline);
  // The handle starts with one timeline that it alone holds.
  EXPECT_EQ(handle->m_pTimeline.Count(), 1u);
  EXPECT_FALSE(handle->m_ImportScript.HasText());
  EXPECT_STREQ(handle->m_PartScript.LibraryVariable(), "lib");
  FreeDocumentHandle(handle);
  // Freeing a null handle must be accepted.
  FreeDocumentHandle(nullptr);

  // A path that does not exist still yields a handle, with the file marked as absent.
  handle = CreateDocumentHandle((folder.Path() + "/missing.swf").c_str(), OpenSwf);
  EXPECT_EQ(handle->m_bFileExists, 0);
  FreeDocumentHandle(handle);
}

TEST(DocumentHandle, ItemsOfAParsedMovieAreDetachedWhenItGoes) {
  CTempFolder folder;
  const std::string path = folder.Write("m.swf", Movie({ShapeTag(1, Rect(0, 20, 0, 20)), Tag(1, {}), Tag(0, {})}));
  CDocumentHandle* handle = CreateDocumentHandle(path.c_str(), OpenSwf);
  // LoadSwf returns 1 on success.
  ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
  ASSERT_EQ(handle->Document()->m_Items.m_vecShapes.size(), 1u);
  // kept holds its own reference, so the shape outlives the handle.
  CItemPtr<CFlashShape> kept = handle->Document()->m_Items.m_vecShapes.front();
  EXPECT_EQ(kept->m_pDocument, handle);
  // Freeing the handle clears each item's document pointer but leaves the item usable, as the id
  // check shows.
  FreeDocumentHandle(handle);
  EXPECT_EQ(kept->m_pDocument, nullptr);
  EXPECT_EQ(kept->m_nCharacterID, 1u);
}

TEST(DocumentHandle, WaitForParseReturnsWhenTheParseEnds) {
  // A handle can be created without any path.
  CDocumentHandle* handle = CreateDocumentHandle(nullptr, OpenSwf);
  handle->WaitForParse();  // no parse begun: at once
  handle->BeginParse();
  // ended is set before EndParse is called, so a WaitForParse that returned too early would see
  // false.
  std::atomic<bool> ended{false};
  std::thread parse([&] {
    // The delay makes sure the wait really blocks before the parse ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = true;
    handle->EndParse();
  });
  handle->WaitForParse();
  EXPECT_TRUE(ended);
  parse.join();
  FreeDocumentHandle(handle);
}

TEST(TimelinePtr, CountsItsBlockAndOnlyTheBaseReleaseDeletes) {
  {
    CTimelinePtr pointer(new CCountedTimeline);
    EXPECT_EQ(g_nLiveTimelines, 1);
    // CTimelinePtr's own Release hides the base one and leaves both the count and the object
    // unchanged.
    pointer.Release();  // traces only
    EXPECT_EQ(pointer.Count(), 1u);
    EXPECT_EQ(g_nLiveTimelines, 1);
    // The qualified call reaches the base Release, which drops the count to zero and deletes the
    // timeline.
    pointer.CRefCountPtr<CTimeline>::Release();
    EXPECT_FALSE(pointer);
    EXPECT_EQ(g_nLiveTimelines, 0);
    pointer.CRefCountPtr<CTimeline>::Release();  // holds nothing: nothing happens
  }
  {
    CTimelinePtr pointer(new CCountedTimeline);
    // A pointer built from null holds nothing and tests false.
    CTimelinePtr empty(nullptr);
    EXPECT_FALSE(empty);
  }
  EXPECT_EQ(g_nLiveTimelines, 0);  // the destructor released through the base
  CTimelinePtr made;
  // CreateTimeline fills the pointer it is given; a count of 1 afterwards shows the new timeline
  // is not shared.
  CreateTimeline(made);
  EXPECT_TRUE(made);
  CreateTimeline(made);  // the first one goes
  EXPECT_EQ(made.Count(), 1u);
}

}  // namespace
