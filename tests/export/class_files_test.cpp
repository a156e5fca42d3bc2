// Class files: class paths turned into safe paths under the folder, AS2 class scripts started afresh once per run,
// and the AS3 classes of two ABC blocks each written once.
#include "engine/export/class_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/document/records/abc.h"
#include "engine/export/document_handle.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/export/export_fixtures.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using HandleOf = export_fixtures::LoadedHandle;

std::string Text(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Every regular file under `root`, relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

TEST(ClassFiles, SplitStringKeepsEmptyParts) {
  std::vector<std::string> parts;
  SplitString(parts, "__Packages..a.", '.');
  EXPECT_EQ(parts, (std::vector<std::string>{"__Packages", "", "a", ""}));
  parts.clear();
  SplitString(parts, "", '.');
  EXPECT_EQ(parts, (std::vector<std::string>{""}));
}

TEST(ClassFiles, ClassPathsBecomeSafePathsUnderTheRoot) {
  const std::string name252(252, 'n');
  const struct {
    std::vector<std::string> parts;
    std::string path;  // "" : skipped
  } cases[] = {
      {{"com", "example", "Main"}, "/r/com/example/Main.as"},
      {{"a/b", "c"}, "/r/a_b/c.as"},
      {{"a\\b:c*d?e\"f<g>h|i", "C"}, "/r/a_b_c_d_e_f_g_h_i/C.as"},
      {{"", "x", ""}, "/r/_/x/_.as"},
      {{"tab\there", "bell\x07\x7f", "\n"}, "/r/tab_here/bell__/_.as"},
      {{"..", "x"}, ""},  // cannot come from a split at '.', and still never climbs out
      {{"p", name252}, "/r/p/" + name252 + ".as"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassFilePath("/r", c.parts, 0), c.path) << (c.parts.empty() ? "" : c.parts.front());
  }
  EXPECT_EQ(ClassFilePath("/r", {"__Packages"}, 1), "");
  // 17 folders of 250 bytes: longer than any path the system takes, whatever each part is.
  EXPECT_EQ(ClassFilePath("/r", std::vector<std::string>(17, std::string(250, 'a')), 0), "");
}

// A part too long for a file name keeps its first bytes and gets a suffix of its own: two parts that differ only
// past the cut still name two files, and a cut never splits a UTF-8 sequence.
TEST(ClassFiles, LongPartsAreShortenedApart) {
  const std::string name252(252, 'n');
  const std::string folderA = std::string(600, 'p') + "a", folderB = std::string(600, 'p') + "b";
  const std::string a = SafeFileNamePart(folderA), b = SafeFileNamePart(folderB);
  EXPECT_EQ(a.size(), 255u);
  EXPECT_EQ(a.substr(0, 200), folderA.substr(0, 200));
  EXPECT_NE(a, b);
  const std::string file = SafeFileNamePart(name252 + "n", ".as");  // 256 bytes with ".as"
  EXPECT_EQ(file.size(), 255u);
  EXPECT_EQ(file.substr(file.size() - 3), ".as");
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  const std::string cut = SafeFileNamePart(accents, ".as");
  EXPECT_LE(cut.size(), 255u);
  EXPECT_EQ(cut.find('~') % 2, 0u) << "a cut inside a two-byte letter";
  EXPECT_EQ(ClassFilePath("/r", {folderA, "C"}, 0), "/r/" + a + "/C.as");
}

// A sprite with a DoInitAction of its own: "stop();".
std::vector<Bytes> ClassSprite(uint16_t id) {
  return {export_fixtures::Sprite(id, {export_fixtures::ShowFrame()}),
          Tag(59, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0x07, 0x00}), export_fixtures::ShowFrame(),
          export_fixtures::End()};
}

TEST(ClassFiles, As2ClassFileIsWrittenAfreshOncePerRun) {
  HandleOf movie(ClassSprite(5));
  const std::string root = movie.folder.Path() + "/out/";
  const std::string file = movie.folder.Path() + "/out/com/x_y/Main.as";
  {
    CExportRun run;
    EXPECT_TRUE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), "__Packages.com.x/y.Main", 0, &run));
    const std::string once = Text(file);
    ASSERT_NE(once.find("stop();"), std::string::npos) << once;
    EXPECT_TRUE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), "__Packages.com.x/y.Main", 0, &run));
    EXPECT_EQ(Text(file), once + once);  // the same run appends
  }
  CExportRun second;
  EXPECT_TRUE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), "__Packages.com.x/y.MainAndMore", 23, &second));
  EXPECT_EQ(Text(file).find("stop();"), Text(file).rfind("stop();"));  // a new run starts the file again

  EXPECT_FALSE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), "com.x.Main", 0));
  EXPECT_FALSE(ExportAs2ClassFile(movie.handle, 5, "ab", "__Packages.a", 0));
  EXPECT_FALSE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), nullptr, 0));
  EXPECT_FALSE(ExportAs2ClassFile(nullptr, 5, root.c_str(), "__Packages.a", 0));
  // A name too long for a file is shortened; a path too long for the system, or none, is no failure and writes
  // nothing, and a run notes the one it could not write.
  const std::string longName(600, 'p');
  EXPECT_TRUE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), ("__Packages." + longName).c_str(), 0));
  std::string deep = "__Packages";
  for (int i = 0; i < 17; ++i) deep += "." + std::string(250, 'd');
  CExportRun third;
  EXPECT_TRUE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), deep.c_str(), 0, &third));
  EXPECT_EQ(third.Unwritten().size(), 1u);
  EXPECT_TRUE(ExportAs2ClassFile(movie.handle, 5, root.c_str(), "__Packages", 0));
  EXPECT_EQ(FilesUnder(root), (std::set<std::string>{"com/x_y/Main.as", SafeFileNamePart(longName, ".as")}));
}

