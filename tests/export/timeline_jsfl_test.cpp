// The scripts of a timeline that uses every kind of statement, read back by an ECMAScript parser nobody here
// wrote (acorn): they parse, are ASCII, read no undeclared name, and every text from the movie comes back from
// its literal unchanged, whatever characters it holds.
#include <gtest/gtest.h>

#include <map>

#include "engine/export/timeline_writer.h"
#include "platform/sys/text.h"
#include "tests/support/movie_builder.h"
#include "tests/support/timeline_frames.h"

namespace {

using namespace testing_support;

// Apostrophe, quote, backslash, CR, LF, U+2019, U+4E2D, U+2028 and a tab, as UTF-8; and one old 8-bit text.
const std::string kHostile = "a'b\"c\\d\re\nf\xe2\x80\x99g\xe4\xb8\xadh\xe2\x80\xa8i\tj";
const std::string kLatin = "caf\xe9 \x92";

// Frames with each filter kind, a mask, morph runs, buttons, edit texts, labels twice in a frame, scripts,
// sounds and removals; every movie text is `text` with a suffix telling it apart.
void BuildEverything(CFrameSet& frames, const std::string& text, std::map<std::string, std::string>& sources) {
  PlacementCopy& shape = frames.Place(0, 1, 1, "sprite", {0, 0, 10, 0, 10}, 20, 20);
  shape.m_bHasName = 1;
  shape.m_strName = sources["d1 0 newSel name"] = text + "1";
  shape.m_bHasClipActions = 1;
  shape.m_strClipActions = sources["d1 0 newSel actionScript"] = "onClipEvent(load)\n{\n\tx = \"" + text + "\";\n}\n";
  FilterList& filters = frames.NewFilters();
  for (uint8_t id = 0; id < 8; ++id) {
    FilterRecord& f = filters.emplace_back();
    f.m_nFilterID = id;
    if (id == 0) f.m_DropShadow = DropShadowFilter{};
    if (id == 1) f.m_Blur = BlurFilter{};
    if (id == 2) f.m_Glow = GlowFilter{};
    if (id == 3) f.m_Bevel = BevelFilter{};
    if (id == 4 || id == 7) f.m_Gradient = GradientFilter{{{1, 2, 3, 4}, {5, 6, 7, 8}}, {0, 255}};
    if (id == 5) f.m_Convolution = ConvolutionFilter{};
    if (id == 6) f.m_ColorMatrix = ColorMatrixFilter{};
  }
  shape.m_bHasFilterList = 1;
  shape.m_pFilters = &filters;
  shape.m_nFilterCount = 8;
  frames.Move(1, 1, 40, 40).m_bHasColorTransform = 1;

  PlacementCopy& mask = frames.Place(0, 2, 2);
  mask.m_bHasClipDepth = 1;
  mask.m_nClipDepth = 65535;
  frames.Place(0, 3, 3, "morph");
  frames.Move(1, 3).m_bHasRatio = 1;
  frames.Place(2, 3, 3, "morph");

  DefineEditTextTag* field = nullptr;
  PlacementCopy& edit = frames.PlaceText(1, 4, 4, &field);
  field->m_strVariableName = sources["d4 1 tx variableName"] = text + "2";
  field->m_strInitialText = "<p><b>" + text + "3</b></p>";
  field->m_bHTML = 1;
  sources["d4 1 r0 characters"] = text + "3";
  edit.m_pEditText->m_strFontName = sources["d4 1 ta face"] = text + "4";
  edit.m_bHasName = 1;
  edit.m_strName = sources["d4 1 newSel name"] = text + "5";

  PlacementCopy& button = frames.Place(2, 5, 5, "button");
  button.m_strButtonActions = sources["d5 2 newSel actionScript"] = "on(release)\n{\n\tgetURL(\"" + text + "\");\n}";
  button.m_bHasName = 1;
  button.m_strName = sources["d5 2 newSel name"] = text + "6";

  frames.Label(0, sources["dlabel 0 frame name"] = text + "7");
  frames.Label(0, text + "8");  // a further label of the same frame, on a layer of its own
  frames.Action(1, sources["daction 1 frame actionScript"] = "if (a) {\n\tb();\n} // end if\nc = '" + text + "';\n");
  frames.Sound(2, 9);
  frames.Remove(1, 2);
}

TEST(TimelineScripts, ParseAndGiveBackEveryText) {
  CTempFolder folder;
  std::vector<std::string> files;
  std::vector<std::map<std::string, std::string>> sources;
  for (const std::string& text : {kHostile, kLatin}) {
    for (int type : {0, 12}) {
      CFrameSet frames(3);
      sources.emplace_back();
      BuildEverything(frames, text, sources.back());
      CTimeline writer;
      writer.SetProgressSink(nullptr);
      const std::string path = folder.Path() + "t" + std::to_string(files.size()) + ".jsfl";
      ASSERT_EQ(writer.ResetFileName(path.c_str()), 0);
      writer.ResetFrames(frames.Frames());
      writer.ResetRemoveObject(frames.Removals());
      writer.ResetType(type);
      ASSERT_EQ(writer.FlushToFile(true), 0) << writer.FailureText();
      if (type != 0) {
        const Bytes script = ReadFile(path);
        const std::string withHeader = WithLibraryHeader(std::string(script.begin(), script.end()));
        folder.Write("t" + std::to_string(files.size()) + ".jsfl", Bytes(withHeader.begin(), withHeader.end()));
      }
      files.push_back(path);
    }
  }
  const JsflCheck check = CheckJsfl(files);
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.parsed, files.size());
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  std::map<std::string, std::map<std::string, std::u16string>> byFile;
  for (const JsflCheck::Text& t : check.texts) {
    byFile[t.file][t.layer + " " + t.frame + " " + t.target + " " + t.property] = t.value;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& texts = byFile[files[i]];
    for (const auto& [where, source] : sources[i]) {
      const auto found = texts.find(where);
      ASSERT_NE(found, texts.end()) << files[i] << ": " << where;
      EXPECT_EQ(found->second, sys::AnsiToWide(source)) << files[i] << ": " << where;
    }
  }
}

}  // namespace
