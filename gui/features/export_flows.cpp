#include "gui/features/export_flows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "engine/com/core/config.h"
#include "engine/document/engine_error.h"
#include "gui/controls/ribbon_bar.h"
#include "gui/controls/shell_browser.h"
#include "gui/core/file_dialog.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/ini_file.h"
#include "gui/core/message_box.h"
#include "gui/core/multi_langs.h"
#include "gui/features/resource_views.h"
#include "gui/forms/frm_main.h"
#include "gui/player/movie_player.h"

namespace {

// One choice of a format box: its text and the export format it stands for.
struct FormatItem {
  lang::Key text;
  int code;
};

// A format box of the export page, the label before it, the kind whose format it chooses and its choices.
struct FormatBox {
  const char* box;
  const char* label;
  lang::Key caption;
  ResKind kind;
  std::array<FormatItem, 2> items;
  int itemCount;
};

constexpr FormatItem kFlash{lang::IDS_EXPORTFORM_Flash_Format, ExportFormatSwf};
constexpr FormatItem kNone{lang::IDS_EXPORTFORM_Flash_Format, 0};  // the unused place of a box of one item

// In the order of the kinds, image to others.
constexpr FormatBox kFormatBoxes[] = {
    {"cmbImageFormat", "lblImage", lang::IDS_TreeView_Resource_Image, rkImage,
     {{{lang::IDS_EXPORTFORM_Image_Format, ExportFormatNative}, kFlash}}, 2},
    {"cmbShapeFormat", "lblShape", lang::IDS_TreeView_Resource_Shape, rkShape, {{kFlash, kNone}}, 1},
    {"cmbMorphFormat", "lblMorph", lang::IDS_TreeView_Resource_Morph, rkMorph, {{kFlash, kNone}}, 1},
    {"cmbSoundFormat", "lblSound", lang::IDS_TreeView_Resource_Sound, rkSound,
     {{{lang::IDS_EXPORTFORM_Sound_Format, ExportFormatSound}, kFlash}}, 2},
    {"cmbVideoFormat", "lblVideo", lang::IDS_TreeView_Resource_Video, rkVideo,
     {{{lang::IDS_EXPORTFORM_Video_Format, ExportFormatFlv}, kFlash}}, 2},
    {"cmbFontFormat", "lblFont", lang::IDS_TreeView_Resource_Font, rkFont, {{kFlash, kNone}}, 1},
    {"cmbTextFormat", "lblText", lang::IDS_TreeView_Resource_Text, rkText,
     {{{lang::IDS_EXPORTFORM_Text_Format, ExportFormatText}, kFlash}}, 2},
    {"cmbButtonFormat", "lblButton", lang::IDS_TreeView_Resource_Button, rkButton, {{kFlash, kNone}}, 1},
    {"cmbSpriteFormat", "lblSprite", lang::IDS_TreeView_Resource_Sprite, rkSprite, {{kFlash, kNone}}, 1},
    {"cmbScriptFormat", "lblScript", lang::IDS_TreeView_Resource_Script, rkScript,
     {{{lang::IDS_EXPORTFORM_Script_Format, ExportFormatActionScript},
       {lang::IDS_EXPORTFORM_Text_Format, ExportFormatText}}}, 2},
    {"cmbFrameFormat", "lblFrame", lang::IDS_TreeView_Resource_Frame, rkFrame, {{kFlash, kNone}}, 1},
    // Other items are always written as movies: the box's choice is kept and goes nowhere.
    {"cmbOthers", "lblOthers", lang::IDS_TreeView_Resource_OtherTags, rkOther, {{kFlash, kNone}}, 1},
};

// The kinds whose format the engine's configuration takes, in the order they are put.
constexpr ResKind kPutKinds[] = {rkImage, rkShape, rkMorph,  rkSound,  rkVideo, rkFont,
                                 rkText,  rkButton, rkSprite, rkScript, rkFrame};

// The errors after which an export of the engine posts no progress of 100: it was refused or it failed.
bool EndsAnExport(uint32_t code) {
  switch (code) {
    case ErrNoDocument:
    case ErrWorkerNoDocument:
    case ErrFolderMissing:
    case ErrExportListEmpty:
    case ErrExportListMismatch:
    case ErrBatchBusy:
    case ErrExportBusy:
    case ErrFlaFailed:
    case ErrThreadFailed:
      return true;
    default:
      return false;
  }
}

// `path` with its extension (the part of its file name from the last '.') replaced by `extension`, or with
// `extension` added when it has none.
QString ChangeFileExt(const QString& path, const QString& extension) {
  const qsizetype slash = path.lastIndexOf('/');
  const qsizetype dot = path.lastIndexOf('.');
  return (dot > slash ? path.left(dot) : path) + extension;
}

// What a file is on the disk, to tell whether a writer put a new one there. The engine writes a new file and
// renames it over the old one, so a file it wrote is another file even within one tick of the clock.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedNs = 0;
};