TEST(ClassFiles, TwoAbcBlocksGiveFourClassFiles) {
  std::vector<Bytes> tags = export_fixtures::TwoAbcBlocks();
  tags.insert(tags.end(), {export_fixtures::ShowFrame(), export_fixtures::End()});
  HandleOf movie(tags);
  CInputScript& doc = *movie.handle->Document();
  const std::string root = movie.folder.Path() + "/out";
  std::set<int> indexes;
  for (const TagPtr& tag : doc.m_vecTags) {
    if (tag->Code() != 82) continue;
    const std::vector<int> items = As3ScriptItemsOf(doc, static_cast<const DoAbcTag&>(*tag));
    ASSERT_EQ(items.size(), 2u);
    for (const int index : items) {
      ASSERT_GE(index, 0);
      indexes.insert(index);
      EXPECT_TRUE(ExportAs3ClassFile(movie.handle, static_cast<uint32_t>(index), root.c_str()));
    }
  }
  EXPECT_EQ(indexes.size(), 4u);
  const std::set<std::string> files = FilesUnder(root);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_TRUE(files.count("pkg/one/Main.as"));
  EXPECT_TRUE(files.count("_/_/_q_r/Main.as"));
  for (const std::string& name : files) EXPECT_TRUE(as3_test::BracesBalance(Text(root + "/" + name))) << name;
  EXPECT_NE(Text(root + "/_/_/_q_r/Main.as").find("class Main"), std::string::npos);

  EXPECT_FALSE(ExportAs3ClassFile(movie.handle, static_cast<uint32_t>(doc.m_Items.m_vecScripts.size()), root.c_str()));
  EXPECT_FALSE(ExportAs3ClassFile(movie.handle, 0, "ab"));
  EXPECT_FALSE(ExportAs3ClassFile(nullptr, 0, root.c_str()));
}

// A class item's owner is its number in its block: the first class of a block is no main-timeline script, and
// neither the main timeline's actions nor a sprite's of the same number end up in a class item.
TEST(ClassFiles, ClassItemsStayApartFromTimelineScripts) {
  std::vector<Bytes> tags = export_fixtures::TwoAbcBlocks();
  const Bytes doAction = testing_support::Tag(12, {0});
  tags.insert(tags.end(), {export_fixtures::Sprite(1, {doAction, export_fixtures::ShowFrame()}), doAction,
                           export_fixtures::ShowFrame(), export_fixtures::End()});
  HandleOf movie(tags);
  const auto& scripts = movie.handle->Document()->m_Items.m_vecScripts;
  ASSERT_EQ(scripts.size(), 6u);
  EXPECT_EQ(scripts[0]->m_nOwnerID, 0u);
  EXPECT_EQ(scripts[0]->m_nOwnerType, 12);
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(scripts[i]->m_nOwnerType, 13) << i;
    EXPECT_EQ(scripts[i]->m_nOwnerID, (i - 1) % 2) << i;
    EXPECT_EQ(scripts[i]->m_pAbcModel, scripts[i % 2 ? i : i - 1]->m_pAbcModel) << i;
  }
  EXPECT_NE(scripts[1]->m_pAbcModel, scripts[3]->m_pAbcModel);
  EXPECT_EQ(scripts[5]->m_nOwnerID, 1u);
  EXPECT_EQ(scripts[5]->m_nOwnerType, 9);
}

// Three blocks, each of one public class Main: two in one package, the third in a package whose path no system
// takes. In one run the second Main goes beside the first, numbered, and the third is reported, not dropped.
TEST(ClassFiles, As3ClassesOfOneNameOrNoPathAreWrittenApartOrReported) {
  std::string deep;
  for (int i = 0; i < 17; ++i) deep += (i ? "." : "") + std::string(250, 'd');
  std::vector<Bytes> tags;
  for (const std::string& package : {std::string("pkg.one"), std::string("pkg.one"), deep}) {
    as3_test::AbcFixture block;
    block.package = package;
    tags.push_back(Tag(82, as3_test::Cat({{1, 0, 0, 0}, as3_test::Payload(as3_test::BuildAbc(block))}), true));
  }
  tags.insert(tags.end(), {export_fixtures::ShowFrame(), export_fixtures::End()});
  HandleOf movie(tags);
  const std::string root = movie.folder.Path() + "/out";
  CExportRun run;
  const size_t items = movie.handle->Document()->m_Items.m_vecScripts.size();
  ASSERT_EQ(items, 3u);
  for (int pass = 0; pass < 2; ++pass) {  // a second request of an item in the same run writes nothing more
    for (uint32_t i = 0; i < items; ++i) EXPECT_TRUE(ExportAs3ClassFile(movie.handle, i, root.c_str(), &run));
  }
  EXPECT_EQ(FilesUnder(root), (std::set<std::string>{"pkg/one/Main.as", "pkg/one/Main~2.as"}));
  EXPECT_NE(Text(root + "/pkg/one/Main~2.as").find("class Main"), std::string::npos);
  ASSERT_EQ(run.Unwritten().size(), 1u);
  EXPECT_EQ(run.Unwritten()[0].rfind(root + "/ddd", 0), 0u);
}

TEST(ClassFiles, As3ExportRefusesAnItemThatIsNoClass) {
  HandleOf movie(ClassSprite(5));
  const auto& scripts = movie.handle->Document()->m_Items.m_vecScripts;
  ASSERT_FALSE(scripts.empty());
  EXPECT_FALSE(ExportAs3ClassFile(movie.handle, 0, (movie.folder.Path() + "/out").c_str()));
  EXPECT_TRUE(FilesUnder(movie.folder.Path() + "/out").empty());
}

}  // namespace
