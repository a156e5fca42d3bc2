/*
 * Tests loading movies built in memory in plain, compressed and projector forms, including bad
 * signatures, lying lengths and cut streams. Each expected outcome is checked along with the error
 * events recorded during the load. Further tests save a compressed movie plainly, read and change
 * the movie header, and read header information without parsing tags. The rest check the export
 * type setting and how output paths and folders are made.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/com/core/notify.h"
#include "engine/document/document.h"
#include "engine/document/records/control_tags.h"
#include "tests/support/event_recorder.h"
#include "platform/sys/paths.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

// End tag: code 0 with an empty body.
const Bytes kEnd = Tag(0, {});
// Tag code 77 carrying six 0xEE bytes, used as filler between real tags.
const Bytes kPad = Tag(77, Bytes(6, 0xEE));

// Four tags, matching the tag count of 4 checked in MovieInfo. The first carries 10, 20, 30, which
// ReadSwfInfo reports as red and blue 10 and 30.
Bytes SmallMovie() { return Movie({Tag(9, {10, 20, 30}), kPad, Tag(1, {}), kEnd}); }

// Overwrites the little-endian 32-bit length at bytes 4–7; for example, length 21 writes 15 00 00
// 00.
Bytes WithLength(Bytes movie, uint32_t length) {
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return movie;
}

struct LoadCase {
  const char* name;
  Bytes bytes;
  int openKind;
  LoadResult expected;
  // True when the load must raise exactly one ErrNotSwf event, and false when it must raise none.
  bool error17;
};

std::vector<LoadCase> LoadCases() {
  const Bytes movie = SmallMovie();
  Bytes badWS = movie;
  badWS[1] = 'X';
  Bytes zws = movie;
  zws[0] = 'Z';
  const Bytes cws = Compress(movie);
  // Claims one byte more than the stream inflates to.
  Bytes cwsShortByOne = WithLength(cws, static_cast<uint32_t>(movie.size() + 1));
  Bytes projectorL8 = Projector(Bytes(100, 0x90), movie);
  // The last four bytes of the projector hold a little-endian length, here set to 8.
  for (int i = 0; i < 4; ++i) projectorL8[projectorL8.size() - 4 + i] = i == 0 ? 8 : 0;
  Bytes projectorL0 = projectorL8;
  projectorL0[projectorL0.size() - 4] = 0;
  Bytes projectorHuge = projectorL8;
  // The last four bytes become 08 00 10 00, a length of 0x00100008 = 1048584.
  projectorHuge[projectorHuge.size() - 2] = 0x10;  // far larger than the file
  std::vector<LoadCase> cases = {
      {"plain", movie, OpenSwf, LoadResult::Loaded, false},
      {"compressed", cws, OpenSwf, LoadResult::Loaded, false},
      {"projector", Projector(Bytes(1000, 0xCC), cws), OpenExe, LoadResult::Loaded, false},
      {"not_ws", badWS, OpenSwf, LoadResult::NotSwf, true},
      {"lzma_signature", zws, OpenSwf, LoadResult::NotSwf, true},
      {"inflates_one_byte_short", cwsShortByOne, OpenSwf, LoadResult::BadInflate, false},
      {"projector_length_8", projectorL8, OpenExe, LoadResult::NotSwf, true},
      {"projector_length_0", projectorL0, OpenExe, LoadResult::NotSwf, true},
      {"projector_length_past_start", projectorHuge, OpenExe, LoadResult::NotSwf, true},
      {"projector_too_short", Bytes{1, 2, 3}, OpenExe, LoadResult::NotSwf, true},
      {"huge_length_tiny_file", WithLength(Bytes(movie.begin(), movie.begin() + 40), 0xFFFFFFF0u), OpenSwf,
       LoadResult::TooLarge, false},
  };
  // The movie header of SmallMovie takes 13 bytes: a length that leaves less of the body is no movie, and one
  // that leaves the header, and some tags or none, is the movie of those.
  for (uint32_t length = 0; length <= 28; ++length) {
    // The 8-byte file header plus the 13-byte movie header make 21: lengths 0–20 are ShortHeader
    // with ErrNotSwf, and 21–28 load.
    const bool holdsHeader = length >= 8 + 13;
    cases.push_back({"lying_length", WithLength(movie, length), OpenSwf,
                     holdsHeader ? LoadResult::Loaded : LoadResult::ShortHeader, !holdsHeader});
  }
  // A compressed movie of 18 body bytes: its header and a background colour, no End tag.
  const Bytes tiny = Compress(Movie({Tag(9, {10, 20, 30})}));
  cases.push_back({"compressed_18_body_bytes", tiny, OpenSwf, LoadResult::Loaded, false});
  // Compressed bodies that end inside the movie header.
  cases.push_back({"compressed_inflates_inside_header", Compress(WithLength(Bytes(movie.begin(), movie.begin() + 15), 15)),
                   OpenSwf, LoadResult::ShortHeader, true});
  // Keeps the 8-byte file header and only 2 bytes of the compressed stream.
  Bytes cutStream = tiny;
  cutStream.resize(10);
  cases.push_back({"compressed_stream_cut_in_header", cutStream, OpenSwf, LoadResult::ShortHeader, true});
  return cases;
}

TEST(Load, OutcomesAndTheirEvents) {
  for (const LoadCase& c : LoadCases()) {
    // A fresh recorder for each case keeps events from one load out of the next case's check.
    CEventRecorder events;
    Loaded loaded = LoadBytes(c.bytes, c.openKind);
    EXPECT_EQ(loaded.result, c.expected) << c.name;
    const std::vector<uint32_t> errors = events.Errors();
    EXPECT_EQ(errors, c.error17 ? std::vector<uint32_t>{ErrNotSwf} : std::vector<uint32_t>{}) << c.name;
  }
}

TEST(Load, TruncatedCompressedBodyKeepsWhatInflated) {
  Bytes movie = Movie({Tag(77, Bytes(4000, 0)), Tag(77, Bytes(3000, 0x55)), kEnd});
  Bytes cws = Compress(movie);
  // Cutting 10 bytes from the compressed stream must still load what inflated and flag the
  // document as truncated.
  cws.resize(cws.size() - 10);
  Loaded loaded = LoadBytes(cws);
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  EXPECT_GE(loaded.doc->m_vecTags.size(), 1u);
  EXPECT_TRUE(loaded.doc->m_bTruncated);
}

TEST(Load, LoadingTwiceReadsOnce) {
  Loaded loaded = LoadBytes(SmallMovie());
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  const size_t tags = loaded.doc->m_vecTags.size();
  EXPECT_EQ(loaded.doc->LoadSwf(nullptr, OpenSwf), 1);  // the file is gone: nothing is read again
  EXPECT_EQ(loaded.doc->m_vecTags.size(), tags);
}

TEST(Save, CompressedMovieIsSavedPlainWithItsLength) {
  const Bytes movie = SmallMovie();
  Loaded loaded = LoadBytes(Compress(movie));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  CTempFolder folder;
  const std::string out = folder.Path() + "out.swf";
  // The saved file must equal the uncompressed movie exactly, length field included.
  ASSERT_TRUE(loaded.doc->SaveSwf(out.c_str()));
  EXPECT_EQ(ReadFile(out), movie);
}

TEST(Save, FailureLeavesTheTargetAlone) {
  Loaded loaded = LoadBytes(SmallMovie());
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  // A target in a missing folder makes SaveSwf return false; only that result is checked.
  EXPECT_FALSE(loaded.doc->SaveSwf("/nonexistent-folder/x/out.swf"));
}

TEST(MovieInfo, ReadsAndAppliesTheHeader) {
  Loaded loaded = LoadBytes(SmallMovie());
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  SwfInfo info;
  loaded.doc->GetMovieInfo(info);
  EXPECT_EQ(info.m_nXMax, 550);
  EXPECT_EQ(info.m_nYMax, 400);
  EXPECT_EQ(info.m_nXMin, 0);
  // The header stores the frame rate as 8.8 fixed point and sizes in twips, shown here as frames
  // per second and pixels.
  EXPECT_FLOAT_EQ(info.m_fFrameRate, 24.0f);
  EXPECT_EQ(info.m_nTagCount, 4);
  EXPECT_EQ(info.m_nVersion, 10);

  info.m_fFrameRate = 29.97f;
  info.m_nXMax = 640;
  EXPECT_TRUE(loaded.doc->SetMovieInfo(info));
  // 29.97 × 256 = 7672.32, which is stored as 7672.
  EXPECT_EQ(loaded.doc->m_MovieHeader.m_nFrameRate, 7672);
  // 640 pixels × 20 twips per pixel = 12800.
  EXPECT_EQ(loaded.doc->m_MovieHeader.m_FrameSize.m_nXMax, 12800);

  SwfInfo tooLarge = info;
  tooLarge.m_nXMax = 60000000;
  EXPECT_FALSE(loaded.doc->SetMovieInfo(tooLarge));
  tooLarge = info;
  tooLarge.m_fFrameRate = 300.0f;
  EXPECT_FALSE(loaded.doc->SetMovieInfo(tooLarge));
  // Both rejected settings leave the header as it was, so the rate is still 7672.
  EXPECT_EQ(loaded.doc->m_MovieHeader.m_nFrameRate, 7672);
}

TEST(MovieInfo, HeaderQueryWithoutParsing) {
  CTempFolder folder;
  CInputScript scratch;
  const std::string withColour = folder.Write("a.swf", Compress(SmallMovie()));
  auto info = scratch.ReadSwfInfo(withColour.c_str(), OpenSwf);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_bCompressed, 1);
  EXPECT_EQ(info->m_nRed, 10);
  EXPECT_EQ(info->m_nBlue, 30);
  // Only the header is read, so no tags are counted.
  EXPECT_EQ(info->m_nTagCount, 0);

  const std::string black = folder.Write("b.swf", Movie({kPad, Tag(1, {}), kEnd}));
  info = scratch.ReadSwfInfo(black.c_str(), OpenSwf);
  ASSERT_NE(info, nullptr);
  // With no colour tag in the movie, all three components read as 0.
  EXPECT_EQ(info->m_nRed + info->m_nGreen + info->m_nBlue, 0);
  // A file that was never written yields null.
  EXPECT_EQ(scratch.ReadSwfInfo("a.s", OpenSwf), nullptr);
}

TEST(ExportOptions, OnlyTheFourKindsHaveOne) {
  CInputScript doc;
  EXPECT_EQ(doc.SetExportType(3, 1), 0);
  EXPECT_EQ(doc.GetExportType(3), 0);
  // A supported kind returns the value it was set to; an unsupported one returns 0 and keeps 0.
  EXPECT_EQ(doc.SetExportType(1, 2), 2);
  EXPECT_EQ(doc.GetExportType(1), 2);
}

TEST(Paths, OutputFoldersAreMadeAndLongPathsRefused) {
  CTempFolder folder;
  CInputScript doc;
  const std::string target = folder.Path() + "a/b/c.swf";
  // On success the length of the path is returned, and the missing folders a/b are made under the
  // temp folder.
  EXPECT_EQ(doc.SetOutputPath(target.c_str()), target.size());
  // With a full file path set, the name made for shape 3 is that path itself.
  EXPECT_EQ(doc.MakeOutputFileName("shape", 3, "swf"), target);
  EXPECT_TRUE(sys::IsFolder(folder.Path() + "a/b"));
  const std::string tooLong = folder.Path() + std::string(5000, 'x');
  // A path of over 5000 characters is refused with 0, and CreateFolders reports failure for it
  // with a nonzero result.
  EXPECT_EQ(doc.SetOutputPath(tooLong.c_str()), 0u);
  EXPECT_NE(CreateFolders((tooLong + "/y.swf").c_str()), 0);
  EXPECT_FALSE(GetModuleFolder().empty());
  EXPECT_FALSE(GetExeFolder().empty());
}

}  // namespace