FileStamp StampOf(const QString& path) {
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

bool Rewritten(const FileStamp& before, const FileStamp& after) {
  if (!after.exists) return false;
  return !before.exists || before.device != after.device || before.inode != after.inode ||
         before.size != after.size || before.modifiedNs != after.modifiedNs;
}

// A check box as the tree draws its own, checked or not, on a transparent picture of the ribbon's icon size.
QIcon CheckBoxIcon(QWidget* widget, bool checked) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QStyleOptionButton option;
  option.initFrom(widget);
  option.rect = QRect(8, 8, 16, 16);
  option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
  return QIcon(picture);
}

// The folder the user chose last for `key`, else the one the folder tree shows.
QString RememberedFolder(TMainForm& form, const char* key) {
  const QString folder = ReadProfileString(globals::ConfigFile, globals::kConfigSection, key, QString());
  return folder.isEmpty() ? form.ShellTreeView->Path() : folder;
}

}  // namespace

CExportFeature::CExportFeature(TMainForm& form)
    : CMainFeature(form), PlayerStubFile(QCoreApplication::applicationDirPath() + "/player.dll") {
  BuildExportPage();
  FillExportFormatCombos();
  ReadExportFormats();
  const std::pair<QAction*, void (CExportFeature::*)()> handlers[] = {
      {form.ActExportRes, &CExportFeature::ActExportResExecute},
      {form.ActSelectFolder, &CExportFeature::ActSelectFolderExecute},
      {form.ActExportResTo, &CExportFeature::ActExportResToExecute},
      {form.ActExportFLAPanel, &CExportFeature::ActExportFLAPanelExecute},
      {form.ActBrowseFLA, &CExportFeature::ActBrowseFLAExecute},
      {form.ActOpenFLADir, &CExportFeature::ActOpenFLADirExecute},
      {form.ActExporting, &CExportFeature::ActExportingExecute},
      {form.ActConvertPanel, &CExportFeature::ActConvertPanelExecute},
      {form.ActBrowse, &CExportFeature::ActBrowseExecute},
      {form.ActConvert, &CExportFeature::ActConvertExecute},
      {form.ActSave, &CExportFeature::ActSaveExecute},
  };
  for (const auto& [action, handler] : handlers) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded(&m_form, [&] { (this->*handler)(); }); });
  }
  // Save As drops whatever fails.
  connect(form.ActSaveAs, &QAction::triggered, this, [this] {
    try {
      ActSaveAsExecute();
    } catch (...) {
    }
  });
  // After the open-and-parse feature has handled the same event (it was connected first).
  connect(&form.SWFCom, &IEngine::ErrorEvents, this,
          [this](uint32_t code) { Guarded(&m_form, [&] { SWFComErrorEvents(code); }); });
  connect(&form.SWFCom, &IEngine::ExportProcess, this, [this](int) { UpdateExportCommands(); });
  connect(&form.SWFCom, &IEngine::ParseProcess, this, [this](int) { UpdateExportCommands(); });
  m_saveWait = new QTimer(this);
  m_saveWait->setInterval(50);
  connect(m_saveWait, &QTimer::timeout, this, [this] { Guarded(&m_form, [&] { CheckWaitedSave(); }); });
  ShowOpenFlaDirOption();
}

