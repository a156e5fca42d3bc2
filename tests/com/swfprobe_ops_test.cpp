// The engine operations as a user runs them through swfprobe: file kinds, projector conversions with the stub
// beside the program, the parse thread's events, save-as against save and under a file size limit, edit-text
// read back by an outside parser, and a temporary folder holding symlinks under well-known names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "engine/document/bitstream.h"
#include "engine/document/records/basic.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"
#include "tests/support/timeline_builder.h"
#include "tests/support/tools.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Runs the swfprobe binary named by TARNWICK_SWFPROBE with the given arguments. Tests that need a
// copy of the program beside its own stub call RunProgram directly instead.
ProgramRun Probe(const std::vector<std::string>& args) { return RunProgram(TARNWICK_SWFPROBE, args); }

// Collects only the bare names directly inside a folder, without recursing, so a test can compare
// a folder's whole contents as a set and notice any extra or partial file a command left behind.
std::set<std::string> EntriesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Matches only a whole line. The leading newline lets the first line match, and the trailing
// newline stops "kind=1" from matching "kind=10". A last line counts only if the program ended it
// with a newline.
bool Has(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// An "error N: meaning" line.
bool HasError(const std::string& output, unsigned code) {
  // Only the start of the line must match, so any meaning text after the colon is accepted. The ":
  // " keeps "error 2" from matching a line that starts "error 23".
  return ("\n" + output).find("\nerror " + std::to_string(code) + ": ") != std::string::npos;
}

// The "progress N" lines, in order.
std::vector<int> Progress(const std::string& output) {
  std::vector<int> values;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 is a prefix test. substr(9) skips the nine characters of "progress ",
    // and stoi throws, failing the test, if no number follows.
    if (line.rfind("progress ", 0) == 0) values.push_back(std::stoi(line.substr(9)));
  }
  return values;
}

// Builds count identical tags with code 77 and a 40-byte zero body, then a show-frame and an end
// tag, so the movie holds count + 2 tags. A count of 400 gives 402 tags.
Bytes ManyTags(size_t count) {
  std::vector<Bytes> tags(count, Tag(77, Bytes(40, 0)));
  tags.push_back(kShowFrameTag);
  tags.push_back(kEndTag);
  return Movie(tags);
}

// DefineEditText 2 with the initial text "0123456789", MaxLength 5 and a colour.
Bytes EditTag() {
  // Fields are written in sequence: character id 2, the bounds, two flag bytes, four colour bytes,
  // MaxLength, the variable name "v", then the initial text.
  const Bytes body = Body([](CBitstream& out) {
    out.PutWord(2);
    WriteRect(out, Rect(0, 2000, 0, 400));
    out.PutByte(0x80 | 0x04 | 0x02);  // HasText, HasTextColor, HasMaxLength
    out.PutByte(0);
    for (uint8_t b : {0x01, 0x02, 0x03, 0xFF}) out.PutByte(b);
    out.PutWord(5);
    out.WriteString("v");
    out.WriteString("0123456789");
  });
  return Tag(37, body);
}

// An image, a shape, an edit text and a sprite with a script: something for every command.
Bytes RichMovie() {
  const Bytes trace = {0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00};  // push "hi"; trace; end
  // Gives the other tests their character ids: 1 is the image for export, 2 the edit text, 3 the
  // shape for bounds, and 4 the placed sprite for name and script.
  return Movie({LosslessTag(1), ShapeTag(3, Rect(0, 400, 20, 220)), EditTag(),
                SpriteTag(4, {Tag(12, trace), kShowFrameTag, kEndTag}), PlaceTag(4, 1), kShowFrameTag, kEndTag},
               8);
}

