/*
 * Opens, previews and parses the movie chosen in the shell list or a file dialog, and answers the
 * engine's parse, export and error events. OpenAndParseFile checks the file, lets SaveChangesFirst
 * save a modified movie, opens the movie in the engine, plays it through PreviewFile and
 * PlayMovie, then starts ParseSWF and sets m_parsing. When the parse reports 100,
 * SWFComParseProcess shows the resource step, starts the thumbnail export and gives the preview an
 * engine-backed frame source. SWFComExportProcess ends whichever export the State flags name at
 * its progress 100, and SWFComErrorEvents ends the thumbnail export or the parse after errors that
 * bring no 100.
 */
#include "gui/features/open_parse.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include "engine/document/engine_error.h"
#include "gui/controls/color_edit.h"
#include "gui/controls/ribbon_bar.h"
#include "gui/controls/shell_browser.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/file_dialog.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/message_box.h"
#include "gui/core/multi_langs.h"
#include "gui/core/shell_opener.h"
#include "gui/engine/engine.h"
#include "gui/features/export_flows.h"
#include "gui/features/resource_views.h"
#include "gui/forms/frm_main.h"
#include "gui/player/movie_player.h"

namespace {

// QFileInfo::suffix takes what follows the last dot, lowered, so "Movie.SWF" gives "swf" and a
// name with no dot gives an empty string, which no caller accepts.
QString Extension(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// The files in `folder` and the folders below it.
int CountFiles(const QString& folder) {
  int count = 0;
  // Each pass counts one entry before next() consumes it, so n files give n. Hidden files count,
  // folders themselves do not, and a missing folder gives 0.
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next()) {
    ++count;
  }
  return count;
}

// A frame source for the preview player: each request has the engine write a movie of one frame,
// or of the frames from it on, into TempSwfFile, and returns the bytes read back.
class CEngineFrames : public FrameSource {
 public:
  CEngineFrames(IEngine& engine, std::optional<int> spriteIndex) : m_engine(engine), m_sprite(spriteIndex) {}

  QByteArray FrameMovie(int frame) override {
    return Written([&](const QString& path) { return m_engine.ExportSWF(Frame(frame), path); });
  }
  QByteArray MovieFrom(int frame) override {
    return Written([&](const QString& path) { return m_engine.ExportSWFFrom(Frame(frame), path); });
  }

