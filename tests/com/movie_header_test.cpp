// The header putters' change of a document: only a loaded one, only values its header holds, the background only
// where the movie has one; a change that is made marks the document modified.
#include "engine/com/server/movie_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/document/document.h"
#include "engine/export/document_handle.h"
#include "tests/support/event_recorder.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

struct Header {
  float rate;
  int32_t width, height;
  uint32_t colour;
  bool operator==(const Header&) const = default;
};

Header Read(CDocumentHandle& handle) {
  SwfInfo info;
  handle.Document()->GetMovieInfo(info);
  return {info.m_fFrameRate, info.m_nXMax - info.m_nXMin, info.m_nYMax - info.m_nYMin,
          info.m_nRed | info.m_nGreen << 8 | uint32_t{info.m_nBlue} << 16};
}

class MovieHeader : public ::testing::Test {
 protected:
  // A movie of 550 x 400 pixels at 24 frames a second, with or without a background record (then three frames, so
  // the body is long enough to load).
  CDocumentHandle* Open(bool background) {
    const Bytes movie = background ? Movie({Tag(9, {0x10, 0x20, 0x30}), Tag(1, {}), Tag(0, {})})
                                   : Movie({Tag(1, {}), Tag(1, {}), Tag(1, {}), Tag(0, {})}, 10, 3);
    m_handle = CreateDocumentHandle(m_folder.Write("m.swf", movie).c_str(), OpenSwf);
    return m_handle;
  }
  void TearDown() override { FreeDocumentHandle(m_handle); }

  CEventRecorder m_events;
  CTempFolder m_folder;
  CDocumentHandle* m_handle = nullptr;
};

TEST_F(MovieHeader, ChangesOnlyALoadedDocument) {
  CDocumentHandle* handle = Open(true);
  EXPECT_EQ(ChangeMovieHeader(*handle, HeaderField::Width, 800), S_FALSE);
  EXPECT_EQ(m_events.Errors(), std::vector<uint32_t>{ErrNoDocument});
  EXPECT_EQ(handle->m_bModified, 0);
  // The load reads the header the put did not touch.
  ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
  EXPECT_EQ(Read(*handle), (Header{24.0f, 550, 400, 0x302010}));
}

TEST_F(MovieHeader, AppliesWhatTheHeaderHoldsAndRefusesTheRest) {
  constexpr double kMaxPixels = (1 << 30) / 20 - 1;  // a RECT field holds 31 bits of twips
  const Header start{24.0f, 550, 400, 0x302010};
  struct Case {
    const char* name;
    bool background;
    HeaderField field;
    double value;
    HRESULT hr;
    Header after;
  };
  const Case cases[] = {
      {"rate", true, HeaderField::FrameRate, 29.97, S_OK, {29.96875f, 550, 400, 0x302010}},  // 8.8 fixed point
      {"rate 0", true, HeaderField::FrameRate, 0, S_OK, {0.0f, 550, 400, 0x302010}},
      {"rate 256", true, HeaderField::FrameRate, 256, S_FALSE, start},
      {"rate below 0", true, HeaderField::FrameRate, -1, S_FALSE, start},
      {"rate NaN", true, HeaderField::FrameRate, std::nan(""), S_FALSE, start},
      {"width", true, HeaderField::Width, 800, S_OK, {24.0f, 800, 400, 0x302010}},
      {"width 0", true, HeaderField::Width, 0, S_OK, {24.0f, 0, 400, 0x302010}},
      {"widest", true, HeaderField::Width, kMaxPixels, S_OK, {24.0f, static_cast<int32_t>(kMaxPixels), 400, 0x302010}},
      {"too wide", true, HeaderField::Width, kMaxPixels + 1, S_FALSE, start},
      {"largest ULONG", true, HeaderField::Width, 4294967295.0, S_FALSE, start},
      {"height", true, HeaderField::Height, 300, S_OK, {24.0f, 550, 300, 0x302010}},
      {"too high", true, HeaderField::Height, 4294967295.0, S_FALSE, start},
      {"colour", true, HeaderField::Background, 0xFF112233, S_OK, {24.0f, 550, 400, 0x112233}},
      {"colour without a background", false, HeaderField::Background, 0x112233, S_FALSE, {24.0f, 550, 400, 0}},
      {"rate without a background", false, HeaderField::FrameRate, 12, S_OK, {12.0f, 550, 400, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDocumentHandle* handle = Open(c.background);
    ASSERT_EQ(handle->Document()->LoadSwf(handle, OpenSwf), 1);
    handle->m_bModified = 0;
    EXPECT_EQ(ChangeMovieHeader(*handle, c.field, c.value), c.hr);
    EXPECT_EQ(Read(*handle), c.after);
    EXPECT_EQ(handle->m_bModified, c.hr == S_OK ? 1 : 0);
    FreeDocumentHandle(handle);
    m_handle = nullptr;
  }
  EXPECT_TRUE(m_events.Errors().empty());  // a value refused is no missing document
}

}  // namespace
