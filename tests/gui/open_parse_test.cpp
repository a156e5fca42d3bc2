// Opening, previewing and parsing: the commands' choice of file, the open road and where it ends early, the save
// offer, the preview of a movie from its path and from memory, and the parse and export events.
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QSlider>
#include <QTableWidget>
#include <QTreeWidget>

#include "gui/controls/ribbon_bar.h"
#include "gui/controls/shell_browser.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/globals.h"
#include "tests/gui/support/movie_fixture.h"

namespace {

using OpenParseTest = MovieFormTest;

// The calls of the engine that open, read or parse a movie, in order.
QStringList OpenCalls(const QStringList& calls) {
  // Keeps the calls that start with one of these prefixes, in their recorded order; OpenFileFrom
  // covers OpenFileFromSWF. CloseFile, exports and other calls are dropped, so the cases compare
  // only the open road.
  QStringList picked;
  for (const QString& call : calls) {
    for (const char* member : {"OpenFileFrom", "EXE2SWF", "ReadHeaderInfo", "ParseSWF", "SaveFile"}) {
      if (call.startsWith(member)) picked.push_back(call);
    }
  }
  return picked;
}

TEST_F(OpenParseTest, CommandsTakeTheSelectedFileElseAskForOne) {
  TMainForm& form = Form();
  const QString movie = AddMovie("a.swf");
  // Waits up to 5 seconds for the list to show the new file before anything is selected in it.
  ASSERT_TRUE(WaitUntil([&] { return form.ShellFileList->ListedPaths().size() == 1; }, 5000));
  struct Case {
    const char* name;
    QAction* command;
    QString selected;
    QString chosen;
    int dialogs;
    QStringList calls;
  };
  // The filter text the file dialog must receive whenever a command asks for a file.
  const QString filter = "Flash Files(*.swf;*.exe)|*.swf;*.exe";
  // An empty selection makes the command ask through the dialog, and an empty chosen answer
  // cancels it, so nothing opens. Analyse reads the header and parses, while Preview only reads
  // the header.
  const Case kCases[] = {
      {"Analyse, nothing selected, cancelled", form.ActOpen, "", "", 1, {}},
      {"Preview, nothing selected, cancelled", form.ActPreview, "", "", 1, {}},
      {"Analyse, file chosen in the dialog", form.ActOpen, "", movie, 1,
       {"OpenFileFromSWF(" + movie + ")", "ReadHeaderInfo(" + movie + ")", "ParseSWF"}},
      {"Analyse, file selected", form.ActOpen, movie, "", 0,
       {"OpenFileFromSWF(" + movie + ")", "ReadHeaderInfo(" + movie + ")", "ParseSWF"}},
      {"Preview, file selected", form.ActPreview, movie, "", 0, {"ReadHeaderInfo(" + movie + ")"}},
  };
  for (const Case& c : kCases) {
    // Reset on every case, so the dialogs and calls checked belong to this trigger only;
    // dialogAnswer is what the dialog returns.
    m_engine.calls.clear();
    dialogs.clear();
    dialogAnswer = c.chosen;
    // Clearing the selection makes the command fall back to the dialog; Select makes it use the
    // file without asking.
    if (c.selected.isEmpty()) form.ShellFileList->ListStyleView()->clearSelection();
    else form.ShellFileList->Select(c.selected);
    c.command->trigger();
    EXPECT_EQ(dialogs.size(), c.dialogs) << c.name;
    if (c.dialogs > 0) {
      EXPECT_EQ(dialogs[0], filter) << c.name;
    }
    EXPECT_EQ(OpenCalls(m_engine.calls), c.calls) << c.name;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
  // Preview of a movie moves to the preview step.
  EXPECT_TRUE(form.btnPreview->isHidden());
  // The last case previewed the selected file, so the parse and convert buttons now carry the
  // preview step's actions.
  EXPECT_EQ(form.BoundAction(form.btnParse), form.ActBackTo1);
  EXPECT_EQ(form.BoundAction(form.btnConvertFile), form.ActOpen);
}

TEST_F(OpenParseTest, FileListClicks) {
  TMainForm& form = Form();
  const QString movie = AddMovie("a.swf");
  ASSERT_TRUE(WaitUntil([&] { return form.ShellFileList->ListedPaths().size() == 1; }, 5000));
  form.ShellFileList->Select(movie);
  // A single click only fills the conversion tab's file field and makes no open, read or parse
  // call; the double click below runs the whole open.
  Q_EMIT form.ShellFileList->Click();
  EXPECT_EQ(form.edtFlashFile->Text(), movie) << "a click puts the file into the conversion tab";
  EXPECT_EQ(OpenCalls(m_engine.calls), QStringList());
  Q_EMIT form.ShellFileList->DblClick();
  EXPECT_EQ(OpenCalls(m_engine.calls),
            QStringList({"OpenFileFromSWF(" + movie + ")", "ReadHeaderInfo(" + movie + ")", "ParseSWF"}));
}

// Entries that come into the shown folder (an export into the movie's own folder) move the selected one in the
// list; the resource step stays. Choosing another file goes back to the browser's step.
TEST_F(OpenParseTest, ANewEntryInTheFolderLeavesTheStepAsItIs) {
  TMainForm& form = Form();
  const QString movie = AddMovie("m.swf");
  const QString other = AddMovie("z.swf");
  ASSERT_TRUE(WaitUntil([&] { return form.ShellFileList->ListedPaths().size() == 2; }, 5000));
  form.ShellFileList->Select(movie);
  // OpenParsed reaches the resource step, where btnUserManual is bound to going back to step 2.
  ASSERT_TRUE(OpenParsed(movie));
  ASSERT_EQ(form.BoundAction(form.btnUserManual), form.ActBackTo2);
  for (const char* name : {"a_folder", "b_folder"}) {
    // Each new folder appears in the shown folder just as an export's output would.
    ASSERT_TRUE(QDir(m_files.Path()).mkdir(name));
    ASSERT_TRUE(WaitUntil([&] { return form.ShellFileList->ListedPaths().contains(m_files.Path() + name); }, 5000));
    // Lets any reaction to the new entry run before the selection and the step are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.ShellFileList->SelectedPath(), movie);
    EXPECT_EQ(form.BoundAction(form.btnUserManual), form.ActBackTo2) << name;
    EXPECT_TRUE(form.grbResources->isVisibleTo(&form));
  }
  // Selecting another file leaves the resource step, and btnUserManual returns to the help action.
  form.ShellFileList->Select(other);
  EXPECT_EQ(form.BoundAction(form.btnUserManual), form.ActHelpContent);
}

TEST_F(OpenParseTest, OpenEndsEarlyForWhatCannotBeParsed) {
  TMainForm& form = Form();
  const QString gone = m_files.Path() + "gone.swf";
  const QString other = AddMovie("movie.bin");
  // gone is known to the engine as a movie but is never written to disk, so the engine opens it
  // and the preview then finds no file.
  m_engine.movies.insert(gone);
  const QString text = m_files.Path() + "notes.swf";
  WriteWholeFile(text, "not a movie");
  struct Case {
    const char* name;
    QString path;
    QString message;
    QStringList calls;
  };
  // A file that is not a movie, or a movie under an extension other than swf or exe, ends before
  // any engine call; the gone file ends after OpenFileFromSWF.
  const Case kCases[] = {
      {"no movie", text, "! File is corrupted or not supported", {}},
      {"a movie under another extension", other, "! File is corrupted or not supported", {}},
      {"a file gone before its preview", gone, "! File doesn't exist!", {"OpenFileFromSWF(" + gone + ")"}},
  };
  for (const Case& c : kCases) {
    // Set before every case, so the final check can show that a case cleared it.
    form.State.CurrentFile = "/earlier.swf";
    m_engine.calls.clear();
    messages.clear();
    form.OpenParse->OpenAndParseFile(c.path);
    EXPECT_EQ(messages, QStringList({c.message})) << c.name;
    EXPECT_EQ(OpenCalls(m_engine.calls), c.calls) << c.name;
    // However the open ends, it must return to idle: no parse, status Ready, progress bar hidden.
    EXPECT_FALSE(form.OpenParse->Parsing()) << c.name;
    EXPECT_EQ(form.StatusText(), "Ready") << c.name;
    EXPECT_TRUE(form.ProgressBar->isHidden()) << c.name;
  }
  // The engine closed the earlier movie when it opened the one that is gone: nothing counts as open.
  EXPECT_EQ(form.State.CurrentFile, "");
}

TEST_F(OpenParseTest, AMovieThePlayerRefusesLeavesNothingOfTheLastOneOpen) {
  TMainForm& form = Form();
  const QString first = AddMovie("first.swf");
  const QString second = AddMovie("truncated.swf");
  ASSERT_TRUE(OpenParsed(first));
  ASSERT_EQ(form.BoundAction(form.btnConvertFile), form.ActExportFLAPanel);
  // From here the player rejects any movie it is given.
  m_player->refuseMovies = true;
  messages.clear();
  m_engine.calls.clear();
  form.OpenParse->OpenAndParseFile(second);
  EXPECT_EQ(messages, QStringList({"! File is corrupted or not supported"}));
  // The engine must close the movie it opened and not parse it, so neither the new movie nor the
  // first one stays current or previewed.
  EXPECT_TRUE(m_engine.calls.contains("CloseFile")) << m_engine.calls.join(", ").toStdString();
  EXPECT_FALSE(m_engine.calls.contains("ParseSWF"));
  EXPECT_EQ(form.StatusText(), "Ready");
  EXPECT_EQ(form.State.CurrentFile, "");
  EXPECT_EQ(form.State.PreviewedFile, "");
  // The preview neither plays nor names the last movie, and the resource step is gone.
  TPreSwfForm& preview = Preview();
  EXPECT_FALSE(preview.isVisible());
  EXPECT_FALSE(preview.TimerPlay.isActive());
  EXPECT_EQ(preview.lblSwfName->text(), "Preview Window");
  EXPECT_EQ(preview.lsvTagInfo->rowCount(), 0);
  EXPECT_FALSE(form.grbResources->isVisibleTo(&form));
  EXPECT_EQ(form.BoundAction(form.btnParse), form.ActOpen);
  EXPECT_EQ(form.BoundAction(form.btnConvertFile), form.ActConvertPanel);

  // Preview alone: no preview step for the refused movie.
  form.ShellFileList->Select(second);
  messages.clear();
  form.ActPreview->trigger();
  EXPECT_EQ(messages, QStringList({"! File is corrupted or not supported"}));
  // When a playable movie is previewed, btnPreview hides; a refused movie leaves it shown, because
  // the preview step is never entered.
  EXPECT_FALSE(form.btnPreview->isHidden());
}

TEST_F(OpenParseTest, AParsedMovieGivesThePreviewItsFrames) {
  // Every player capability is on here, and the parsed six-frame movie must hand the player its
  // frames object.
  TMainForm& form = Form(PlayerCapabilities{true, true, true, true});
  const QString movie = AddMovie("frames.swf", 6);
  ASSERT_TRUE(OpenParsed(movie));
  ASSERT_NE(m_player->frames, nullptr) << m_player->commands.join(", ").toStdString();
  m_engine.calls.clear();
  // Each player request becomes one engine export into globals::TempSwfFile carrying the requested
  // frame: frame 2 through ExportSWF, and from frame 3 on through ExportSWFFrom.
  m_player->frames->FrameMovie(2);
  m_player->frames->MovieFrom(3);
  EXPECT_EQ(m_engine.calls, QStringList({"ExportSWF(11,2,-1," + globals::TempSwfFile + ")",
                                         "ExportSWFFrom(11,3,-1," + globals::TempSwfFile + ")"}));
  // With 6 frames the track bar can move, unlike the one-frame movie in
  // OpenPreviewsTheMovieThenParsesIt.
  EXPECT_TRUE(form.PreSwfForm->TrackBarControl->isEnabled());
}

TEST_F(OpenParseTest, OpeningAnotherMovieOffersToSaveTheModifiedOne) {
  TMainForm& form = Form();
  const QString first = AddMovie("first.movie.swf");
  const QString second = AddMovie("second.swf");
  // First no, then yes, to the save question; each round reopens first so there is a modified
  // movie to ask about.
  for (const bool yes : {false, true}) {
    ASSERT_TRUE(OpenParsed(first));
    EXPECT_EQ(form.State.MovieShortName, "first") << "the file name up to its first dot";
    // The engine now reports unsaved changes, so opening second must ask about first.
    m_engine.modified = true;
    messages.clear();
    m_engine.calls.clear();
    answer = yes;
    form.OpenParse->OpenAndParseFile(second);
    EXPECT_EQ(messages, QStringList({"? Save changes to flash <first>?"}));
    QStringList expected = {"OpenFileFromSWF(" + second + ")", "ReadHeaderInfo(" + second + ")", "ParseSWF"};
    // A yes saves before the other movie opens; a no goes straight to the open.
    if (yes) expected.prepend("SaveFile");
    EXPECT_EQ(OpenCalls(m_engine.calls), expected) << (yes ? "yes" : "no");
    // Cleared so that the next round's OpenParsed of first does not ask.
    m_engine.modified = false;
  }
}

// Yes to the save question lets the modified movie go only once the engine has written it: a save that fails is
// said and keeps that movie open with its changes, one that takes time opens the other movie when it is done.
TEST_F(OpenParseTest, OpeningAnotherMovieWaitsForTheSaveAndKeepsTheMovieWhenItFails) {
  TMainForm& form = Form();
  const QString first = AddMovie("first.swf");
  const QString second = AddMovie("second.swf");
  const QString failed = "! " + Lang(lang::IDS_MessageBox_WriteFailed);
  // First a save that fails, then one that completes later.
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "fails" : "takes time");
    m_engine.modified = false;
    m_engine.saveFails = false;
    ASSERT_TRUE(OpenParsed(first));
    m_engine.modified = true;
    m_engine.saveFails = fails;
    m_engine.saveTakesTime = !fails;
    messages.clear();
    m_engine.calls.clear();
    answer = true;
    form.OpenParse->OpenAndParseFile(second);
    EXPECT_EQ(messages, QStringList({"? Save changes to flash <first>?"}));
    // Right after the answer only SaveFile has run; the open of second waits for the save's
    // result.
    EXPECT_EQ(OpenCalls(m_engine.calls), QStringList({"SaveFile"})) << "the other movie waits for the save";
    EXPECT_EQ(form.State.CurrentFile, first);
    if (fails) {
      // The failure arrives later, as a second message after the question.
      ASSERT_TRUE(WaitUntil([&] { return messages.size() > 1; }, 5000));
      EXPECT_EQ(messages.value(1), failed);
      // The condition is never true, so this is a plain 300 ms wait that gives any open started
      // after the failure time to appear.
      WaitUntil([] { return false; }, 300);  // longer than a save that takes time
      EXPECT_EQ(OpenCalls(m_engine.calls), QStringList({"SaveFile"})) << "the modified movie stays open";
      EXPECT_EQ(form.State.CurrentFile, first);
      EXPECT_TRUE(m_engine.modified) << "the changes are still there to save";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return form.State.CurrentFile == second; }, 5000));
      EXPECT_EQ(OpenCalls(m_engine.calls),
                QStringList({"SaveFile", "OpenFileFromSWF(" + second + ")", "ReadHeaderInfo(" + second + ")",
                             "ParseSWF"}));
      EXPECT_EQ(messages.size(), 1) << "asked once";
      // Ends the parse of second, so no parse is left running when the loop or the test ends.
      m_engine.PostParse(100);
      ASSERT_TRUE(WaitUntil([&] { return !form.OpenParse->Parsing(); }, 5000));
    }
  }
  // Restored so that later use of the engine sees saves that succeed at once.
  m_engine.saveFails = false;
  m_engine.saveTakesTime = false;
}

