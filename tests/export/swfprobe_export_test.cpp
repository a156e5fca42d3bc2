// swfprobe export and frame as a user runs them: one line a file, the files where they were asked for, and an exit
// code that says whether everything was written.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/paths.h"
#include "tests/export/export_fixtures.h"
#include "tests/support/tools.h"

namespace {

using namespace export_fixtures;
using testing_support::CTempFolder;
using testing_support::Movie;
using testing_support::Quoted;
using testing_support::Rect;
using testing_support::RunTool;
using testing_support::ShapeTag;
using testing_support::Tag;
using testing_support::ToolResult;

ToolResult Probe(const std::string& arguments) { return RunTool(Quoted(TARNWICK_SWFPROBE) + " " + arguments); }

class SwfprobeExport : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strMovie = m_Folder.Write("m.swf", Movie({Tag(9, {1, 2, 3}), ShapeTag(1, Rect(0, 20, 0, 20)), Lossless(2, 2, 2),
                                                DefineSound(3), Sprite(4, {Place(1, 1), ShowFrame()}), StreamHead(),
                                                StreamBlock(), Place(4, 1), ShowFrame(),
                                                Tag(56, {0x01, 0x00, 0x01, 0x00, 'a', 0}), End()}));
  }
  std::string Out(const std::string& name) const { return m_Folder.Path() + "/" + name; }

  CTempFolder m_Folder;
  std::string m_strMovie;
};

TEST_F(SwfprobeExport, WritesOneCharacterOrSaysWhyNot) {
  ToolResult run = Probe("export " + Quoted(m_strMovie) + " swf 1 " + Quoted(Out("s.swf")));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "written " + Out("s.swf") + "\n");
  EXPECT_TRUE(sys::IsFile(Out("s.swf")));
  run = Probe("export " + Quoted(m_strMovie) + " swf 77 " + Quoted(Out("none.swf")));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "nothing 77 no-character\n");
  EXPECT_FALSE(sys::IsFile(Out("none.swf")));
  run = Probe("export " + Quoted(m_strMovie) + " swf 1 " + Quoted(Out(std::string(5000, 'x'))));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "nothing 1 no-path\n");
  run = Probe("export " + Quoted(m_strMovie) + " svg-or-else 1 " + Quoted(Out("s.swf")));
  EXPECT_EQ(run.status, 2);
}

TEST_F(SwfprobeExport, AllWritesEachCharacterTheFormFits) {
  ToolResult run = Probe("export " + Quoted(m_strMovie) + " swf all " + Quoted(Out("all")));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "written " + Out("all/shape1.swf") + "\nwritten " + Out("all/image2.swf") + "\nwritten " +
                         Out("all/sound3.swf") + "\nwritten " + Out("all/sprite4.swf") + "\n");
  run = Probe("export " + Quoted(m_strMovie) + " stream-swf all " + Quoted(Out("streams")));
  EXPECT_EQ(run.out, "written " + Out("streams/soundstream0.swf") + "\n");
  run = Probe("export " + Quoted(m_strMovie) + " other all " + Quoted(Out("others")));
  EXPECT_EQ(run.out, "written " + Out("others/other1.swf") + "\n");
  run = Probe("export " + Quoted(m_strMovie) + " other 2 " + Quoted(Out("other2.swf")));
  EXPECT_EQ(run.out, "nothing 2 no-character\n");
}

TEST_F(SwfprobeExport, FramesAndFailedLoads) {
  ToolResult run = Probe("frame " + Quoted(m_strMovie) + " 0 1 " + Quoted(Out("f.swf")));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "written " + Out("f.swf") + "\n");
  run = Probe("frame " + Quoted(m_strMovie) + " 1 1 " + Quoted(Out("g.swf")));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "nothing 1 not-exportable\n");
  Bytes zws = testing_support::ReadFile(m_strMovie);
  zws[0] = 'Z';
  const std::string broken = m_Folder.Write("z.swf", zws);
  run = Probe("export " + Quoted(broken) + " swf all " + Quoted(Out("z")));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("error 17"), std::string::npos);
  run = Probe("frame " + Quoted(broken) + " 0 1 " + Quoted(Out("z.swf")));
  EXPECT_NE(run.status, 0);
}

}  // namespace
