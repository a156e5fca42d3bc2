/*
 * Checks how the program sets itself up and loads its languages. It calls
 * InitializeApplicationSettings with a scratch program folder and a scratch per-user folder, then
 * checks the language files it reads, switches, writes and falls back from, and the key table
 * itself. It also covers the tri-state tree checks and the small file and text helpers. Last, it
 * starts the real program as a child process. Loading a language changes one table for the whole
 * process, so the Settings fixture resets it to English before and after every test. Start always
 * points the per-user folder at a scratch folder.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTreeWidgetItem>

#include <sys/stat.h>
#include <unistd.h>

#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/multi_langs.h"
#include "platform/sys/paths.h"
#include "tests/gui/support/program_environment.h"
#include "tests/gui/support/scratch_dir.h"

namespace {

class Settings : public testing::Test {
 protected:
  // The language table is process-wide, so a test that loads another language would otherwise
  // leave its texts in place for the next test.
  void SetUp() override { LanguageTable().ResetToEnglish(); }
  void TearDown() override { LanguageTable().ResetToEnglish(); }

  // The per-user folder is always the scratch m_home, so no test reads or writes the real user's
  // settings; error is passed through unchanged.
  bool Start(const QString& appDir, QString* error = nullptr) {
    StartupOptions options;
    options.appDir = appDir;
    options.configHome = m_home.Path();
    return InitializeApplicationSettings(options, error);
  }

  // Each test gets two fresh folders, removed with their contents when the fixture is destroyed.
  CScratchDir m_app;
  CScratchDir m_home;
};

TEST_F(Settings, FirstStartWritesDefaults) {
  ASSERT_TRUE(Start(m_app.Path()));
  EXPECT_EQ(globals::AppDir, m_app.Path());
  // Path() ends in '/', so plain concatenation gives a file inside the folder.
  EXPECT_EQ(globals::ConfigFile, m_app.Path() + "Config.ini");
  // The first start writes exactly these three settings, with LF line ends and nothing else.
  EXPECT_EQ(ReadWholeFile(globals::ConfigFile).toStdString(),
            "[Config]\nLanguageFile=English.lng\nReport View=1\nScale Mode=3\n");
  EXPECT_EQ(globals::LangDir, m_app.Path() + "Langs/");
  EXPECT_EQ(globals::LanguageFilePath, m_app.Path() + "Langs/English.lng");
  // The program's own pictures stay beside the program file.
  EXPECT_EQ(globals::SkinsDir, QString::fromStdString(sys::ExeFolder()) + "Skins/");
  EXPECT_EQ(globals::HelpFile, m_app.Path() + "Langs/Help.Chm");
  EXPECT_TRUE(globals::ReportView);
  EXPECT_EQ(globals::ScaleMode, 3);

  // The work files live in this process's own folder, which nobody else can enter.
  const QString temp = QFileInfo(globals::TempSwfFile).path();
  // The work file's name is fixed; only its folder varies from process to process.
  EXPECT_EQ(QFileInfo(globals::TempSwfFile).fileName(), "~!te09_dec$.swf");
  EXPECT_EQ(globals::TempImageDir, temp + "/~!te09_img$/");
  struct stat info {};
  ASSERT_EQ(stat(temp.toLocal8Bit().constData(), &info), 0);
  // Only the permission bits are compared: 0700 gives read, write and enter to the owner and
  // nothing to group or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // English.lng: every key once, in table order, with the English texts.
  const QList<QByteArray> lines = ReadWholeFile(globals::LanguageFilePath).split('\n');
  // Guards the indexing below: the header line plus one line per key must be there before lines[1
  // + i] is read.
  ASSERT_GE(lines.size(), 1 + lang::kKeyCount);
  EXPECT_EQ(lines[0], "[Language]");
  for (int i = 0; i < lang::kKeyCount; ++i) {
    const lang::KeyInfo& key = lang::kKeys[static_cast<size_t>(i)];
    QByteArray expected = QByteArray(key.name) + "=" + key.english;
    // Only keys flagged convertLineBreaks have their CRLF written as #13; every other text is
    // expected byte for byte.
    if (key.convertLineBreaks) expected.replace("\r\n", "#13");
    EXPECT_EQ(lines[1 + i], expected) << "line " << (i + 2);
  }
  // A file that ends in '\n' splits into one more piece than it has lines. With 171 keys that
  // gives 173 pieces; dropping the header leaves 172, and minus the empty last piece 171.
  EXPECT_EQ(lines.mid(1).count() - 1, lang::kKeyCount) << "nothing after the keys but the final line break";
  EXPECT_EQ(Lang(lang::IDS_StatusBar_Status_Ready), "Ready");
}

TEST_F(Settings, ReadsExistingConfig) {
  ASSERT_TRUE(WriteWholeFile(m_app.File("Config.ini"),
                             "[Config]\r\nLanguageFile=Deutsch.lng\r\nReport View=0\r\nScale Mode=0\r\nExport Res=/x\r\n"));
  // Only one key is translated, so every other text must still come from the English defaults.
  ASSERT_TRUE(WriteWholeFile(m_app.File("Langs/Deutsch.lng"), "[Language]\nIDS_StatusBar_Status_Ready=Bereit\n"));
  ASSERT_TRUE(Start(m_app.Path()));
  EXPECT_FALSE(globals::ReportView);
  EXPECT_EQ(globals::ScaleMode, 0);
  EXPECT_EQ(globals::LanguageFilePath, m_app.Path() + "Langs/Deutsch.lng");
  EXPECT_EQ(Lang(lang::IDS_StatusBar_Status_Ready), "Bereit");
  EXPECT_EQ(Lang(lang::IDS_TreeView_Resource_Image), "Image") << "keys the file lacks stay English";
  // Five CRLF pairs means the five lines written above are still there unchanged.
  EXPECT_EQ(ReadWholeFile(m_app.Path() + "Config.ini").count("\r\n"), 5) << "reading writes nothing";
}

TEST_F(Settings, LanguageFileMustBeAPlainName) {
  // A parent path, an absolute path, a subfolder, a bare ".." and an empty value; each must fall
  // back to the English file in Langs.
  for (const char* value : {"../outside.lng", "/etc/outside.lng", "sub/x.lng", "..", ""}) {
    ASSERT_TRUE(WriteWholeFile(m_app.File("Config.ini"), QByteArray("[Config]\nLanguageFile=") + value + "\n"));
    ASSERT_TRUE(Start(m_app.Path()));
    EXPECT_EQ(globals::LanguageFilePath, m_app.Path() + "Langs/English.lng") << value;
  }
  // Nothing may be created beside the Langs folder by following a rejected name.
  EXPECT_FALSE(QFileInfo::exists(m_app.Path() + "outside.lng"));
}

TEST_F(Settings, LanguageSwitchKeepsPreviousTextForMissingKeys) {
  ASSERT_TRUE(Start(m_app.Path()));
  ASSERT_TRUE(WriteWholeFile(m_app.File("Langs/First.lng"),
                             "[Language]\nIDS_TreeView_Resource_Image=Bild\nIDS_StatusBar_Status_Ready=Bereit\n"
                             "IDS_SPLASHFORM_LABEL_Copyright=Zeile 1#13Zeile 2\nIDS_ABOUTFORM_Title=Info#13\n"));
  // The first key sits under a foreign section and must be ignored. The second section and key
  // differ from the expected ones only in letter case and must still match. Next comes an empty
  // value, then a key the table does not know.
  ASSERT_TRUE(WriteWholeFile(m_app.File("Langs/Second.lng"),
                             "[Other]\nIDS_TreeView_Resource_Image=wrong section\n[language]\n"
                             "ids_statusbar_status_ready=Klaar\nIDS_MessageBox_FileNotExists=\nUnknown_Key=x\n"));
  globals::LanguageFilePath = m_app.Path() + "Langs/First.lng";
  ASSERT_TRUE(LoadLanguageFile());
  EXPECT_EQ(Lang(lang::IDS_TreeView_Resource_Image), "Bild");
  // Only this key's #13 marks become CRLF when read.
  EXPECT_EQ(Lang(lang::IDS_SPLASHFORM_LABEL_Copyright), "Zeile 1\r\nZeile 2") << "the splash line is converted";
  EXPECT_EQ(Lang(lang::IDS_ABOUTFORM_Title), "Info#13") << "no other key is";
  EXPECT_EQ(Lang(lang::IDS_MAINFORM_MENU_Button_Preview), "Preview");

  globals::LanguageFilePath = m_app.Path() + "Langs/Second.lng";
  ASSERT_TRUE(LoadLanguageFile());
  EXPECT_EQ(Lang(lang::IDS_StatusBar_Status_Ready), "Klaar");
  // Second.lng has this key only under the wrong section, so the text loaded from First.lng
  // remains.
  EXPECT_EQ(Lang(lang::IDS_TreeView_Resource_Image), "Bild") << "missing in the new file: the previous text";
  EXPECT_EQ(Lang(lang::IDS_MessageBox_FileNotExists), "") << "an empty value is an empty text";

  // A missing language file is written from the texts the table holds, then read back.
  globals::LanguageFilePath = m_app.Path() + "Langs/Third.lng";
  // Third.lng does not exist yet: it is written from the current table, so it carries the Klaar
  // text from Second.lng and the splash text re-encoded with #13.
  ASSERT_TRUE(LoadLanguageFile());
  const QByteArray third = ReadWholeFile(globals::LanguageFilePath);
  EXPECT_TRUE(third.contains("\nIDS_StatusBar_Status_Ready=Klaar\n"));
  EXPECT_TRUE(third.contains("\nIDS_SPLASHFORM_LABEL_Copyright=Zeile 1#13Zeile 2\n"));

  // The folder does not exist, so the file can be neither read nor written and the load reports
  // failure.
  globals::LanguageFilePath = m_app.Path() + "no/such/folder/x.lng";
  EXPECT_FALSE(LoadLanguageFile());
  EXPECT_EQ(Lang(lang::IDS_StatusBar_Status_Ready), "Klaar") << "a failed load keeps the texts";
}

TEST(LanguageTable, KeysAreUniqueAndCounted) {
  // The count the whole suite relies on, including the 171 key lines the started program must
  // write.
  EXPECT_EQ(lang::kKeyCount, 171);
  std::set<std::string> names;
  for (const lang::KeyInfo& key : lang::kKeys) {
    EXPECT_TRUE(names.insert(key.name).second) << key.name;
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(std::string(key.name).rfind("IDS_", 0), 0u) << key.name;
  }
  EXPECT_EQ(lang::kKeys[39].name, std::string("IDS_ShellListView_DoubleC"))
      << "the file list hint sits between the dynamic text list and the group bar keys";
  EXPECT_EQ(lang::kKeys[166].name, std::string("IDS_SPLASHFORM_LABEL_Copyright"));
  EXPECT_EQ(lang::kKeys[167].name, std::string("IDS_MessageBox_WriteFailed")) << "the program's own key comes last";
}

TEST(LanguageTable, FormatTextFillsPlaceholders) {
  // Each %s takes the next argument in order and %% gives one '%'.
  EXPECT_EQ(FormatText("Save changes to flash <%s>?", {"movie"}), "Save changes to flash <movie>?");
  EXPECT_EQ(FormatText("%s and %s, 100%%", {"a", "b"}), "a and b, 100%");
  // When the arguments run out, the remaining %s stays as written.
  EXPECT_EQ(FormatText("%s %s", {"only"}), "only %s");
}

// A parent's state from its children's states.
struct TriStateCase {
  std::vector<int> children;
  int parent;
};

TEST(TriState, ParentFollowsChildren) {
  // Children are given as raw state numbers. All 2 must give ncsChecked, all 1 ncsUnchecked, and
  // any mix or any 3 ncsPartlyChecked, as the single {2} case confirms for one child.
  const TriStateCase cases[] = {
      {{2, 2, 3}, ncsPartlyChecked}, {{2, 2}, ncsChecked}, {{1, 1}, ncsUnchecked},
      {{1, 2}, ncsPartlyChecked},    {{2, 1}, ncsPartlyChecked}, {{3, 1}, ncsPartlyChecked},
      {{1, 3}, ncsPartlyChecked},    {{2}, ncsChecked},
  };
  for (const TriStateCase& c : cases) {
    QTreeWidgetItem root;
    // Each child is created with root as parent, and the root item deletes it when it goes out of
    // scope at the end of the iteration.
    for (int state : c.children) SetNodeCheckState(new QTreeWidgetItem(&root), state);
    PropagateCheckStateUp(&root);
    EXPECT_EQ(NodeCheckState(&root), c.parent) << testing::PrintToString(c.children);
  }
}

TEST(TriState, ToggleGoesDownAndUp) {
  QTreeWidgetItem root;
  auto* images = new QTreeWidgetItem(&root);
  auto* sounds = new QTreeWidgetItem(&root);
  auto* image1 = new QTreeWidgetItem(images);
  auto* image2 = new QTreeWidgetItem(images);
  auto* frame = new QTreeWidgetItem(image2);
  // Every node starts checked, so any later difference comes from the toggles.
  for (QTreeWidgetItem* node : {&root, images, sounds, image1, image2, frame}) SetNodeCheckState(node, ncsChecked);

  ToggleNodeCheckState(image2);  // a checked node with a child, under a checked parent
  EXPECT_EQ(NodeCheckState(image2), ncsUnchecked);
  EXPECT_EQ(NodeCheckState(frame), ncsUnchecked);
  EXPECT_EQ(NodeCheckState(images), ncsPartlyChecked);
  EXPECT_EQ(NodeCheckState(&root), ncsPartlyChecked);

  ToggleNodeCheckState(images);  // partly checked becomes checked, all the way down
  EXPECT_EQ(NodeCheckState(images), ncsChecked);
  EXPECT_EQ(NodeCheckState(frame), ncsChecked);
  EXPECT_EQ(NodeCheckState(&root), ncsChecked);

  // A fully checked root toggles to unchecked, and that reaches every node below it.
  ToggleNodeCheckState(&root);
  for (QTreeWidgetItem* node : {&root, images, sounds, image1, image2, frame}) {
    EXPECT_EQ(NodeCheckState(node), ncsUnchecked);
  }
  ToggleNodeCheckState(nullptr);  // nothing happens
}

TEST(FunUtils, Helpers) {
  QString out = "unchanged";
  // An empty path leaves out untouched; otherwise a '/' is appended only when it is missing.
  IncludeBackslash("", out);
  EXPECT_EQ(out, "unchanged");
  IncludeBackslash("/x", out);
  EXPECT_EQ(out, "/x/");
  IncludeBackslash("/x/", out);
  EXPECT_EQ(out, "/x/");

  EXPECT_EQ(ConvertLineBreaks("a#13b", true), "a\r\nb");
  // With true, surrounding spaces, tabs and line breaks are trimmed first, then each #13 becomes
  // CRLF, so #13#13 gives two line breaks.
  EXPECT_EQ(ConvertLineBreaks(" \ta#13#13b\r\n", true), "a\r\n\r\nb");
  EXPECT_EQ(ConvertLineBreaks("a\r\nb", false), "a#13b");
  // With false, CRLF, a lone LF and a lone CR each become a single #13.
  EXPECT_EQ(ConvertLineBreaks("a\nb\rc", false), "a#13b#13c");
  // The trim happens before the conversion, so leading and trailing CRLF vanish rather than
  // becoming #13.
  EXPECT_EQ(ConvertLineBreaks("\r\na b\r\n", false), "a b");

  // The lowest and third bytes swap places: 0x123456 gives 0x563412, and 0xFF0000 gives 0x0000FF.
  EXPECT_EQ(ColorToRgbValue(0x00123456u), 0x00563412u);
  EXPECT_EQ(ColorToRgbValue(0x00FF0000u), 0x000000FFu);
}

TEST(FunUtils, DeleteFolderLeavesWhatLinksPointTo) {
  CScratchDir scratch;
  const QString keep = scratch.File("keep/file.txt");
  ASSERT_TRUE(WriteWholeFile(keep, "x"));
  ASSERT_TRUE(WriteWholeFile(scratch.File("gone/sub/file.txt"), "y"));
  // A link inside the folder to be deleted points at a sibling folder that must survive.
  ASSERT_EQ(symlink((scratch.Path() + "keep").toLocal8Bit().constData(),
                    (scratch.Path() + "gone/link").toLocal8Bit().constData()), 0);
  EXPECT_TRUE(DeleteFolder(scratch.Path() + "gone/"));
  EXPECT_FALSE(QFileInfo::exists(scratch.Path() + "gone"));
  EXPECT_TRUE(QFileInfo::exists(keep));
  // The folder is gone now, so a second delete reports failure.
  EXPECT_FALSE(DeleteFolder(scratch.Path() + "gone")) << "no such folder";
  ASSERT_EQ(symlink((scratch.Path() + "keep").toLocal8Bit().constData(),
                    (scratch.Path() + "alias").toLocal8Bit().constData()), 0);
  // A link to a folder is refused rather than followed, and its target keeps its file.
  EXPECT_FALSE(DeleteFolder(scratch.Path() + "alias")) << "a link is no folder of its own";
  EXPECT_TRUE(QFileInfo::exists(keep));
  DeleteFileIfExists(keep);
  EXPECT_FALSE(QFileInfo::exists(keep));
  // Deleting a file that is already gone does nothing and raises no error.
  DeleteFileIfExists(keep);  // nothing to do
}

// The program itself, started in a folder of its own.
class ProgramStart : public testing::Test {
 protected:
  // Runs orvanta with --app-dir; as root through setpriv as an unprivileged user, since root writes anywhere.
  int Run(const QString& appDir, const QString& configHome, QString* errors) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display is needed. The per-user folder goes to the scratch home, the temporary folder is
    // fixed, and ORVANTA_APP_DIR is removed so that only --app-dir chooses the program folder.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", configHome);
    environment.insert("TMPDIR", "/tmp");
    environment.remove("ORVANTA_APP_DIR");
    process.setProcessEnvironment(ForTheProgram(environment));
    QStringList arguments{ORVANTA_PROGRAM, "--app-dir", appDir, "--exit-after-startup"};
    // As root, setpriv becomes the program started, with these options ahead of the usual
    // arguments.
    if (geteuid() == 0) arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + arguments;
    // Without root, the program path is the executable itself, so mid(1) drops it from the
    // argument list.
    process.start(geteuid() == 0 ? "setpriv" : ORVANTA_PROGRAM, geteuid() == 0 ? arguments : arguments.mid(1));
    // After 60 seconds the child is killed and then waited for, so no process outlives the test;
    // -1 marks the timeout.
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    *errors = QString::fromLocal8Bit(process.readAllStandardError());
    // A crash also gives -1, so a non-zero code other than -1 means the program ended by itself
    // with an error.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // True when the unprivileged user can run the program (its folders must be open to everyone).
  bool CanRunUnprivileged() {
    // A non-root runner starts the program as itself, so no check is needed.
    if (geteuid() != 0) return true;
    // test -x, run as the unprivileged user, succeeds only when that user can reach and execute
    // the program file.
    return QProcess::execute("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "test", "-x",
                                         ORVANTA_PROGRAM}) == 0;
  }

  CScratchDir m_app;
  CScratchDir m_home;
};

TEST_F(ProgramStart, FirstStartInEmptyFolder) {
  QString errors;
  // The scratch folder is made 0755 and, under root, belongs to root; the unprivileged child needs
  // write access to keep its settings there.
  if (geteuid() == 0) chmod(m_app.Path().toLocal8Bit().constData(), 0777);
  if (!CanRunUnprivileged()) GTEST_SKIP() << "the build folder is closed to the unprivileged user";
  ASSERT_EQ(Run(m_app.Path(), m_home.Path(), &errors), 0) << errors.toStdString();
  EXPECT_TRUE(ReadWholeFile(m_app.Path() + "Config.ini").contains("LanguageFile=English.lng\nReport View=1\n"));
  EXPECT_EQ(ReadWholeFile(m_app.Path() + "Langs/English.lng").count("\nIDS_"), 171);
  // With a writable program folder, no per-user folder is created.
  EXPECT_FALSE(QFileInfo::exists(m_home.Path() + "orvanta"));
}

TEST_F(ProgramStart, ReadOnlyProgramFolderUsesPerUserFolder) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "the build folder is closed to the unprivileged user";
  // The program folder becomes read-only, while the scratch home stays open so the child can
  // create orvanta/ inside it.
  chmod(m_app.Path().toLocal8Bit().constData(), 0555);
  chmod(m_home.Path().toLocal8Bit().constData(), 0777);
  QString errors;
  ASSERT_EQ(Run(m_app.Path(), m_home.Path(), &errors), 0) << errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(m_app.Path() + "Config.ini"));
  EXPECT_TRUE(ReadWholeFile(m_home.Path() + "orvanta/Config.ini").contains("Scale Mode=3"));
  EXPECT_EQ(ReadWholeFile(m_home.Path() + "orvanta/Langs/English.lng").count("\nIDS_"), 171);
}

TEST_F(ProgramStart, NoWritableFolderFailsWithReason) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "the build folder is closed to the unprivileged user";
  chmod(m_app.Path().toLocal8Bit().constData(), 0555);
  // With both folders read-only the program has nowhere to keep its settings, and its error output
  // must name the per-user folder it tried.
  chmod(m_home.Path().toLocal8Bit().constData(), 0555);
  QString errors;
  const int code = Run(m_app.Path(), m_home.Path(), &errors);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "it ends by itself";
  EXPECT_TRUE(errors.contains("cannot keep the settings")) << errors.toStdString();
  EXPECT_TRUE(errors.contains(m_home.Path() + "orvanta/")) << errors.toStdString();
}

}  // namespace