TEST_F(OpenParseTest, OpenPreviewsTheMovieThenParsesIt) {
  TMainForm& form = Form();
  const QString movie = AddMovie("one.swf", 1);
  // The engine's colour has red in its low byte and the player's in its high byte, so 0x0000FF
  // must reach the player as 0xFF0000.
  m_engine.backgroundColor = 0x0000FF;  // red
  // Non-zero values left from an earlier movie; the open must reset them, as checked at the end.
  form.State.SelectedTextIndex = 5;
  form.State.LastImageNodeIndex = 3;
  form.State.SelectedImageIndex = 4;
  form.State.SelectedImageFile = "/old/image3.png";
  form.OpenParse->OpenAndParseFile(movie);
  TPreSwfForm& preview = Preview();
  EXPECT_TRUE(preview.isVisible());
  // The player is loaded with the whole file, with Load carrying its byte count, and Play must
  // come straight after.
  const qsizetype load = m_player->commands.indexOf("Load(" + QString::number(QFileInfo(movie).size()) + ")");
  ASSERT_GE(load, 0) << m_player->commands.join(", ").toStdString();
  EXPECT_EQ(m_player->commands.value(load + 1), "Play");
  EXPECT_EQ(m_player->background, 0xFF0000);
  EXPECT_EQ(preview.lblSwfName->text(), movie);
  EXPECT_EQ(form.State.PreviewedFile, movie);
  // One frame: nothing to step through.
  EXPECT_EQ(preview.TrackBarControl->maximum(), 1);
  for (QWidget* control : std::initializer_list<QWidget*>{preview.btnPlay, preview.btnPause, preview.TrackBarControl}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  // Parsing.
  EXPECT_TRUE(form.OpenParse->Parsing());
  // OpenAndParseFile returns with the parse still running, and the movie already counts as
  // current.
  EXPECT_EQ(form.State.CurrentFile, movie);
  EXPECT_EQ(form.StatusText(), "Flash resources parsing...");
  EXPECT_FALSE(form.ProgressBar->isHidden());
  EXPECT_EQ(preview.lsvTagInfo->rowCount(), 0) << "the movie information comes back when the parse ends";
  // What the editing steps remembered of the previous movie is gone.
  EXPECT_EQ(form.State.SelectedTextIndex, 0);
  EXPECT_EQ(form.State.LastImageNodeIndex, 0);
  EXPECT_EQ(form.State.SelectedImageIndex, 0);
  EXPECT_EQ(form.State.SelectedImageFile, "");
}

TEST_F(OpenParseTest, AProjectorPlaysThroughThePreviewMovie) {
  Form();
  const QString exe = AddMovie("game.exe");
  // An old preview movie sits in TempSwfFile, and the engine would accept it as a movie.
  WriteWholeFile(globals::TempSwfFile, "FWS left from an earlier cut");
  m_engine.exportSwfWritesNothing = true;  // the cut fails: the old preview movie must not play
  m_engine.movies.insert(globals::TempSwfFile);
  EXPECT_FALSE(Form().OpenParse->PreviewFile(exe));
  EXPECT_FALSE(m_player->commands.contains("Play"));
  m_engine.exportSwfWritesNothing = false;
  m_engine.calls.clear();
  // Once the cut works, EXE2SWF writes TempSwfFile and the preview plays it.
  EXPECT_TRUE(Form().OpenParse->PreviewFile(exe));
  EXPECT_EQ(OpenCalls(m_engine.calls), QStringList({"EXE2SWF(" + exe + "," + globals::TempSwfFile + ")",
                                                    "ReadHeaderInfo(" + exe + ")"}))
      << "the header is read from the projector itself";
  EXPECT_TRUE(m_player->commands.contains("Play"));
}

TEST_F(OpenParseTest, ParseProgressAndItsEnd) {
  TMainForm& form = Form();
  const QString movie = AddMovie("movie.swf");
  // The third number of each image is what AddExport receives: 7 and 9 below.
  m_engine.items[rkImage] = {{"DefineBitsLossless", 20, 7}, {"DefineBitsJPEG2", 21, 9}};
  m_engine.items[rkShape] = {{"DefineShape", 2, 3}};
  m_engine.fileName = "movie.swf";
  form.OpenParse->OpenAndParseFile(movie);
  // Cleared after the open, so the export calls collected below come only from the end of the
  // parse.
  m_engine.calls.clear();

  // Below 100 only the gauge moves; so does 100 before the ready flag.
  m_engine.PostParse(40);
  ASSERT_TRUE(WaitUntil([&] { return form.ProgressBar->value() == 40; }, 5000));
  EXPECT_TRUE(form.OpenParse->Parsing());
  EXPECT_EQ(form.StatusText(), "Flash resources parsing...");
  EXPECT_FALSE(form.grbResources->isVisibleTo(&form));

  // With the ready flag set, 100 ends the parse and shows the resource step.
  m_engine.ready = true;
  m_engine.PostParse(100);
  ASSERT_TRUE(WaitUntil([&] { return !form.OpenParse->Parsing(); }, 5000));
  EXPECT_TRUE(form.ProgressBar->isHidden());
  EXPECT_EQ(form.StatusText(), "Ready");
  EXPECT_TRUE(form.grbResources->isVisibleTo(&form));
  EXPECT_FALSE(form.ShellFileList->isVisibleTo(&form));
  EXPECT_EQ(form.BoundAction(form.btnUserManual), form.ActBackTo2);
  EXPECT_EQ(form.BoundAction(form.btnConvertFile), form.ActExportFLAPanel);
  QStringList exports;
  for (const QString& call : m_engine.calls) {
    if (call.startsWith("SetExportFormat") || call.startsWith("AddExport") || call.startsWith("ExportBatch")) {
      exports.push_back(call);
    }
  }
  // One format setting, one AddExport per image, then a single batch export of the thumbnails into
  // TempImageDir.
  EXPECT_EQ(exports, QStringList({"SetExportFormat(1,2)", "AddExport(7,1)", "AddExport(9,1)",
                                  "ExportBatch(" + globals::TempImageDir + ")"}));
  // The thumbnail export counts as running until the engine reports that it has ended.
  EXPECT_TRUE(form.State.ThumbnailExportRunning);
  EXPECT_EQ(form.tvSwfRes->topLevelItem(0)->text(0), "movie.swf");
  EXPECT_EQ(Preview().lsvTagInfo->rowCount(), 9);

  // The thumbnail export's end opens no folder.
  m_engine.PostExport(100);
  ASSERT_TRUE(WaitUntil([&] { return !form.State.ThumbnailExportRunning; }, 5000));
  EXPECT_TRUE(opened.isEmpty());
  // A user's export with its folder to open.
  form.State.ResExportRunning = true;
  form.State.ResExportDir = "/out/movie";
  m_engine.PostExport(100);
  ASSERT_TRUE(WaitUntil([&] { return !form.State.ResExportRunning; }, 5000));
  EXPECT_EQ(opened, QStringList({"/out/movie/"}));
}

TEST_F(OpenParseTest, AThumbnailExportTheEngineRefusesHasEnded) {
  TMainForm& form = Form();
  // One image, so the parse starts a thumbnail export for the engine to refuse.
  m_engine.items[rkImage] = {{"DefineBits", 6, 1}};
  ASSERT_TRUE(OpenParsed(AddMovie("refused.swf")));
  ASSERT_TRUE(form.State.ThumbnailExportRunning);
  m_engine.PostError(18);  // a batch export was asked while an export runs
  ASSERT_TRUE(WaitUntil([&] { return !form.State.ThumbnailExportRunning; }, 5000));
  // The refusal only ends the export; no message is shown.
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OpenParseTest, AMovieWithoutImagesStartsNoThumbnailExport) {
  TMainForm& form = Form();
  m_engine.items[rkShape] = {{"DefineShape", 2, 3}};
  ASSERT_TRUE(OpenParsed(AddMovie("shapes.swf")));
  // Without images no batch export starts, and the tree root holds only the shape category.
  EXPECT_EQ(m_engine.CallCount("ExportBatch(" + globals::TempImageDir + ")"), 0);
  EXPECT_FALSE(form.State.ThumbnailExportRunning);
  EXPECT_EQ(form.tvSwfRes->topLevelItem(0)->childCount(), 1);
}

TEST_F(OpenParseTest, AFailedParseEndsTheParsingStateWithAMessage) {
  TMainForm& form = Form();
  const QString movie = AddMovie("broken.swf");
  struct Case {
    const char* name;
    std::function<void()> engineSays;
    QString message;
  };
  // Two ways the engine can end a parse badly; each must return to idle with its own message, no
  // current file and no resource step.
  const Case kCases[] = {
      {"100 without the ready flag", [&] { m_engine.PostParse(100); }, "! File is corrupted or not supported"},
      {"the file is gone", [&] { m_engine.PostError(2); }, "! File doesn't exist!"},
  };
  for (const Case& c : kCases) {
    messages.clear();
    // Cleared every round, so the 100 in the first case arrives without the ready flag.
    m_engine.ready = false;
    form.OpenParse->OpenAndParseFile(movie);
    ASSERT_TRUE(form.OpenParse->Parsing()) << c.name;
    c.engineSays();
    ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 5000)) << c.name;
    EXPECT_EQ(messages, QStringList({c.message})) << c.name;
    EXPECT_FALSE(form.OpenParse->Parsing()) << c.name;
    EXPECT_TRUE(form.ProgressBar->isHidden()) << c.name;
    EXPECT_EQ(form.StatusText(), "Ready") << c.name;
    EXPECT_EQ(form.State.CurrentFile, "") << c.name;
    EXPECT_FALSE(form.grbResources->isVisibleTo(&form)) << c.name;
  }
  // An error that has nothing to do with a parse says nothing here.
  messages.clear();
  // With no parse running, error 2 must not produce the missing-file message.
  m_engine.PostError(2);
  // Gives a queued report time to arrive before checking that none was shown.
  QTest::qWait(20);
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
