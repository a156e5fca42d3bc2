// The label, action and sound layers, and the number and script texts every statement is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/export/timeline_writer.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

// The lines that hold `text`.
size_t Containing(const std::vector<std::string>& lines, const std::string& text) {
  // Counts the lines that hold text anywhere in them, not just at the start.
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
    return line.find(text) != std::string::npos;
  }));
}

// Returns the lines from the first exact match of first to the end, or none if it never appears.
std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& first) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == first) return std::vector<std::string>(lines.begin() + i, lines.end());
  }
  return {};
}

TEST(ProcessFrameLabel, PutsLabelsOnOneLayerAndFurtherLabelsOfAFrameOnTheirOwn) {
  // Frame 3 has four labels, the third one empty. Only a and b are written; c, after the empty
  // label, is dropped.
  CFrameSet frames(8);
  frames.Place(0, 1, 1);
  frames.Label(0, "start");
  frames.Label(5, "end", 1);
  frames.Label(3, "a");
  frames.Label(3, "b");
  frames.Label(3, "");  // ends the frame's labels
  frames.Label(3, "c");
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  const std::vector<std::string> labels = After(written.lines, "tl.layers[0].name='dlabel';");
  // The first eight lines put one label per frame on layer 'dlabel'. A frame's second label goes
  // on a new layer whose name starts with 'dlabel_'.
  ASSERT_GE(labels.size(), 15u);
  const std::vector<std::string> expected = {
      "tl.layers[0].name='dlabel';",
      "tl.layers[0].frames[0].name='start';",
      "tl.layers[0].frames[0].labelType='name';",
      "tl.convertToBlankKeyframes(3);",
      "tl.layers[0].frames[3].name='a';",
      "tl.layers[0].frames[3].labelType='name';",
      "tl.setSelectedLayers(0);",
      "tl.addNewLayer();",
  };
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 8), expected);
  EXPECT_EQ(labels[8].rfind("tl.layers[0].name='dlabel_", 0), 0u) << labels[8];
  // On that new layer, frame 3 gets 'b' and frame 5 gets 'end'. The flag given to Label makes
  // 'end' an anchor.
  const std::vector<std::string> rest = {"tl.convertToBlankKeyframes(3);", "tl.layers[0].frames[3].name='b';",
                                         "tl.layers[0].frames[3].labelType='name';", "tl.convertToBlankKeyframes(5);",
                                         "tl.layers[0].frames[5].name='end';",
                                         "tl.layers[0].frames[5].labelType='anchor';"};
  EXPECT_EQ(std::vector<std::string>(labels.begin() + 9, labels.begin() + 15), rest);
  EXPECT_EQ(CountLine(written.lines, "tl.layers[0].frames[3].name='c';"), 0u);
  // The further layers' numbers are the same whenever the timeline is written.
  EXPECT_EQ(WriteTimeline(frames).script, written.script);
}

TEST(ProcessFrameAction, KeepsTheScriptsLinesInsideItsLiteral) {
  CFrameSet frames(2);
  // Line breaks, double quotes, single quotes and backslashes are all escaped into one
  // double-quoted literal, so the line comment after the brace stays inside the string.
  frames.Action(0, "if (a) {\r\n\tb = \"it's\\n\";\r\n} // end if\r\nstop();\r\n");
  frames.Action(1, "x = '\xe4\xb8\xad';");
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  EXPECT_TRUE(InOrder(written.lines, {
      "tl.setSelectedLayers(0);", "tl.addNewLayer();", "tl.layers[0].name='daction';",
      "tl.layers[0].frames[0].actionScript =\"if (a) {\\r\\n\\tb = \\\"it\\'s\\\\n\\\";\\r\\n} // end if\\r\\nstop();\\r\\n\";",
      "tl.convertToBlankKeyframes(1);",
      "tl.layers[0].frames[1].actionScript =\"x = \\'\\u4E2D\\';\";",
  }));
  // A null script gives empty text.
  EXPECT_EQ(CTimeline::ProcessActionScriptCode(nullptr), "");
}