void CExportFeature::BuildExportPage() {
  QWidget* page = m_form.pnlExportPage;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(10, 6, 10, 6);
  column->setSpacing(6);
  lblDescription = new QLabel(page);
  lblDescription->setObjectName(QStringLiteral("lblDescription"));
  lblDescription->setWordWrap(true);
  column->addWidget(lblDescription);

  grbFileFormat = new QGroupBox(page);
  grbFileFormat->setObjectName(QStringLiteral("grbFileFormat"));
  // One row a kind: the longest choices ("Image (*.bmp;*.jpg;*.png;*.pcx)") show whole.
  auto* grid = new QGridLayout(grbFileFormat);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(3);
  for (size_t i = 0; i < kBoxCount; ++i) {
    const FormatBox& spec = kFormatBoxes[i];
    m_labels[i] = new QLabel(grbFileFormat);
    m_labels[i]->setObjectName(spec.label);
    m_boxes[i] = new QComboBox(grbFileFormat);
    m_boxes[i]->setObjectName(spec.box);
    grid->addWidget(m_labels[i], static_cast<int>(i), 0);
    grid->addWidget(m_boxes[i], static_cast<int>(i), 1);
  }
  grid->setColumnStretch(1, 1);
  column->addWidget(grbFileFormat);

  auto* pathRow = new QHBoxLayout;
  pathRow->setSpacing(4);
  lblPath = new QLabel(page);
  lblPath->setObjectName(QStringLiteral("lblPath"));
  txtFilepath = new QLineEdit(page);
  txtFilepath->setObjectName(QStringLiteral("txtFilepath"));
  btnSelectFolder = new QPushButton(page);
  btnSelectFolder->setObjectName(QStringLiteral("btnSelectFolder"));
  connect(btnSelectFolder, &QPushButton::clicked, m_form.ActSelectFolder, &QAction::trigger);
  connect(m_form.ActSelectFolder, &QAction::enabledChanged, btnSelectFolder, &QWidget::setEnabled);
  pathRow->addWidget(lblPath);
  pathRow->addWidget(txtFilepath, 1);
  pathRow->addWidget(btnSelectFolder);
  column->addLayout(pathRow);

  ckbOpenDir = new QCheckBox(page);
  ckbOpenDir->setObjectName(QStringLiteral("ckbOpenDir"));
  ckbOpenDir->setChecked(m_form.State.OpenResFolderAfterExport);
  column->addWidget(ckbOpenDir);
  column->addStretch(1);
}

void CExportFeature::ApplyLanguage() {
  lblDescription->setText(Lang(lang::IDS_EXPORTFORM_Label_Description));
  grbFileFormat->setTitle(Lang(lang::IDS_EXPORTFORM_Groupbox_Title));
  for (size_t i = 0; i < kBoxCount; ++i) m_labels[i]->setText(Lang(kFormatBoxes[i].caption) + ":");
  ckbOpenDir->setText(Lang(lang::IDS_EXPORTFORM_CheckBox_Title));
  lblPath->setText(Lang(lang::IDS_EXPORTFORM_Label_Path));
  btnSelectFolder->setText(Lang(lang::IDS_MAINFORM_MENU_Button_BrowseDir));
}

void CExportFeature::FillExportFormatCombos() {
  for (size_t i = 0; i < kBoxCount; ++i) {
    QComboBox* box = m_boxes[i];
    box->clear();
    for (int k = 0; k < kFormatBoxes[i].itemCount; ++k) box->addItem(Lang(kFormatBoxes[i].items[k].text));
    box->setCurrentIndex(0);
  }
}

void CExportFeature::ReadExportFormats() {
  for (size_t i = 0; i < kBoxCount; ++i) {
    const FormatBox& spec = kFormatBoxes[i];
    const int chosen = m_boxes[i]->currentIndex();
    m_exportTypes[i] = spec.items[chosen > 0 && chosen < spec.itemCount ? chosen : 0].code;
  }
}

bool CExportFeature::ExportRunning() const {
  const CMainState& state = m_form.State;
  return state.ThumbnailExportRunning || state.ResExportRunning || state.FlaExportRunning;
}

