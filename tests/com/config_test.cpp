// The export configuration: the supported formats through each kind's cursor, and the current formats.
#include "engine/com/core/config.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads a kind's cursor until it ends: the formats read, then 0 for the read that ended it.
std::vector<int> Enumerate(CConfig& config, int kind) {
  std::vector<int> read;
  uint8_t format = 0;
  while (config.NextExportType(kind, format)) read.push_back(format);
  read.push_back(format);
  return read;
}

TEST(Config, EnumeratesEachKindFromItsFirstFormat) {
  CConfig config;
  const std::vector<std::vector<int>> expected = {
      {1, 2, 0}, {1, 3, 0}, {1, 0}, {1, 4, 0}, {1, 5, 0}, {1, 0}, {1, 6, 0}, {1, 0}, {1, 0}, {7, 0}, {1, 0}, {6, 8, 0},
  };
  for (int kind = 0; kind < ConfigKindCount; ++kind) EXPECT_EQ(Enumerate(config, kind), expected[kind]) << kind;
  // After the end, a kind starts again from its first format.
  uint8_t format = 0;
  EXPECT_TRUE(config.NextExportType(ConfigImage, format));
  EXPECT_EQ(format, 1);
}

TEST(Config, CursorsAreIndependent) {
  CConfig config;
  uint8_t format = 0;
  ASSERT_TRUE(config.NextExportType(ConfigImage, format));
  while (config.NextExportType(ConfigShape, format)) {
  }
  ASSERT_TRUE(config.NextExportType(ConfigImage, format));
  EXPECT_EQ(format, 2);
  EXPECT_FALSE(config.NextExportType(ConfigKindCount, format));
  EXPECT_EQ(format, 0);
}

TEST(Config, CurrentFormatsStartAtTheDefaultsAndTakeAnyByte) {
  CConfig config;
  EXPECT_EQ(config.GetImageCurExportType(), 2);
  EXPECT_EQ(config.GetShapeCurExportType(), 1);
  EXPECT_EQ(config.GetSoundCurExportType(), 4);
  EXPECT_EQ(config.GetVideoCurExportType(), 5);
  EXPECT_EQ(config.GetTextCurExportType(), 6);
  EXPECT_EQ(config.GetScriptCurExportType(), 7);
  EXPECT_EQ(config.GetLabelCurExportType(), 6);
  EXPECT_EQ(config.GetCurExportType(ConfigMorph), 1);
  EXPECT_TRUE(config.SetCurExportType(ConfigImage, 3));
  EXPECT_EQ(config.GetImageCurExportType(), 3);
  EXPECT_FALSE(config.SetCurExportType(-1, 3));
  EXPECT_EQ(config.GetCurExportType(ConfigKindCount), 0);
}

}  // namespace