TEST(ProcessSound, WritesSyncLoopsAndEnvelopes) {
  CFrameSet frames(3);
  SoundInfo& fadeIn = frames.NewSoundInfo();
  fadeIn.m_bSyncStop = 1;
  fadeIn.m_bHasLoops = 1;
  fadeIn.m_nLoopCount = 3;
  fadeIn.m_bHasEnvelope = 1;
  // Both channels rising from 0 to 32768 are written as 'fade in'. Loops give soundLoopMode
  // 'repeat' with the count 3.
  fadeIn.m_vecEnvelope = {{0, 0, 0}, {44100, 32768, 32768}};
  frames.Sound(0, 7).m_pInfo = &fadeIn;
  frames.Sound(0, 8);  // no information: event, no effect
  frames.Sound(1, 0, true);
  SoundInfo& start = frames.NewSoundInfo();
  start.m_bSyncNoMultiple = 1;
  start.m_bHasEnvelope = 1;
  // Left falling from 32768 to 0 while right rises is written as 'fade left to right'. No-multiple
  // sync is written as 'start'.
  start.m_vecEnvelope = {{0, 32768, 0}, {10, 0, 32768}};
  frames.Sound(2, 9).m_pInfo = &start;
  frames.Sound(2, 10).m_pInfo = &frames.NewSoundInfo();
  frames.Sound(2, 11).m_strName.clear();  // an id without definition has no name
  const WrittenTimeline written = WriteTimeline(frames);
  ASSERT_EQ(written.code, 0) << written.failure;
  const std::vector<std::string> expected = {
      "tl.layers[0].name='dsound';",
      "tl.layers[0].frames[0].soundName='sound7';",
      "tl.layers[0].frames[0].soundSync='stop';",
      "tl.layers[0].frames[0].soundLoopMode='repeat';",
      "tl.layers[0].frames[0].soundLoop=3;",
      "tl.layers[0].frames[0].soundEffect='fade in';",
      "tl.layers[0].frames[0].soundName='sound8';",
      "tl.layers[0].frames[0].soundSync='event';",
      "tl.layers[0].frames[0].soundEffect='none';",
      "tl.convertToBlankKeyframes(1);",
      "tl.layers[0].frames[1].soundName='soundstream0';",
      "tl.layers[0].frames[1].soundSync='stream';",
      "tl.layers[0].frames[1].soundEffect='none';",
      "tl.convertToBlankKeyframes(2);",
      "tl.layers[0].frames[2].soundName='sound9';",
      "tl.layers[0].frames[2].soundSync='start';",
      "tl.layers[0].frames[2].soundEffect='fade left to right';",
      "tl.layers[0].frames[2].soundName='sound10';",
      "tl.layers[0].frames[2].soundSync='event';",
      "tl.layers[0].frames[2].soundEffect='none';",
  };
  // Compares only the sound layer, from its name line onward, cut to the expected length.
  std::vector<std::string> sounds = After(written.lines, expected[0]);
  ASSERT_GE(sounds.size(), expected.size());
  sounds.resize(expected.size());
  EXPECT_EQ(sounds, expected);
  // A sound without a library item is left out.
  EXPECT_EQ(Containing(written.lines, "soundName=''"), 0u);
}

TEST(ProcessSound, LeavesOutTheSoundsTheLibraryDoesNotHold) {
  CFrameSet frames(3);
  frames.Sound(0, 7);
  frames.Sound(1, 8);
  frames.Sound(1, 9);
  CTimeline writer;
  writer.SetProgressSink(nullptr);
  writer.ResetFrames(frames.Frames());
  // Only names the predicate accepts are written. sound7 and sound8 are dropped, so frame 0 gets
  // no sound keyframe and frame 1 keeps only sound9.
  writer.SetLibraryItems([](const std::string& name) { return name == "sound9"; });
  ASSERT_EQ(writer.PerformFrames(), 0);
  const std::vector<std::string> lines = ScriptLines(writer.Script());
  EXPECT_EQ(Containing(lines, "frames[0].sound"), 0u);  // no keyframe of sounds at all in frame 0
  EXPECT_EQ(CountLine(lines, "tl.convertToBlankKeyframes(0);"), 0u);
  EXPECT_TRUE(InOrder(lines, {"tl.convertToBlankKeyframes(1);", "tl.layers[0].frames[1].soundName='sound9';"}));
  EXPECT_EQ(Containing(lines, "sound8"), 0u);
}

TEST(NumberToText, WritesNumbersAsTheScriptsDo) {
  struct Case {
    double value;
    const char* text;
  };
  // Six significant digits and three-digit exponents. Infinity and NaN give "0", and negative zero
  // keeps its sign.
  const Case cases[] = {
      {2.5, "2.5"},         {5.0, "5"},           {0.5, "0.5"},         {12.3456789, "12.3457"},
      {1234567, "1.23457e+006"}, {0.00001, "1e-005"}, {-3.25e-7, "-3.25e-007"}, {1e100, "1e+100"},
      {-0.0, "-0"},         {std::numeric_limits<double>::infinity(), "0"}, {std::nan(""), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(CTimeline::NumberToText(c.value), c.text) << c.value;
  // Float, int, uint16 and a pointer to uint32 are written without decimals. FixedText writes six
  // decimals and turns negative infinity into zero.
  EXPECT_EQ(CTimeline::NumberToText(1.0f), "1");
  EXPECT_EQ(CTimeline::NumberToText(-3), "-3");
  EXPECT_EQ(CTimeline::NumberToText(static_cast<uint16_t>(65535)), "65535");
  const uint32_t big = 4000000000u;
  EXPECT_EQ(CTimeline::NumberToText(&big), "4000000000");
  EXPECT_EQ(CTimeline::FixedText(0.5), "0.500000");
  EXPECT_EQ(CTimeline::FixedText(-std::numeric_limits<double>::infinity()), "0.000000");
}

}  // namespace
