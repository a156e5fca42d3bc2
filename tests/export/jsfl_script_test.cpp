// The JSFL script buffer: its headers, statements, file appends, and texts longer than its capacity.
#include "engine/export/jsfl_script.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/export/jsfl_literal.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace testing_support;

TEST(JsflScript, HeadersAreTheScriptPrologues) {
  CJsflScript script;
  EXPECT_FALSE(script.HasText());
  EXPECT_EQ(script.GetLength(), 0);
  // Each Begin call replaces the whole text: the library prologue checked below holds nothing of
  // this one.
  script.BeginScript(kJsflScriptCapacity);
  EXPECT_EQ(script.Text(),
            "\nfl.outputPanel.clear();\nvar doc=fl.getDocumentDOM();\nvar tl=doc.getTimeline();\n"
            "var lib=doc.library;\nvar newSel=new Array();\nvar is,li,ci,pi,tx,r0,nr,cx,cy;\n\n");
  script.BeginLibraryScript(kJsflScriptCapacity);
  EXPECT_EQ(script.Text(),
            "// fl.enableImmediateUpdates();\nvar doc=fl.getDocumentDOM();\nvar tl=doc.getTimeline();\n"
            "var lib=doc.library;\nvar newSel=new Array();\n"
            "var layerindex,parentlayerindex,layerbox,curLayers,kk,si,li,ci,pi,tx,r0,nr,cx,cy;\n\n");
  // Free empties the buffer, so its length is back to 0.
  script.Free();
  EXPECT_EQ(script.GetLength(), 0);
}

TEST(JsflScript, Statements) {
  CJsflScript script;
  script.Create(kJsflScriptCapacity, "x;\n");
  // With 3 nothing is appended and 0 is returned; with 1 the save statement is appended and 1 is
  // returned, as the expected text shows.
  EXPECT_EQ(script.AppendOutputPanel(3), 0);
  EXPECT_EQ(script.AppendOutputPanel(1), 1);
  script.AppendDocumentSize(550, 400);
  // The expected text reads 24, the value's low byte, so the bits above it do not reach the
  // script.
  script.AppendFrameRate(0x10018);
  // A component of 0x100 comes out as 00, so 255, 128, 0x100 give #FF8000.
  script.AppendBackgroundColor(255, 128, 0x100);
  script.AppendLinkage("sprite3", "my\"id\\\n\xe2\x82\xac");
  EXPECT_EQ(script.Text(),
            "x;\nfl.outputPanel.save();\ndoc.width=550;\ndoc.height=400;\ndoc.frameRate=24;\n"
            "doc.backgroundColor=\"#FF8000\";\nli=lib.items[lib.findItemIndex(\"sprite3\")];\n"
            "li.linkageExportForRS=true;\nli.linkageExportInFirstFrame=true;\n"
            "li.linkageIdentifier=\"my\\\"id\\\\\\n\\u20AC\";\n");
}

TEST(JsflScript, LiteralsArePlainAscii) {
  // Windows-1252 bytes that are not UTF-8, a character beyond the BMP, controls and quotes.
  EXPECT_EQ(JsflLiteral("a\x92" "b"), "a\\u2019b");
  EXPECT_EQ(JsflLiteral("\xf0\x9f\x98\x80"), "\\uD83D\\uDE00");
  EXPECT_EQ(JsflLiteral("'\t\r\x01"), "\\'\\t\\r\\u0001");
}

TEST(JsflScript, TextGrowsPastItsCapacity) {
  // One linkage name far longer than the buffer is kept whole.
  CJsflScript script;
  // A 64-byte capacity and no starting text; the name below is twice the default capacity.
  script.Create(64, nullptr);
  const std::string name(kJsflScriptCapacity * 2, 'n');
  script.AppendLinkage("item", name.c_str());
  EXPECT_NE(script.Text().find("li.linkageIdentifier=\"" + name + "\";\n"), std::string::npos);
}

TEST(JsflScript, AppendsToItsFile) {
  CTempFolder folder;
  const std::string path = folder.Path() + "/part.jsfl";
  CJsflScript script;
  // With no text there is nothing to write, so 0 is returned.
  EXPECT_EQ(script.AppendToFile(path.c_str()), 0);  // no text
  script.Create(kJsflScriptCapacity, "a();\n");
  EXPECT_EQ(script.AppendToFile(nullptr), 0);
  EXPECT_EQ(script.AppendToFile(path.c_str()), 1);
  // A second call adds a second copy, so the file is appended to, not replaced.
  EXPECT_EQ(script.AppendToFile(path.c_str()), 1);
  const Bytes written = ReadFile(path);
  EXPECT_EQ(std::string(written.begin(), written.end()), "a();\na();\n");
  // A folder that does not exist makes the write fail with -1.
  EXPECT_EQ(script.AppendToFile((folder.Path() + "/missing/part.jsfl").c_str()), -1);
  EXPECT_EQ(script.SetFilePath(nullptr), 0);
  EXPECT_EQ(script.SetFilePath(path.c_str()), 1);
  EXPECT_EQ(script.FilePath(), path);
}

}  // namespace