void CExportFeature::UpdateExportCommands() {
  const bool idle = !ExportRunning();
  m_form.ActExportResTo->setEnabled(idle);
  m_form.ActExporting->setEnabled(idle);
}

void CExportFeature::BeginUserExport(bool fla, const QString& status) {
  (fla ? m_form.State.FlaExportRunning : m_form.State.ResExportRunning) = true;
  m_form.State.ExportWriteFailed = false;
  m_form.ProgressBar->setValue(0);
  m_form.ProgressBar->show();
  m_form.SetStatusText(status);
  UpdateExportCommands();
}

void CExportFeature::EndUserExport() {
  m_form.State.ResExportRunning = false;
  m_form.State.FlaExportRunning = false;
  m_form.ProgressBar->hide();
  m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Ready));
  UpdateExportCommands();
}

void CExportFeature::SWFComErrorEvents(uint32_t code) {
  if (m_saveRunning && (code == ErrWriteFailed || code == ErrFolderMissing || code == ErrThreadFailed)) {
    m_saveRunning = false;
    // What waited for the save (the window closing, another movie opening) does not happen: the changes stay.
    StopWaitingForSave();
    // Said after this event: the box's own event loop would deliver the engine's next events inside it.
    QTimer::singleShot(0, &m_form, [form = &m_form] { ShowMessage(form, Lang(lang::IDS_MessageBox_WriteFailed)); });
  }
  const bool userExport = m_form.State.ResExportRunning || m_form.State.FlaExportRunning;
  // A file the export could not write: the export goes on, and its end says so instead of opening the folder.
  if (userExport && code == ErrWriteFailed) m_form.State.ExportWriteFailed = true;
  if (userExport && EndsAnExport(code)) {
    const bool writeFailed = m_form.State.ExportWriteFailed;
    EndUserExport();
    if (writeFailed) {
      QTimer::singleShot(0, &m_form, [form = &m_form] { ShowMessage(form, Lang(lang::IDS_MessageBox_WriteFailed)); });
    }
  }
  UpdateExportCommands();
}

// ---- the export page -----------------------------------------------------------------------------------------

void CExportFeature::ActExportResExecute() {
  QTreeWidgetItem* root = m_form.tvSwfRes->topLevelItem(0);
  if (root == nullptr || NodeCheckState(root) == ncsUnchecked) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_NoSelected));
    return;
  }
  txtFilepath->setText(RememberedFolder(m_form, globals::kKeyExportRes));
  m_form.PageControl->setCurrentIndex(1);
}

void CExportFeature::ActSelectFolderExecute() {
  const QString folder = SelectDirectory(&m_form, txtFilepath->text());
  if (!folder.isEmpty()) txtFilepath->setText(folder);
}

void CExportFeature::ActExportResToExecute() {
  if (ExportRunning()) return;  // the engine would refuse it
  ReadExportFormats();
  const QString folder = txtFilepath->text();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_SelectFolder), MessageKind::Information);
    return;
  }
  WriteConfigString(globals::kKeyExportRes, folder);
  QString withSlash;
  IncludeBackslash(folder, withSlash);
  m_form.State.ResExportDir = withSlash + m_form.State.MovieShortName;
  StartResourceExport();
}

void CExportFeature::StartResourceExport() {
  IEngine& engine = m_form.SWFCom;
  CMainState& state = m_form.State;
  for (ResKind kind : kPutKinds) engine.SetExportFormat(kind, ExportType(kind));
  state.OpenResFolderAfterExport = ckbOpenDir->isChecked();
  const bool whole = NodeCheckState(m_form.tvSwfRes->topLevelItem(0)) == ncsChecked;
  // Nothing queued (only frames of sprites are checked, say) starts nothing: the engine would refuse the batch.
  if (!whole && QueueCheckedResources() == 0) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_NoSelected));
    return;
  }
  BeginUserExport(false, Lang(lang::IDS_StatusBar_Status_Exporting));
  try {
    if (whole) engine.ExportAllRes(state.ResExportDir);
    else engine.ExportBatch(state.ResExportDir);
  } catch (...) {
    EndUserExport();
    throw;
  }
}

