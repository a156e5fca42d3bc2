// swfprobe export and frame as a user runs them: one line a file, the files where they were asked for, and an exit
// code that says whether everything was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Runs the swfprobe binary at its build-time path, quoted, with the given argument string and
// returns its exit status and captured output.
ToolResult Probe(const std::string& arguments) { return RunTool(Quoted(TARNWICK_SWFPROBE) + " " + arguments); }

class SwfprobeExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Characters 1 to 4 are a shape, a lossless image, a sound and a sprite that places character
    // 1; a sound stream head and block follow, then sprite 4 is placed on the one main frame. The
    // expected file names below (shape1, image2, sound3, sprite4, soundstream0, other1) follow
    // these ids.
    m_strMovie = m_Folder.Write("m.swf", Movie({Tag(9, {1, 2, 3}), ShapeTag(1, Rect(0, 20, 0, 20)), Lossless(2, 2, 2),
                                                DefineSound(3), Sprite(4, {Place(1, 1), ShowFrame()}), StreamHead(),
                                                StreamBlock(), Place(4, 1), ShowFrame(),
                                                Tag(56, {0x01, 0x00, 0x01, 0x00, 'a', 0}), End()}));
  }
  // Joins with '/', so a name such as "all/shape1.swf" reaches into a subfolder that a batch
  // export created.
  std::string Out(const std::string& name) const { return m_Folder.Path() + "/" + name; }

  CTempFolder m_Folder;
  std::string m_strMovie;
};

// A failed export still prints one line naming the id and a reason, exits nonzero and leaves no
// file. An unknown form exits with 2, a status kept apart from a failed write.
TEST_F(SwfprobeExport, WritesOneCharacterOrSaysWhyNot) {
  ToolResult run = Probe("export " + Quoted(m_strMovie) + " swf 1 " + Quoted(Out("s.swf")));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "written " + Out("s.swf") + "\n");
  EXPECT_TRUE(sys::IsFile(Out("s.swf")));
  run = Probe("export " + Quoted(m_strMovie) + " swf 77 " + Quoted(Out("none.swf")));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "nothing 77 no-character\n");
  EXPECT_FALSE(sys::IsFile(Out("none.swf")));
  // A 5000-character file name is refused as "no-path" before anything is written.
  run = Probe("export " + Quoted(m_strMovie) + " swf 1 " + Quoted(Out(std::string(5000, 'x'))));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "nothing 1 no-path\n");
  run = Probe("export " + Quoted(m_strMovie) + " svg-or-else 1 " + Quoted(Out("s.swf")));
  EXPECT_EQ(run.status, 2);
}

// With "all" the OUT argument is a folder, and each file in it is named by kind and id, listed in
// id order.
TEST_F(SwfprobeExport, AllWritesEachCharacterTheFormFits) {
  ToolResult run = Probe("export " + Quoted(m_strMovie) + " swf all " + Quoted(Out("all")));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "written " + Out("all/shape1.swf") + "\nwritten " + Out("all/image2.swf") + "\nwritten " +
                         Out("all/sound3.swf") + "\nwritten " + Out("all/sprite4.swf") + "\n");
  // Sound streams have no character id, so they are numbered from 0.
  run = Probe("export " + Quoted(m_strMovie) + " stream-swf all " + Quoted(Out("streams")));
  EXPECT_EQ(run.out, "written " + Out("streams/soundstream0.swf") + "\n");
  run = Probe("export " + Quoted(m_strMovie) + " other all " + Quoted(Out("others")));
  EXPECT_EQ(run.out, "written " + Out("others/other1.swf") + "\n");
  // The same id gives different reasons: "no-character" when the form has no character of that
  // kind, and "not-exportable" when the character exists but the form cannot write it (image 2 as
  // svg).
  run = Probe("export " + Quoted(m_strMovie) + " other 2 " + Quoted(Out("other2.swf")));
  EXPECT_EQ(run.out, "nothing 2 no-character\n");
  run = Probe("export " + Quoted(m_strMovie) + " svg all " + Quoted(Out("svg")));
  EXPECT_EQ(run.out, "written " + Out("svg/shape1.svg") + "\n");
  run = Probe("export " + Quoted(m_strMovie) + " svg 2 " + Quoted(Out("image.svg")));
  EXPECT_EQ(run.out, "nothing 2 not-exportable\n");
}