 private:
  // Inside a sprite, frame 5 of sprite 3 becomes {rkSprite, 3, 5}; without a sprite it is frame 5
  // of the main timeline, {rkFrame, 5}.
  ItemRef Frame(int frame) const {
    return m_sprite ? ItemRef{rkSprite, *m_sprite, frame} : ItemRef{rkFrame, frame};
  }
  // What the engine wrote into the preview movie; empty when it wrote nothing or the call failed.
  template <class Write>
  QByteArray Written(const Write& write) {
    const QString& path = globals::TempSwfFile;
    // Deleted first, so a write that reports success but leaves no file reads back as empty
    // instead of returning an earlier frame's movie.
    DeleteFileIfExists(path);
    try {
      if (!write(path)) return {};
    } catch (const EngineCallError&) {
      return {};  // the engine says why in its error event
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  IEngine& m_engine;
  std::optional<int> m_sprite;
};

}  // namespace

// No sprite index means the frames of the main timeline.
std::shared_ptr<FrameSource> MakeEngineFrames(IEngine& engine, std::optional<int> spriteIndex) {
  return std::make_shared<CEngineFrames>(engine, spriteIndex);
}

COpenParseFeature::COpenParseFeature(TMainForm& form) : CMainFeature(form) {
  // Wraps a handler so that it runs inside Guarded with the form; the engine signals below get the
  // same wrapping with their arguments.
  const auto guarded = [this](void (COpenParseFeature::*handler)()) {
    return [this, handler] { Guarded(&m_form, [&] { (this->*handler)(); }); };
  };
  connect(form.ActOpen, &QAction::triggered, this, guarded(&COpenParseFeature::ActOpenExecute));
  connect(form.ActPreview, &QAction::triggered, this, guarded(&COpenParseFeature::ActPreviewExecute));
  connect(form.ShellFileList, &TShellListView::Change, this, guarded(&COpenParseFeature::ShellFileListChange));
  connect(form.ShellFileList, &TShellListView::Click, this, guarded(&COpenParseFeature::ShellFileListClick));
  connect(form.ShellFileList, &TShellListView::DblClick, this, guarded(&COpenParseFeature::ShellFileListDblClick));
  connect(&form.SWFCom, &IEngine::ParseProcess, this,
          [this](int percent) { Guarded(&m_form, [&] { SWFComParseProcess(percent); }); });
  connect(&form.SWFCom, &IEngine::ExportProcess, this,
          [this](int percent) { Guarded(&m_form, [&] { SWFComExportProcess(percent); }); });
  connect(&form.SWFCom, &IEngine::ErrorEvents, this,
          [this](uint32_t code) { Guarded(&m_form, [&] { SWFComErrorEvents(code); }); });
}

// The list's selection wins when it is an existing file; a folder, nothing selected or a stale
// path falls back to the dialog. Callers take an empty path as nothing chosen.
QString COpenParseFeature::ChooseFile() {
  TShellListView& list = *m_form.ShellFileList;
  const QString selected = list.SelectedPath();
  if (!selected.isEmpty() && !list.SelectedIsFolder() && QFileInfo(selected).isFile()) return selected;
  return GetOpenFileName(&m_form, Lang(lang::IDS_Dialog_FlashFilter) + "(*.swf;*.exe)|*.swf;*.exe");
}

void COpenParseFeature::ActOpenExecute() {
  const QString path = ChooseFile();
  if (!path.isEmpty()) OpenAndParseFile(path);
}

// Plays the file without opening it in the engine or parsing it.
void COpenParseFeature::ActPreviewExecute() {
  const QString path = ChooseFile();
  if (path.isEmpty()) return;
  // A movie the player refused has no preview step.
  if (PreviewFile(path) && m_form.SWFCom.IsFlashFile(path)) m_form.EnterStep(TMainForm::Step::Preview);
}

// Goes back to the browser step only while a movie is loaded and the conversion tab is not
// showing.
void COpenParseFeature::ShellFileListChange() {
  if (m_form.ShellFileList->SelectedPath().isEmpty()) return;
  if (m_form.State.CurrentFile.isEmpty() || m_form.Ribbon->IsTabVisible(m_form.TabConvert)) return;
  m_form.EnterStep(TMainForm::Step::Browser);
}

// Puts the selected file's path in the file box; a selected folder leaves the box as it is.
void COpenParseFeature::ShellFileListClick() {
  const QString selected = m_form.ShellFileList->SelectedPath();
  if (selected.isEmpty() || !QFileInfo(selected).isFile()) return;
  m_form.edtFlashFile->SetText(selected);
}

void COpenParseFeature::ShellFileListDblClick() {
  const QString selected = m_form.ShellFileList->SelectedPath();
  if (!selected.isEmpty()) OpenAndParseFile(selected);
}

// The order matters: the file is checked before the open movie is let go, the engine opens the new
// file before the preview plays it, and the parse starts only after the preview succeeds.
void COpenParseFeature::OpenAndParseFile(const QString& path) {
  IEngine& engine = m_form.SWFCom;
  CMainState& state = m_form.State;
  try {
    if (!engine.IsFlashFile(path)) {
      ShowMessage(&m_form, Lang(lang::IDS_MessageBox_CorruptedFile));
      return;
    }
    const QString extension = Extension(path);
    if (extension != "swf" && extension != "exe") {
      // A movie under another name is neither opened nor played: the open movie stays.
      ShowMessage(&m_form, Lang(lang::IDS_MessageBox_CorruptedFile));
      return;
    }
    // The modified movie goes only once it is saved (or the user gave it up): a save that fails keeps it open.
    if (!m_form.Export->SaveChangesFirst([this, path] { OpenAndParseFile(path); })) return;
    // Cleared before the engine opens the file, so error events that arrive meanwhile are not
    // taken for a failed parse.
    m_parsing = false;
    if (extension == "swf") engine.OpenFileFromSWF(path);
    else engine.OpenFileFromEXE(path);
    // The engine has closed the movie that was open: nothing of it is shown any more, and an export of it has
    // ended without its progress 100.
    state.CurrentFile.clear();
    state.ResExportRunning = false;
    state.FlaExportRunning = false;
    state.ThumbnailExportRunning = false;
    m_form.ResourceViews->ClearViews();
    m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Parsing));
    if (!PreviewFile(path)) {
      // The movie is not parsed: the engine lets it go, and nothing of a movie stays offered.
      m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Ready));
      ShowBrowserStep();
      engine.CloseFile();
      return;
    }
    m_form.PreSwfForm->lsvTagInfo->setRowCount(0);
    DeleteFolder(globals::TempImageDir);
    state.HasDynamicText = false;
    state.SelectedTextIndex = 0;
    state.LastImageNodeIndex = 0;
    state.SelectedImageIndex = 0;
    state.SelectedImageFile.clear();
    m_form.ProgressBar->setValue(0);
    m_form.ProgressBar->show();
    m_form.Ribbon->SetTabVisible(m_form.TabExport, false);
    engine.ParseSWF();
    // Set only after ParseSWF returns: if the call throws, the catch leaves m_parsing false and
    // CurrentFile empty, so no movie counts as open.
    m_parsing = true;
    state.CurrentFile = path;
  } catch (...) {
    // A failing engine call ends the command; the engine reports its own problems as events.
  }
}