int CExportFeature::QueueCheckedResources() {
  int queued = 0;
  for (QTreeWidgetItemIterator it(m_form.tvSwfRes); *it != nullptr; ++it) {
    const QTreeWidgetItem* node = *it;
    if (CResourceViewsFeature::Level(node) != CResourceViewsFeature::nlItem || NodeCheckState(node) != ncsChecked) {
      continue;
    }
    m_form.SWFCom.AddExport(static_cast<uint32_t>(CResourceViewsFeature::NodeData(node)),
                            CResourceViewsFeature::NodeData(node->parent()));
    ++queued;
  }
  return queued;
}

// ---- FLA export ----------------------------------------------------------------------------------------------

void CExportFeature::ActExportFLAPanelExecute() {
  m_form.Ribbon->SetTabVisible(m_form.TabExport, true);
  m_form.edtFLAFile->SetText(RememberedFolder(m_form, globals::kKeyRebuildDir));
  m_form.Ribbon->SetGroupsVisible(true);
  m_form.Ribbon->SetCurrentTab(m_form.TabExport);
  m_form.EnterStep(TMainForm::Step::Fla);
}

void CExportFeature::ActBrowseFLAExecute() {
  const QString folder = SelectDirectory(&m_form, m_form.edtFLAFile->Text());
  if (!folder.isEmpty()) m_form.edtFLAFile->SetText(folder);
}

void CExportFeature::ShowOpenFlaDirOption() {
  const bool on = m_form.State.OpenFlaFolderAfterExport;
  m_form.btnOpenFLADir->setIcon(CheckBoxIcon(m_form.btnOpenFLADir, on));
  m_form.btnOpenFLADir->setProperty("ImageIndex", on ? 2 : 1);  // the pictures of the tree's check states
}

void CExportFeature::ActOpenFLADirExecute() {
  m_form.State.OpenFlaFolderAfterExport = !m_form.State.OpenFlaFolderAfterExport;
  ShowOpenFlaDirOption();
}

void CExportFeature::ActExportingExecute() {
  if (ExportRunning()) return;  // the engine would refuse it
  CMainState& state = m_form.State;
  const QString folder = m_form.edtFLAFile->Text();
  QString withSlash;
  IncludeBackslash(folder, withSlash);
  state.FlaExportDir = QStringLiteral("%1%2_FLA").arg(withSlash, state.MovieShortName);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_SelectFolder));
    return;
  }
  BeginUserExport(true, Lang(lang::IDS_StatusBar_Status_ExportingFLA));
  try {
    m_form.SWFCom.ExportFLA(state.FlaExportDir, 0);
  } catch (...) {
    EndUserExport();
    throw;
  }
  WriteConfigString(globals::kKeyRebuildDir, folder);
}

// ---- conversion ----------------------------------------------------------------------------------------------

void CExportFeature::ActConvertPanelExecute() {
  m_form.Ribbon->SetTabVisible(m_form.TabConvert, true);
  m_form.Ribbon->SetGroupsVisible(true);
  m_form.Ribbon->SetCurrentTab(m_form.TabConvert);
  m_form.EnterStep(TMainForm::Step::Convert);
}

void CExportFeature::ActBrowseExecute() {
  const QString path =
      GetOpenFileName(&m_form, Lang(lang::IDS_Dialog_FlashFilter) + "(*.swf;*.exe)|*.swf;*.exe");
  if (path.isEmpty()) return;
  if (m_form.SWFCom.IsFlashFile(path)) {
    m_form.edtFlashFile->SetText(path);
  } else {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_CorruptedFile));
    m_form.edtFlashFile->SetText(QString());
  }
}

