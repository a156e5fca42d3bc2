/*
 * Checks how DefineEditText (tag code 37) bodies load, dump and save. Head builds the fixed start
 * of each body, and a table of cases is loaded and expected either as a record whose dump begins
 * with given lines or as its raw bytes. Each case must also save back unchanged. Other tests
 * replace the initial text with a much longer one and reload the saved movie, and compare the
 * shared samples' decoded fields, alignment name included, against their JSON values and their
 * original bytes.
 */
#include <gtest/gtest.h>

#include "engine/document/document_dump.h"
#include "engine/document/records/edit_text.h"
#include "tests/document/tag_samples.h"

namespace {

using namespace testing_support;
using namespace tag_samples;

// It is built from a std::string rather than a C string, so embedded NUL terminators stay in the
// bytes.
Bytes Str(const std::string& text) { return Bytes(text.begin(), text.end()); }

// id 9, an empty RECT, then the two flag bytes.
Bytes Head(uint8_t flags1, uint8_t flags2) { return {9, 0, 0x00, flags1, flags2}; }

// One case: the body after the tag header, whether it loads as a record, and the lines its dump
// starts with.
struct EditTextCase {
  const char* name;
  Bytes body;
  bool kept;
  std::vector<std::string> lines;  // lines its dump must begin with
};

// Trace of text_color_max_length_layout_text: flags 0x80|0x04|0x02 ask for text, colour and max
// length, and 0x20 asks for layout. Colour 1,2,3,4 and max length 50 follow. Layout is align 2,
// margins 1 and 2, indent 3, and leading 0xFFFE read as signed -2. Then come an empty variable
// name and "hi". In short_body the RECT byte 0x08 gives 1 bit per field, so 5+4 = 9 bits, which
// needs a second byte that is not there.
const EditTextCase kCases[] = {
    {"variable_name_only", Cat({Head(0, 0), Str(std::string("v\0", 2))}), true,
     {"id=9", "hasText=0", "variableName=\"v\""}},
    // Font id, then the class name, then the height.
    {"font_and_font_class", Cat({Head(0x01, 0x80), {4, 0}, Str(std::string("Arial\0", 6)), {0xF0, 0},
                                 Str(std::string("\0", 1))}),
     true, {"hasFont=1", "hasFontClass=1", "fontId=4", "fontClass=\"Arial\"", "fontHeight=240"}},
    {"text_color_max_length_layout_text",
     Cat({Head(0x80 | 0x04 | 0x02, 0x20), {1, 2, 3, 4}, {50, 0}, {2, 1, 0, 2, 0, 3, 0, 0xFE, 0xFF},
          Str(std::string("\0hi\0", 4))}),
     true,
     {"hasText=1", "  a=4", "maxLength=50", "align=2", "leftMargin=1", "rightMargin=2", "indent=3", "leading=-2",
      "initialText=\"hi\""}},
    {"flags_kept", Cat({Head(0x7F, 0xDF), {0, 0}, {0, 0}, {1, 2, 3, 4}, {0, 0}, Bytes(9, 0), {0}}), true,
     {"wordWrap=1", "autoSize=1", "useOutlines=1", "hasText=0"}},
    {"text_without_terminator", Cat({Head(0x80, 0), Str(std::string("\0abc", 4))}), false, {}},
    {"short_body", {9, 0, 0x08}, false, {}},
};

class EditTextCases : public ::testing::TestWithParam<EditTextCase> {};

TEST_P(EditTextCases, ReadAndWriteBack) {
  const auto& c = GetParam();
  // Tag code 37 is passed directly, because every case is a DefineEditText body.
  ExpectLoadsAndSavesUnchanged(37, c.body, c.kept, c.lines);
}

INSTANTIATE_TEST_SUITE_P(All, EditTextCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A replaced initial text far longer than the old one is saved whole and reloads.
TEST(EditTextRecords, LongerReplacedTextSavesAndReloads) {
  const Bytes body = Cat({Head(0x80, 0), Str(std::string("v\0old\0", 6))});
  Loaded loaded = LoadBytes(Movie({Tag(37, body), kPad, kEnd}));
  ASSERT_EQ(loaded.result, LoadResult::Loaded);
  auto* text = dynamic_cast<DefineEditTextTag*>(loaded.doc->m_vecTags.at(0).get());
  ASSERT_NE(text, nullptr);
  // The 10003-byte tail makes the body longer than the short tag-header length field can hold, so
  // the save must write the long form.
  const std::string replaced = "new " + std::string(10000 + 3, 'x');
  text->m_strInitialText = replaced;

  CTempFolder folder;
  CInputScript again;
  // BuildSwf rebuilds the movie from the edited records, and it is written to a temporary folder
  // so a fresh document loads it from disk.
  again.ResetScript(nullptr, folder.Write("saved.swf", loaded.doc->BuildSwf()).c_str());
  ASSERT_EQ(again.Load(OpenSwf), LoadResult::Loaded);
  const auto* reloaded = dynamic_cast<const DefineEditTextTag*>(again.m_vecTags.at(0).get());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->m_strInitialText, replaced);
  EXPECT_EQ(reloaded->m_strVariableName, "v");
  // The padding tag after the text must come back with its six 0xEE bytes, which shows the longer
  // tag's length did not shift the following tag.
  EXPECT_EQ(dynamic_cast<const UnknownTag*>(again.m_vecTags.at(1).get())->m_vecBody, Bytes(6, 0xEE));
}

TEST(EditTextSamples, DecodeToTheirValuesAndWriteBack) {
  ForEachDecodedSample({"define-dynamic-text"}, [](const fs::path&, CInputScript& doc, const DecodedSample& sample,
                                                   const json_lite::Value& value) {
    const auto& text = dynamic_cast<const DefineEditTextTag&>(*sample.record);
    EXPECT_EQ(text.m_nCharacterID, value["id"].integer);
    EXPECT_EQ(text.m_Bounds.m_nXMin, value["bounds"]["x_min"].integer);
    EXPECT_EQ(text.m_Bounds.m_nXMax, value["bounds"]["x_max"].integer);
    EXPECT_EQ(text.m_Bounds.m_nYMin, value["bounds"]["y_min"].integer);
    EXPECT_EQ(text.m_Bounds.m_nYMax, value["bounds"]["y_max"].integer);
    const std::pair<uint8_t, const char*> flags[] = {
        {text.m_bWordWrap, "word_wrap"}, {text.m_bMultiline, "multiline"},
        {text.m_bPassword, "password"},  {text.m_bReadOnly, "readonly"},
        {text.m_bAutoSize, "auto_size"}, {text.m_bNoSelect, "no_select"},
        {text.m_bBorder, "border"},      {text.m_bWasStatic, "was_static"},
        {text.m_bHTML, "html"},          {text.m_bUseOutlines, "use_glyph_font"}};
    // Each flag is compared as a boolean, so any nonzero stored value counts as set.
    for (const auto& [flag, name] : flags) EXPECT_EQ(flag != 0, value[name].boolean) << name;
    EXPECT_EQ(text.m_nFontID, value["font_id"].integer);
    EXPECT_EQ(text.m_nFontHeight, value["font_size"].integer);
    EXPECT_EQ(text.m_TextColor.m_nRed, value["color"]["r"].integer);
    EXPECT_EQ(text.m_TextColor.m_nGreen, value["color"]["g"].integer);
    EXPECT_EQ(text.m_TextColor.m_nBlue, value["color"]["b"].integer);
    EXPECT_EQ(text.m_TextColor.m_nAlpha, value["color"]["a"].integer);
    const char* const kAligns[] = {"Left", "Right", "Center", "Justify"};
    // Align indexes kAligns, so a value of 4 or more fails here before it can index out of range.
    ASSERT_LT(text.m_nAlign, 4);
    EXPECT_EQ(kAligns[text.m_nAlign], value["align"].text);
    EXPECT_EQ(text.m_nLeftMargin, value["margin_left"].integer);
    EXPECT_EQ(text.m_nRightMargin, value["margin_right"].integer);
    EXPECT_EQ(text.m_nIndent, value["indent"].integer);
    EXPECT_EQ(text.m_nLeading, value["leading"].integer);
    EXPECT_EQ(text.m_strInitialText, value["text"].text);
    // Writing the decoded record must give back exactly the sample's bytes.
    EXPECT_EQ(WriteBody(doc, sample), sample.body);
  });
}

}  // namespace