// Every case must still exit 0, so a file that is no movie is reported as kind=0 rather than as a
// failure of the command.
TEST(SwfprobeOps, KindsOfFiles) {
  CTempFolder folder;
  const Bytes movie = Movie({kShowFrameTag, kEndTag});
  Bytes anyLetter = movie;
  anyLetter[0] = 'Z';  // the first letter is not read
  Bytes shortLength = movie;
  // Overwrites the low byte of the header's length field with 8, so the declared length no longer
  // matches the bytes present and the file must read as kind=0.
  shortLength[4] = 8;
  Bytes lyingTrailer = Projector(Bytes(200, 'M'), movie);
  lyingTrailer[lyingTrailer.size() - 2] = 0x10;  // a movie longer than the file
  Bytes tinyTrailer = Projector(Bytes(200, 'M'), movie);
  // Puts 8 into the trailer four bytes from its end. The case expects this too-small trailer value
  // to be rejected with kind=0.
  tinyTrailer[tinyTrailer.size() - 4] = 8;
  const struct {
    const char* name;
    Bytes bytes;
    const char* kind;
  } cases[] = {
      {"m.swf", movie, "kind=1"},
      {"z.swf", anyLetter, "kind=1"},
      {"compressed.swf", Compress(movie), "kind=1"},
      {"short.swf", shortLength, "kind=0"},
      {"p.exe", Projector(Bytes(200, 'M'), movie), "kind=2"},
      {"text.txt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n', 'x', 'y'}, "kind=0"},
      {"lying.exe", lyingTrailer, "kind=0"},
      {"tiny.exe", tinyTrailer, "kind=0"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Probe({"kind", folder.Write(c.name, c.bytes)});
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_TRUE(Has(run.output, c.kind)) << c.name << ": " << run.output;
  }
  // A path in a folder that does not exist must exit nonzero with error 13 and still print kind=0,
  // so a reader of the kind line gets an answer on failure too.
  const ProgramRun missing = Probe({"kind", "/nonexistent-folder/m.swf"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(HasError(missing.output, 13)) << missing.output;
  EXPECT_TRUE(Has(missing.output, "kind=0")) << missing.output;
}

// A FIFO under a movie's name: kind and info answer at once (a watchdog would kill a wait for a writer), as for a
// file that is no movie.
TEST(SwfprobeOps, AFifoIsAnsweredAtOnce) {
  CTempFolder folder;
  const std::string fifo = folder.Fifo("pipe.swf");
  const ProgramRun kind = RunProgram(TARNWICK_SWFPROBE, {"kind", fifo}, true, 20);
  EXPECT_EQ(kind.exitCode, 0);
  EXPECT_TRUE(Has(kind.output, "kind=0")) << kind.output;
  const ProgramRun info = RunProgram(TARNWICK_SWFPROBE, {"info", fifo}, true, 20);
  // Unlike kind, info exits with 1 on the FIFO while reporting load=0.
  EXPECT_EQ(info.exitCode, 1);
  EXPECT_TRUE(Has(info.output, "load=0")) << info.output;
}

TEST(SwfprobeOps, ProjectorsUseTheStubBesideTheProgram) {
  CTempFolder bin, work;
  const Bytes stub(5000, 0x4D);
  // The program is copied into a folder of its own beside a 5000-byte player.dll, so the projector
  // commands must look for the stub next to the running binary.
  fs::copy_file(TARNWICK_SWFPROBE, bin.Path() + "swfprobe");
  bin.Write("player.dll", stub);
  const std::string probe = bin.Path() + "swfprobe";
  const Bytes movie = RichMovie();
  const std::string swf = work.Write("m.swf", movie);
  ProgramRun run = RunProgram(probe, {"swf2exe", swf, work.Path() + "m.exe"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The written exe must equal, byte for byte, what the test's own Projector builds from the same
  // stub and movie.
  EXPECT_EQ(ReadFile(work.Path() + "m.exe"), Projector(stub, movie));
  EXPECT_TRUE(Has(RunProgram(probe, {"kind", work.Path() + "m.exe"}).output, "kind=2"));
  run = RunProgram(probe, {"exe2swf", work.Path() + "m.exe", work.Path() + "back.swf"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Extracting from the exe must give back the original movie unchanged.
  EXPECT_EQ(ReadFile(work.Path() + "back.swf"), movie);
  // save-as --exe wraps the saved movie with the same stub.
  run = RunProgram(probe, {"save-as", swf, work.Path() + "saved.exe", "--exe"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(work.Path() + "saved.exe"), Projector(stub, movie));
  // The set comparison shows that the three commands left no temporary or partial file in the work
  // folder.
  EXPECT_EQ(EntriesIn(work.Path()), (std::set<std::string>{"m.swf", "m.exe", "back.swf", "saved.exe"}));

  // Without a stub beside the program nothing is written.
  fs::remove(bin.Path() + "player.dll");
  run = RunProgram(probe, {"swf2exe", swf, work.Path() + "other.exe"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(HasError(run.output, 23)) << run.output;
  // The failed conversion leaves the work folder unchanged and writes nothing beside the program
  // either.
  EXPECT_EQ(EntriesIn(work.Path()), (std::set<std::string>{"m.swf", "m.exe", "back.swf", "saved.exe"}));
  EXPECT_EQ(EntriesIn(bin.Path()), (std::set<std::string>{"swfprobe"}));
}

TEST(SwfprobeOps, ParseEventsInOrder) {
  CTempFolder folder;
  const std::string many = folder.Write("many.swf", ManyTags(400));
  ProgramRun run = Probe({"parse", many});
  EXPECT_EQ(run.exitCode, 0);
  std::vector<int> progress = Progress(run.output);
  // Three progress lines are the least that show a start, an end and a step between. The sort
  // check lets values repeat but never go back.
  ASSERT_GE(progress.size(), 3u) << run.output;
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << run.output;
  EXPECT_TRUE(Has(run.output, "ready=1"));
  EXPECT_TRUE(Has(run.output, "fileName=many.swf"));
  // 400 filler tags plus a show-frame and an end tag give 402.
  EXPECT_TRUE(Has(run.output, "tagCount=402"));

  run = Probe({"parse", folder.Path() + "absent.swf"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(HasError(run.output, 2)) << run.output;
  // A missing file still emits the opening progress 0 and nothing more.
  EXPECT_EQ(Progress(run.output), std::vector<int>{0});
  EXPECT_TRUE(Has(run.output, "ready=0"));

  run = Probe({"parse", folder.Write("text.swf", Bytes(64, 'x'))});
  EXPECT_NE(run.exitCode, 0);
  // Sixty-four 'x' bytes are no movie. Error 17 must be printed before progress 100, so the
  // failure is reported first and progress still reaches its end.
  const size_t error = run.output.find("error 17:"), hundred = run.output.find("progress 100\n");
  ASSERT_NE(error, std::string::npos) << run.output;
  EXPECT_NE(hundred, std::string::npos) << run.output;
  EXPECT_LT(error, hundred);
  EXPECT_TRUE(Has(run.output, "ready=0"));

  // The stop is asked from the thread that prints the events, as soon as it has printed the first; the movie is
  // large enough that the parse is still far from its end then.
  run = Probe({"parse", folder.Write("huge.swf", ManyTags(200000)), "--cancel-after", "1"});
  EXPECT_NE(run.exitCode, 0);
  progress = Progress(run.output);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  // A cancelled parse must never report 100. It ends not ready and with a nonzero exit.
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 0) << run.output;
  EXPECT_TRUE(Has(run.output, "ready=0"));
}

TEST(SwfprobeOps, SaveAsEqualsSaveAndFailsWholeUnderASizeLimit) {
  CTempFolder folder;
  const std::string swf = folder.Write("m.swf", ManyTags(300));
  ASSERT_EQ(Probe({"save", swf, folder.Path() + "plain.swf"}).exitCode, 0);
  ASSERT_EQ(Probe({"save-as", swf, folder.Path() + "thread.swf"}).exitCode, 0);
  // The threaded save-as and the plain save must produce identical bytes.
  EXPECT_EQ(ReadFile(folder.Path() + "thread.swf"), ReadFile(folder.Path() + "plain.swf"));

  // The copy is larger than the limit; the save over it fails and leaves it whole.
  const Bytes before = ReadFile(folder.Path() + "plain.swf");
  // The 4096-byte limit only tests a failure if the saved movie is larger; this assertion checks
  // that the 300 filler tags make it so.
  ASSERT_GT(before.size(), 4096u);
  const std::string copy = folder.Write("copy.swf", before);
  const ProgramRun run = Probe({"save-as", swf, copy, "--fsize-limit", "4096"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(HasError(run.output, 23)) << run.output;
  // The existing target keeps its exact bytes, so the failed save may not truncate or partly
  // overwrite it.
  EXPECT_EQ(ReadFile(copy), before);
  // No temporary file from the failed save is left beside the target.
  EXPECT_EQ(EntriesIn(folder.Path()), (std::set<std::string>{"m.swf", "plain.swf", "thread.swf", "copy.swf"}));
}

TEST(SwfprobeOps, EditTextReadsBackInAnOutsideParser) {
  // Skips rather than fails where the outside parser is not installed.
  if (!HaveTool("swfparser")) GTEST_SKIP() << "swfparser is not installed";
  CTempFolder folder;
  const std::string swf = folder.Write("m.swf", RichMovie());
  const struct {
    const char* name;
    std::string text;
    const char* textLine;  // swfparser's InitialText line, or none
    const char* flags;     // HasText, AutoSize, Multiline, MaxLength
  } cases[] = {
      {"longer", "0123456789 and more", "InitialText: '0123456789 and more'", "1 1 1 14"},
      {"shorter", "ab", "InitialText: 'ab'", "1 0 0 0"},
      {"empty", "", nullptr, "0 0 0 0"},
      {"UTF-8", "Grüße ✓", "InitialText: 'Grüße ✓'", "1 1 1 6"},
  };
  for (const auto& c : cases) {
    const std::string out = folder.Path() + "edited.swf";
    // Each case rewrites character 2 of the same source into the same output path, so every case
    // overwrites the previous case's file.
    const ProgramRun run = Probe({"edit-text", swf, "2", c.text, "11223380", out});
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.output;
    const ToolResult parsed = RunTool("swfparser -e " + Quoted(out));
    ASSERT_EQ(parsed.status, 0) << c.name << ": " << parsed.err;
    const std::string& o = parsed.out;
    auto field = [&](const std::string& name) {
      // The search for "    name: " starts at the DefineEditText heading, so a same-named field of
      // an earlier record is not taken; a missing field gives "?". For "    HasText: 1", at + 7 +
      // 6 skips the four spaces, the name and ": ", leaving "1".
      const size_t at = o.find("    " + name + ": ", o.find("DefineEditText:"));
      return at == std::string::npos ? std::string("?") : o.substr(at + name.size() + 6, o.find('\n', at) -
                                                                                         at - name.size() - 6);
    };
    EXPECT_EQ(field("HasText") + " " + field("AutoSize") + " " + field("Multiline") + " " + field("MaxLength"),
              c.flags)
        << c.name << "\n" << o;
    // The colour argument "11223380" read as hex bytes is 0x11, 0x22, 0x33, 0x80, which is 17, 34,
    // 51, 128. This replaces the 1, 2, 3, 255 that EditTag wrote.
    EXPECT_EQ(field("TextColor"), "[17, 34, 51, 128]") << c.name;
    if (c.textLine) {
      EXPECT_NE(o.find(c.textLine), std::string::npos) << c.name << "\n" << o;
    } else {
      // With empty text, the output must hold no InitialText line at all, matching HasText 0.
      EXPECT_EQ(o.find("InitialText"), std::string::npos) << c.name << "\n" << o;
    }
  }
  // Character 3 is the shape, not an edit text, so the command must fail and create no output
  // file.
  const ProgramRun notEdit = Probe({"edit-text", swf, "3", "x", "11223380", folder.Path() + "no.swf"});
  EXPECT_NE(notEdit.exitCode, 0);
  EXPECT_FALSE(fs::exists(folder.Path() + "no.swf"));
}

TEST(SwfprobeOps, CommandsLeaveSymlinksInTheTemporaryFolderAlone) {
  // Three symlinks under the names listed below point at a file in another folder. With TMPDIR set
  // to their folder, every command must succeed without following, replacing or deleting them.
  CTempFolder tmp, work, elsewhere, bin;
  const std::string victim = elsewhere.Write("victim", Bytes{'k', 'e', 'e', 'p'});
  const std::vector<std::string> names = {"_zr_tmpSWF.tp", "@script.tt_", "_zr_tmpTXT.tt"};
  for (const std::string& name : names) fs::create_symlink(victim, tmp.Path() + name);
  fs::copy_file(TARNWICK_SWFPROBE, bin.Path() + "swfprobe");
  // A 300-byte stub lets swf2exe and save-as --exe succeed from the copied program.
  bin.Write("player.dll", Bytes(300, 0x4D));
  const std::string probe = bin.Path() + "swfprobe";
  const std::string swf = work.Write("m.swf", RichMovie());
  const std::string w = work.Path();
  const std::vector<std::vector<std::string>> commands = {
      {"parse", swf},
      {"kind", swf},
      {"swf2exe", swf, w + "m.exe"},
      {"exe2swf", w + "m.exe", w + "back.swf"},
      {"save-as", swf, w + "saved.swf"},
      {"save-as", swf, w + "saved.exe", "--exe"},
      {"name", swf, "4"},
      {"bounds", swf, "3"},
      {"script", swf, "4"},
      {"export", swf, "bmp", "1", w + "image.bmp"},
      {"edit-text", swf, "2", "new", "FF0000FF", w + "edited.swf"},
  };
  // The previous TMPDIR is saved here and, after the loop, put back or unset. The loop uses EXPECT
  // rather than ASSERT, so a failing command cannot return early and skip the restore.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  for (const auto& args : commands) {
    const ProgramRun run = RunProgram(probe, args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.output;
  }
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  // The temporary folder must hold exactly the three symlinks, with nothing added and none
  // removed.
  EXPECT_EQ(EntriesIn(tmp.Path()), std::set<std::string>(names.begin(), names.end()));
  for (const std::string& name : names) {
    EXPECT_TRUE(fs::is_symlink(tmp.Path() + name)) << name;
    // Each link must still point at the same target, and the target's bytes and its folder must be
    // unchanged.
    EXPECT_EQ(fs::read_symlink(tmp.Path() + name), victim) << name;
  }
  EXPECT_EQ(ReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(EntriesIn(elsewhere.Path()), std::set<std::string>{"victim"});
  // What the commands wrote is what they were asked to write.
  const ProgramRun name = RunProgram(probe, {"name", swf, "4"});
  EXPECT_NE(name.output.find("sprite4"), std::string::npos) << name.output;
  const MagickPicture picture = ReadWithMagick(w + "image.bmp");
  EXPECT_EQ(picture.width, 2u) << picture.err;
  EXPECT_EQ(picture.height, 2u);
  const ProgramRun script = RunProgram(probe, {"script", swf, "4"});
  EXPECT_NE(script.output.find("trace(\"hi\")"), std::string::npos) << script.output;
}

}  // namespace