void CExportFeature::ActConvertExecute() {
  const QString file = m_form.edtFlashFile->Text();
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    ShowMessage(&m_form, Lang(lang::IDS_MessageBox_FileNotExists));
    return;
  }
  const QString extension = QFileInfo(file).suffix().toLower();
  if (extension != "swf" && extension != "exe") return;
  const bool toExe = extension == "swf";
  const QString target = toExe ? ".exe" : ".swf";
  const QString filter = Lang(lang::IDS_Dialog_FlashFilter) + "(*" + target + ")|*" + target;
  const QString chosen = GetSaveFileName(&m_form, filter, target, ChangeFileExt(file, target)).path;
  if (chosen.isEmpty()) return;
  // The conversion posts its own errors; they are no save's.
  m_saveRunning = false;
  const FileStamp before = StampOf(chosen);
  if (toExe) m_form.SWFCom.SWF2EXE(file, chosen);
  else m_form.SWFCom.EXE2SWF(file, chosen);
  // The engine says nothing of a conversion that wrote nothing: the file tells.
  if (!Rewritten(before, StampOf(chosen))) ShowMessage(&m_form, Lang(lang::IDS_MessageBox_WriteFailed));
}

// ---- saving --------------------------------------------------------------------------------------------------

bool CExportFeature::PlayerStubAvailable() {
  if (QFileInfo(PlayerStubFile).isFile()) return true;
  ShowMessage(&m_form, Lang(lang::IDS_MessageBox_WriteFailed));
  return false;
}

bool CExportFeature::SaveMovie() {
  IEngine& engine = m_form.SWFCom;
  // The engine writes a projector over a projector, with the player beside the program.
  if (QFileInfo(m_form.State.CurrentFile).suffix().toLower() == "exe" && !PlayerStubAvailable()) return false;
  m_form.PreSwfForm->Player()->Stop();
  engine.SaveFile();
  SaveStarted();
  return true;
}

void CExportFeature::ActSaveExecute() {
  IEngine& engine = m_form.SWFCom;
  if (engine.FileName().isEmpty() || !engine.IsModified()) return;
  SaveMovie();
}

void CExportFeature::ActSaveAsExecute() {
  IEngine& engine = m_form.SWFCom;
  if (engine.FileName().isEmpty()) return;
  const QString flash = Lang(lang::IDS_Dialog_FlashFilter);
  const SaveFileChoice choice = GetSaveFileName(&m_form, QStringLiteral("%1(*.swf)|*.swf|%1(*.exe)|*.exe|").arg(flash),
                                                QString(), QFileInfo(m_form.State.CurrentFile).fileName());
  if (choice.path.isEmpty()) return;
  if (choice.filterIndex == 1) {
    engine.SaveFileAsSWF(ChangeFileExt(choice.path, ".swf"), 5);
  } else {
    if (!PlayerStubAvailable()) return;
    engine.SaveFileAsEXE(ChangeFileExt(choice.path, ".exe"), 5);
  }
  SaveStarted();
}

bool CExportFeature::SaveChangesFirst(std::function<void()> then) {
  IEngine& engine = m_form.SWFCom;
  if (m_afterSave) {
    // Asked already: the save runs, and what comes once it is written is what was asked last.
    m_afterSave = std::move(then);
    return false;
  }
  if (engine.FileName().isEmpty() || !engine.IsModified()) return true;
  if (!AskYesNo(&m_form, FormatText(Lang(lang::IDS_MessageBox_SaveFiles), {m_form.State.MovieShortName}))) return true;
  if (!SaveMovie()) return false;
  if (!engine.IsModified()) return true;
  // The engine writes the file on its own thread and reports only a failure, later: what lets the movie go waits
  // until the movie counts as saved, and never comes when the failure does.
  m_afterSave = std::move(then);
  m_saveWait->start();
  return false;
}

bool CExportFeature::FormClose() {
  return SaveChangesFirst([form = &m_form] { form->close(); });
}

void CExportFeature::StopWaitingForSave() {
  m_afterSave = nullptr;
  m_saveWait->stop();
}

void CExportFeature::CheckWaitedSave() {
  if (!m_afterSave) return;
  bool saved = false;
  try {
    saved = !m_form.SWFCom.IsModified();
  } catch (...) {
    // The engine cannot say: the movie stays, with what the engine still holds.
    StopWaitingForSave();
    throw;
  }
  if (!saved) return;
  const std::function<void()> then = std::move(m_afterSave);
  StopWaitingForSave();
  then();
}
