/*
 * Tests the file-backed registry store and the regsvr tool. Each key is a directory under the
 * ScratchRegistry root with its values in a .values file of name=value lines, where "@" is the
 * default value. The store tests cover round trips of awkward values, case-insensitive names with
 * either separator, and the refusal of key names that would leave the root. The regsvr tests read
 * the written files byte for byte, then check re-registration, unregistration and the tool's exit
 * codes.
 */
#include <fstream>
#include <sstream>

#include "platform/com/registry.h"
#include "tests/platform/com/test_support.h"

namespace {

namespace fs = std::filesystem;
using comrt_test::RunRegsvr;
using comrt_test::ScratchRegistry;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// canonical makes the path absolute and resolves links, so it compares equal to the path regsvr
// records as the server.
std::string ServerPath() { return fs::canonical(COMRT_TEST_SERVER).string(); }

TEST(RegistryStore, ValuesRoundTripThroughTheValuesFile) {
  ScratchRegistry registry;
  struct Case {
    std::string name;
    std::string value;
  };
  // Newlines, backslashes, an '=' inside a name and an empty value are the cases that a line-based
  // name=value file must survive.
  const Case cases[] = {
      {"@", "plain"},
      {"Multi", "two\nlines"},
      {"Slash", "C:\\path\\n"},
      {"with=equals", "a=b"},
      {"Empty", ""},
  };
  for (const Case& c : cases) ASSERT_EQ(comrt::reg::SetValue("Key\\Sub", c.name, c.value), S_OK) << c.name;
  for (const Case& c : cases) EXPECT_EQ(comrt::reg::GetValue("Key\\Sub", c.name), c.value) << c.name;
  // An empty value name reads the default "@" value, and key paths match with '/' or '\\' in any
  // letter case.
  EXPECT_EQ(comrt::reg::GetValue("key/SUB", ""), "plain");  // either separator, any case
  // The file opens with the default value's line.
  EXPECT_EQ(ReadFile(registry.Key("Key/Sub/.values")).substr(0, 8), "@=plain\n");

  // Setting "multi" replaces "Multi" rather than adding a second value; deleting returns S_OK the
  // first time and S_FALSE once the value is gone.
  EXPECT_EQ(comrt::reg::SetValue("Key\\Sub", "multi", "one"), S_OK);  // replaces, whatever the case
  EXPECT_EQ(comrt::reg::GetValue("Key\\Sub", "Multi"), "one");
  EXPECT_EQ(comrt::reg::DeleteValue("Key\\Sub", "Multi"), S_OK);
  EXPECT_EQ(comrt::reg::DeleteValue("Key\\Sub", "Multi"), S_FALSE);
  EXPECT_FALSE(comrt::reg::GetValue("Key\\Sub", "Multi"));
  // Without a value name GetValue reads the default value, and a missing key gives nothing.
  EXPECT_FALSE(comrt::reg::GetValue("Key\\Missing"));

  EXPECT_EQ(comrt::reg::CreateKey("Key\\Other"), S_OK);
  // Subkeys come back sorted by name: "Other" was created after "Sub" but is listed first.
  EXPECT_EQ(comrt::reg::EnumSubkeys("Key"), (std::vector<std::string>{"Other", "Sub"}));
  // The tree is found whatever the case; deleting it again returns S_FALSE.
  EXPECT_EQ(comrt::reg::DeleteKeyTree("KEY"), S_OK);
  EXPECT_FALSE(comrt::reg::KeyExists("Key\\Sub"));
  EXPECT_EQ(comrt::reg::DeleteKeyTree("Key"), S_FALSE);
}

TEST(RegistryStore, RefusesKeyNamesThatLeaveTheirFolder) {
  ScratchRegistry registry;
  // Empty names, parent and current directory parts, an empty part between separators, a trailing
  // separator, and the names of the values file or its temporary copy are all refused by both
  // calls with E_INVALIDARG.
  for (const char* key : {"", "..", "A\\..\\..\\escape", "A\\.", "A\\\\B", ".values", "A\\.values.tmp1", "A\\"}) {
    EXPECT_EQ(comrt::reg::SetValue(key, "@", "x"), E_INVALIDARG) << key;
    EXPECT_EQ(comrt::reg::DeleteKeyTree(key), E_INVALIDARG) << key;
  }
  // No refused call may create anything beside the root.
  EXPECT_FALSE(fs::exists(fs::path(registry.Root()).parent_path() / "escape"));
  EXPECT_EQ(comrt::reg::SetValue(".swf", "@", "extension keys are fine"), S_OK);
}

TEST(Regsvr, RegistersEveryClassAsTheServerScriptsDo) {
  ScratchRegistry registry;
  // RunRegsvr returns the tool's exit code; 0 is success.
  ASSERT_EQ(RunRegsvr({COMRT_TEST_SERVER}), 0);
  struct Class {
    std::string clsid, progId, versionIndependent, description;
  };
  const Class classes[] = {
      {"{5D1C4E20-7A31-4B6E-9C11-3E5280A46B01}", "ComrtTest.Calc.1", "ComrtTest.Calc", "Calc Class"},
      {"{5D1C4E21-7A31-4B6E-9C11-3E5280A46B01}", "ComrtTest.Source.1", "ComrtTest.Source", "Source Class"},
  };
  const std::string appId = "{5D1C4E40-7A31-4B6E-9C11-3E5280A46B01}";
  const std::string libId = "{5D1C4E41-7A31-4B6E-9C11-3E5280A46B01}";
  for (const Class& c : classes) {
    // Read the files themselves: the layout is what other tools rely on.
    EXPECT_EQ(ReadFile(registry.Key(c.progId + "/.values")), "@=" + c.description + "\n");
    EXPECT_EQ(ReadFile(registry.Key(c.progId + "/CLSID/.values")), "@=" + c.clsid + "\n");
    EXPECT_EQ(ReadFile(registry.Key(c.versionIndependent + "/.values")), "@=" + c.description + "\n");
    EXPECT_EQ(ReadFile(registry.Key(c.versionIndependent + "/CLSID/.values")), "@=" + c.clsid + "\n");
    EXPECT_EQ(ReadFile(registry.Key(c.versionIndependent + "/CurVer/.values")), "@=" + c.progId + "\n");
    const std::string key = "CLSID/" + c.clsid;
    // The class key holds the description as its default value, followed by the AppID value.
    EXPECT_EQ(ReadFile(registry.Key(key + "/.values")), "@=" + c.description + "\nAppID=" + appId + "\n");
    EXPECT_EQ(ReadFile(registry.Key(key + "/ProgID/.values")), "@=" + c.progId + "\n");
    EXPECT_EQ(ReadFile(registry.Key(key + "/VersionIndependentProgID/.values")), "@=" + c.versionIndependent + "\n");
    // Programmable is a key with no values, so only its directory is checked.
    EXPECT_TRUE(fs::is_directory(registry.Key(key + "/Programmable")));
    EXPECT_EQ(ReadFile(registry.Key(key + "/InprocServer32/.values")),
              "@=" + ServerPath() + "\nThreadingModel=Apartment\n");
    EXPECT_EQ(ReadFile(registry.Key(key + "/TypeLib/.values")), "@=" + libId + "\n");
  }
  EXPECT_EQ(comrt::reg::GetValue("AppID\\" + appId), "ComrtTestServer");
  // The AppID is also reachable under the library's file name.
  EXPECT_EQ(comrt::reg::GetValue("AppID\\libcomrt-testserver.so", "AppID"), appId);
  EXPECT_EQ(comrt::reg::GetValue("TypeLib\\" + libId + "\\1.0"), "ComrtTestServer 1.0 Type Library");
  EXPECT_EQ(comrt::reg::GetValue("TypeLib\\" + libId + "\\1.0\\0\\linux64"), ServerPath());

  // Registering again rewrites the same records.
  ASSERT_EQ(RunRegsvr({COMRT_TEST_SERVER}), 0);
  // After the second run the class key still has exactly these five subkeys, with nothing
  // duplicated.
  EXPECT_EQ(comrt::reg::EnumSubkeys("CLSID\\" + classes[0].clsid),
            (std::vector<std::string>{"InprocServer32", "ProgID", "Programmable", "TypeLib",
                                      "VersionIndependentProgID"}));

  // Unregistering removes every class, ProgID, AppID and TypeLib entry but leaves the shared CLSID
  // and AppID parent keys in place.
  ASSERT_EQ(RunRegsvr({"-u", COMRT_TEST_SERVER}), 0);
  for (const Class& c : classes) {
    EXPECT_FALSE(fs::exists(registry.Key("CLSID/" + c.clsid)));
    EXPECT_FALSE(fs::exists(registry.Key(c.progId)));
    EXPECT_FALSE(fs::exists(registry.Key(c.versionIndependent)));
  }
  EXPECT_FALSE(fs::exists(registry.Key("AppID/" + appId)));
  EXPECT_FALSE(fs::exists(registry.Key("TypeLib/" + libId)));
  EXPECT_TRUE(fs::is_directory(registry.Key("CLSID")));
  EXPECT_TRUE(fs::is_directory(registry.Key("AppID")));
}

TEST(Regsvr, FailsOnBadLibrariesAndUsage) {
  ScratchRegistry registry;
  // A library that cannot be loaded gives exit code 1; a missing argument or an unknown option
  // gives 2.
  EXPECT_EQ(RunRegsvr({registry.Root() + "/missing.so"}), 1);
  EXPECT_EQ(RunRegsvr({}), 2);
  EXPECT_EQ(RunRegsvr({"-x", COMRT_TEST_SERVER}), 2);
}

}  // namespace