// A .exe is cut into TempSwfFile with EXE2SWF and that file is played; a .swf plays from its own
// bytes; any other extension is refused. On a refusal or a throw the play timer stops and the
// result is false.
bool COpenParseFeature::PlayMovie(const QString& path) {
  TPreSwfForm& preview = *m_form.PreSwfForm;
  try {
    QString movie = path;
    const QString extension = Extension(path);
    if (extension == "exe") {
      // Only a movie this cut wrote may be played.
      DeleteFileIfExists(globals::TempSwfFile);
      m_form.SWFCom.EXE2SWF(path, globals::TempSwfFile);
      movie = globals::TempSwfFile;
    }
    QFile file(movie);
    QString error;
    if ((extension != "swf" && extension != "exe") || !file.open(QIODevice::ReadOnly) ||
        !preview.Player()->LoadMovieFromStream(file.readAll(), 0, &error)) {
      preview.TimerPlay.stop();
      return false;
    }
    preview.Player()->Play();
    return true;
  } catch (...) {
    preview.TimerPlay.stop();
    return false;
  }
}

// On success the file becomes PreviewedFile and its header is read into the engine. On a playing
// failure, PreviewFailed resets the window and says the file is corrupted.
bool COpenParseFeature::PreviewFile(const QString& path) {
  IEngine& engine = m_form.SWFCom;
  if (!QFileInfo::exists(path)) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_FileNotExists));
    return false;
  }
  if (!engine.IsFlashFile(path)) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_CorruptedFile));
    return false;
  }
  TPreSwfForm& preview = *m_form.PreSwfForm;
  m_form.WMMove();
  preview.show();
  preview.ShowPlayer();
  preview.ShowFrameInfo(false);
  preview.TrackBarControl->setValue(0);
  if (!PlayMovie(path)) {
    PreviewFailed();
    return false;
  }
  MoviePlayer& player = *preview.Player();
  m_form.State.PreviewedFile = path;
  // Read before ShowMovieInfo, BackgroundColor and Header below, which all use this header.
  engine.ReadHeaderInfo(path);
  m_form.ResourceViews->ShowMovieInfo();
  const uint32_t background = engine.BackgroundColor();
  preview.ColorEditBG->SetColor(ColorRefToColor(background));
  player.SetBackgroundColor(ColorToRgbValue(background));
  player.SetLoop(false);
  preview.ShowPlayButton(false);
  preview.lblSwfName->setText(path);
  if (preview.btnAutoFit->isEnabled()) preview.btnExactFit->setEnabled(false);
  preview.TimerPlay.start();
  preview.SetFrameCount(engine.Header().frameCount);
  m_form.raise();
  m_form.activateWindow();
  return true;
}

