#include "platform/sys/input_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/movie_builder.h"

namespace {

using testing_support::CTempFolder;
using testing_support::EndsWithin;

// A regular file is read by position, to its end and no further.
TEST(InputFile, ReadsARegularFileByPosition) {
  CTempFolder folder;
  const sys::CInputFile file(folder.Write("m.swf", {'F', 'W', 'S', 10, 1, 2, 3}));
  ASSERT_TRUE(file.Opened());
  EXPECT_EQ(file.Size(), 7u);
  uint8_t bytes[4] = {};
  size_t got = 0;
  EXPECT_TRUE(file.ReadAt(3, bytes, 3, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{10, 1, 2}));
  EXPECT_FALSE(file.ReadAt(5, bytes, 4, &got));  // two bytes are left
  EXPECT_EQ(got, 2u);
  EXPECT_FALSE(file.ReadAt(100, bytes, 1, &got));
  EXPECT_EQ(got, 0u);
}

// A FIFO, a folder, a device and a missing file are refused, the FIFO without waiting for a writer.
TEST(InputFile, OpensNothingButARegularFile) {
  CTempFolder folder;
  const std::string fifo = folder.Fifo("pipe.swf");
  EXPECT_TRUE(EndsWithin(10, fifo, [&] { EXPECT_FALSE(sys::CInputFile(fifo).Opened()); }));
  for (const std::string& path : {folder.Path(), std::string("/dev/null"), folder.Path() + "absent.swf"}) {
    const sys::CInputFile file(path);
    EXPECT_FALSE(file.Opened()) << path;
    uint8_t byte = 0;
    EXPECT_FALSE(file.ReadAt(0, &byte, 1)) << path;
  }
}

}  // namespace