TEST_F(SwfprobeExport, FramesAndFailedLoads) {
  // The first number names the timeline, 0 for the main one and a sprite id otherwise; the shape 1
  // is refused as not-exportable.
  ToolResult run = Probe("frame " + Quoted(m_strMovie) + " 0 1 " + Quoted(Out("f.swf")));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "written " + Out("f.swf") + "\n");
  run = Probe("frame " + Quoted(m_strMovie) + " 1 1 " + Quoted(Out("g.swf")));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "nothing 1 not-exportable\n");
  run = Probe("frame " + Quoted(m_strMovie) + " 4 1 " + Quoted(Out("f.svg")) + " --svg");
  EXPECT_EQ(run.out, "written " + Out("f.svg") + "\n");
  EXPECT_EQ(testing_support::ReadFile(Out("f.svg")).at(0), '<');
  Bytes zws = testing_support::ReadFile(m_strMovie);
  // A leading 'Z' makes the header claim a compressed body that the bytes do not hold, so loading
  // fails and the tool reports the load error instead of writing.
  zws[0] = 'Z';
  const std::string broken = m_Folder.Write("z.swf", zws);
  run = Probe("export " + Quoted(broken) + " swf all " + Quoted(Out("z")));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("error 17"), std::string::npos);
  run = Probe("frame " + Quoted(broken) + " 0 1 " + Quoted(Out("z.swf")));
  EXPECT_NE(run.status, 0);
}

// The media forms write each file under the name the batch gives it, and check what the file holds.
TEST_F(SwfprobeExport, MediaFormsWriteTheirFilesUnderTheBatchNames) {
  struct Case {
    const char* arguments;  // after the movie: FORM ID OUT [options]
    const char* folder;
    std::vector<std::string> written;
  };
  // The flv and txt batches find nothing to write but still exit 0 with empty output. Images
  // default to bmp, and sounds come out as mp3.
  const Case cases[] = {
      {"native all", "n", {"image2.bmp", "sound3.mp3"}},
      {"native all --image pcx", "p", {"image2.pcx", "sound3.mp3"}},
      {"native all --image png", "g", {"image2.png", "sound3.mp3"}},
      {"stream all", "s", {"soundstream0.wav"}},
      {"flv all", "v", {}},
      {"txt all", "t", {}},
  };
  for (const Case& c : cases) {
    std::string arguments = c.arguments;
    // This finds the second space, which splits FORM ID from the options, because the options must
    // follow OUT. For "native all --image pcx" it finds 10, giving "native all" and " --image
    // pcx". With no second space it finds npos, so the options are empty and the whole string is
    // kept.
    const size_t space = arguments.find(' ', arguments.find(' ') + 1);
    const std::string options = space == std::string::npos ? "" : arguments.substr(space);
    arguments = arguments.substr(0, space);
    const ToolResult run =
        Probe("export " + Quoted(m_strMovie) + " " + arguments + " " + Quoted(Out(c.folder)) + options);
    std::string expected;
    for (const std::string& name : c.written) expected += "written " + Out(c.folder) + "/" + name + "\n";
    EXPECT_EQ(run.status, 0) << c.arguments;
    EXPECT_EQ(run.out, expected) << c.arguments;
    for (const std::string& name : c.written) {
      EXPECT_TRUE(sys::IsFile(Out(c.folder) + "/" + name)) << c.arguments << " " << name;
    }
  }
  const Bytes png = testing_support::ReadFile(Out("g/image2.png"));
  // The PNG signature is 8 bytes, and bytes 1 and 2 of it are 'P' and 'N'.
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(png[2], 'N');
  ToolResult run = Probe("export " + Quoted(m_strMovie) + " flv 1 " + Quoted(Out("shape.flv")));
  EXPECT_EQ(run.out, "nothing 1 not-exportable\n");
  run = Probe("export " + Quoted(m_strMovie) + " txt 3 " + Quoted(Out("sound.txt")));
  EXPECT_EQ(run.out, "nothing 3 not-exportable\n");
  // gif is not an accepted image option, so the usage status 2 is returned before any file is
  // made.
  run = Probe("export " + Quoted(m_strMovie) + " native 2 " + Quoted(Out("x.gif")) + " --image gif");
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(sys::IsFile(Out("x.gif")));
}

}  // namespace