// Plays the file at `path` but takes its frames from `frames`, and the frame count from the player
// rather than the engine's header. A movie that fails to play returns false with no message and
// does not hide the window, unlike PreviewFile.
bool COpenParseFeature::PreviewFromMemory(const QString& path, std::shared_ptr<FrameSource> frames) {
  if (!m_form.SWFCom.IsFlashFile(path)) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_CorruptedFile));
    return false;
  }
  TPreSwfForm& preview = *m_form.PreSwfForm;
  preview.ShowPlayer();
  preview.TrackBarControl->setValue(0);
  if (preview.btnAutoFit->isEnabled()) preview.btnExactFit->setEnabled(false);
  if (!PlayMovie(path)) return false;
  MoviePlayer& player = *preview.Player();
  player.SetFrameSource(std::move(frames));
  player.SetLoop(false);
  preview.ShowPlayButton(false);
  preview.SetFrameCount(player.TotalFrames());
  // The player's own count comes with the movie; the timer keeps going whatever it is.
  preview.TimerPlay.start();
  return true;
}

// Page 0 with the browser panes, the export and conversion tabs hidden, the image editing panel
// hidden.
void COpenParseFeature::ShowBrowserStep() {
  m_form.PageControl->setCurrentIndex(0);
  m_form.Ribbon->SetTabVisible(m_form.TabExport, false);
  m_form.Ribbon->SetTabVisible(m_form.TabConvert, false);
  m_form.ShowBrowserPanes(true);
  m_form.pnlEditImages->hide();
  m_form.EnterStep(TMainForm::Step::Browser);
}

// Leaves the preview empty and hidden, with no PreviewedFile, so nothing later treats this file as
// previewed.
void COpenParseFeature::PreviewFailed() {
  TPreSwfForm& preview = *m_form.PreSwfForm;
  preview.TimerPlay.stop();
  preview.SetTagInfoRows({}, false);
  preview.lblSwfName->setText(QStringLiteral("Preview Window"));
  preview.SetFrameCount(0);
  preview.hide();
  m_form.State.PreviewedFile.clear();
  ShowMessage(&m_form, Lang(lang::IDS_MessageBox_CorruptedFile));
}

void COpenParseFeature::ParseFailed(const QString& message) {
  // Cleared first, so later events of the failed parse are ignored.
  m_parsing = false;
  m_form.State.CurrentFile.clear();
  m_form.ProgressBar->hide();
  m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Ready));
  ShowBrowserStep();
  // Said after this event: a message box's own event loop would deliver the engine's next events inside it.
  QTimer::singleShot(0, &m_form, [form = &m_form, message] { ShowMessage(form, message); });
}

void COpenParseFeature::SWFComParseProcess(int percent) {
  // The gauge follows every percent; only a 100 during a parse goes on.
  m_form.ProgressBar->setValue(percent);
  if (percent != 100 || !m_parsing) return;
  IEngine& engine = m_form.SWFCom;
  // A parse that reaches 100 with the engine not ready counts as failed.
  if (!engine.IsReady()) {
    ParseFailed(Lang(lang::IDS_MessageBox_CorruptedFile));
    return;
  }
  m_parsing = false;
  m_form.ProgressBar->hide();
  m_form.ShowBrowserPanes(false);
  m_form.EnterStep(TMainForm::Step::Resource);
  m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Ready));
  m_form.PreSwfForm->ColorEditBG->SetColor(ColorRefToColor(engine.BackgroundColor()));
  // Started as soon as the parse ends; its progress 100 arrives later in SWFComExportProcess.
  ExportThumbnails();
  const QString fileName = engine.FileName();
  // Cut at the first dot, so "clip.v2.swf" gives "clip"; a name with no dot leaves the previous
  // short name in place.
  const qsizetype dot = fileName.indexOf('.');
  if (dot >= 0) m_form.State.MovieShortName = fileName.left(dot);
  m_form.raise();
  m_form.activateWindow();
  m_form.ResourceViews->ShowMovieInfo();
  m_form.ResourceViews->BuildResourceTree();
  // The engine knows the movie's frames now: the preview, which plays it, can go to any of them.
  TPreSwfForm& preview = *m_form.PreSwfForm;
  // The preview may be playing a different file opened with Preview; only when it plays the parsed
  // movie can the engine serve its frames.
  if (m_form.State.PreviewedFile == m_form.State.CurrentFile) {
    preview.Player()->SetFrameSource(MakeEngineFrames(engine, std::nullopt));
    preview.UpdateFrameControls();
  }
}

// Queues every image character by its id and writes them with format code 2 into TempImageDir; an
// index with no character is skipped, and a movie with no images starts nothing.
void COpenParseFeature::ExportThumbnails() {
  IEngine& engine = m_form.SWFCom;
  const int count = engine.ItemCount(rkImage);
  if (count <= 0) return;
  engine.SetExportFormat(rkImage, 2);
  for (int i = 0; i < count; ++i) {
    if (const std::optional<CharacterInfo> image = engine.Character(rkImage, i)) {
      engine.AddExport(image->characterId, rkImage);
    }
  }
  // Set before ExportBatch, so that both the progress 100 and a refusal's error event find it and
  // clear it.
  m_form.State.ThumbnailExportRunning = true;
  engine.ExportBatch(globals::TempImageDir);
}

// One handler serves the thumbnail, resource and FLA exports, which the engine never runs at once;
// the State flags say which one ended.
void COpenParseFeature::SWFComExportProcess(int percent) {
  CMainState& state = m_form.State;
  m_form.ProgressBar->setValue(percent);
  if (percent != 100) return;
  // Read and cleared together, so the flag never lasts past the export's 100.
  const bool thumbnails = state.ThumbnailExportRunning;
  state.ThumbnailExportRunning = false;
  try {
    // The thumbnails are rebuilt after any export of a modified movie, or after the thumbnail
    // export while the thumbnails are shown.
    if (m_form.SWFCom.IsModified() || (thumbnails && m_form.ResourceViews->ThumbnailsShown())) {
      m_form.ResourceViews->BuildImageThumbnails();
    }
    m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Ready));
    m_form.ProgressBar->hide();
    QString folder;
    if (state.ExportWriteFailed && (state.ResExportRunning || state.FlaExportRunning)) {
      // Not every file was written: the failure is said, and the folder is not opened as if the export were done.
      state.ExportWriteFailed = false;
      state.FlaExportRunning = false;
      state.ResExportRunning = false;
      QTimer::singleShot(0, &m_form, [form = &m_form] { ShowMessage(form, Lang(lang::IDS_MessageBox_WriteFailed)); });
      return;
    }
    // An export that wrote everything says where it went and how much is there, whether or not its folder opens.
    if (state.ResExportRunning || state.FlaExportRunning) {
      // With both flags set, the resource folder wins. For example, 12 files written under the
      // target give the status text the values "12" and the folder in native separators.
      const QString target = state.ResExportRunning ? state.ResExportDir : state.FlaExportDir;
      m_form.SetStatusText(FormatText(Lang(lang::IDS_StatusBar_Status_Exported),
                                      {QString::number(CountFiles(target)), QDir::toNativeSeparators(target)}));
    }
    if (state.OpenResFolderAfterExport && state.ResExportRunning) {
      IncludeBackslash(state.ResExportDir, folder);
      OpenUrl(QUrl::fromLocalFile(folder));
    }
    if (state.OpenFlaFolderAfterExport && state.FlaExportRunning) {
      folder.clear();
      IncludeBackslash(state.FlaExportDir, folder);
      OpenUrl(QUrl::fromLocalFile(folder));
    }
  } catch (...) {
    // The flags are cleared even when a step throws, so no export stays counted as running; the
    // exception still goes to the caller.
    state.FlaExportRunning = false;
    state.ResExportRunning = false;
    throw;
  }
  state.FlaExportRunning = false;
  state.ResExportRunning = false;
}

// Ends the thumbnail export or the parse on errors after which no progress 100 comes;
// ErrWorkerNoDocument and ErrThreadFailed end both.
void COpenParseFeature::SWFComErrorEvents(uint32_t code) {
  // A batch export the engine refuses posts no progress of 100: the thumbnail export has ended then too.
  switch (code) {
    case ErrFolderMissing:
    case ErrExportListEmpty:
    case ErrExportListMismatch:
    case ErrBatchBusy:
    case ErrWorkerNoDocument:
    case ErrThreadFailed:
      m_form.State.ThumbnailExportRunning = false;
      break;
    default: break;
  }
  // Outside a parse, the error is left to the engine's own report and the other handlers.
  if (!m_parsing) return;
  // The errors after which the parse posts no progress of 100.
  if (code == ErrFileMissing) ParseFailed(Lang(lang::IDS_MessageBox_FileNotExists));
  else if (code == ErrWorkerNoDocument || code == ErrThreadFailed) ParseFailed(Lang(lang::IDS_MessageBox_CorruptedFile));
}
