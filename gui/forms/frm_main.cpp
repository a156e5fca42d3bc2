/*
 * Builds and runs the main window: a ribbon, a stack of pages, and a status bar with a progress
 * bar. The first page is the file browser, together with the resource tree and the step-button
 * bar; the two other pages each end in a foot with two buttons. Commands are QActions made in
 * CreateActions, and most buttons carry them through Carry. The four step buttons are different:
 * EnterStep rebinds them for each step from the StepBindings table, and a click fires whatever
 * BoundAction holds at that moment. The features do the movie work and live in m_features, and
 * ApplyLanguage forwards to each one, so the constructor creates them first. WMMove keeps the
 * preview window docked at the main window's right edge on every move.
 */
#include "gui/forms/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "gui/controls/glyphs.h"
#include "gui/controls/ribbon_bar.h"
#include "gui/controls/shell_browser.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/message_box.h"
#include "gui/core/product.h"
#include "gui/core/shell_opener.h"
#include "gui/engine/engine.h"
#include "gui/features/edit_flows.h"
#include "gui/features/export_flows.h"
#include "gui/features/open_parse.h"
#include "gui/features/resource_views.h"
#include "gui/forms/frm_about.h"
#include "gui/player/movie_player.h"

namespace {

// The fixed client size of the window. Its width (448) is also the width of the step bar and sets
// how the splitter is divided.
constexpr QSize kClientSize(448, 611);
constexpr QSize kLargeButton(104, 26);
constexpr int kToolbarHeight = 41;  // the step buttons' bar and the pages' feet

// One step button's part in a step: bound to an action with a caption, hidden, or left as it is.
struct StepCell {
  // Bind rebinds the slot's button to `action` with `caption`. Hide hides the button but leaves
  // its binding in place. Keep leaves the button untouched. The action and caption are read only
  // for Bind.
  enum Kind { Bind, Hide, Keep } kind;
  QAction* TMainForm::*action;
  lang::Key caption;
};

constexpr StepCell Bind(QAction* TMainForm::*action, lang::Key caption) { return {StepCell::Bind, action, caption}; }
constexpr StepCell kHide{StepCell::Hide, nullptr, lang::IDS_MAINFORM_MENU_Button_Back};
constexpr StepCell kKeep{StepCell::Keep, nullptr, lang::IDS_MAINFORM_MENU_Button_Back};

using StepRow = std::array<StepCell, 4>;  // btnUserManual, btnPreview, btnParse, btnConvertFile

// Returns the row for a step. EnterStep indexes each row by StepSlot, so the slot values must
// match the row order given at StepRow. The rows are function statics, built on first use and kept
// for the life of the program.
const StepRow& StepBindings(TMainForm::Step step) {
  using M = TMainForm;
  static const StepRow kBrowser{Bind(&M::ActHelpContent, lang::IDS_MAINFORM_MENU_Button_HelpContent),
                                Bind(&M::ActPreview, lang::IDS_MAINFORM_MENU_Button_Preview),
                                Bind(&M::ActOpen, lang::IDS_MAINFORM_MENU_Button_Parse),
                                Bind(&M::ActConvertPanel, lang::IDS_MAINFORM_MENU_Button_ConvertFile)};
  static const StepRow kPreview{kKeep, kHide, Bind(&M::ActBackTo1, lang::IDS_MAINFORM_MENU_Button_Back),
                                Bind(&M::ActOpen, lang::IDS_MAINFORM_MENU_Button_Parse)};
  static const StepRow kConvert{kHide, kHide, kHide, Bind(&M::ActBackTo6, lang::IDS_MAINFORM_MENU_Button_Back)};
  static const StepRow kResource{Bind(&M::ActBackTo2, lang::IDS_MAINFORM_MENU_Button_Back),
                                 Bind(&M::ActEditSwf, lang::IDS_MAINFORM_MENU_Button_EditSwf),
                                 Bind(&M::ActExportRes, lang::IDS_MAINFORM_MENU_Button_ExportSwfRes),
                                 Bind(&M::ActExportFLAPanel, lang::IDS_MAINFORM_MENU_Button_ExportFLA)};
  static const StepRow kFla{kHide, kHide, kHide, Bind(&M::ActBackTo4, lang::IDS_MAINFORM_MENU_Button_Back)};
  static const StepRow kEdit{Bind(&M::ActHelpContent, lang::IDS_MAINFORM_MENU_Button_HelpContent),
                             Bind(&M::ActBackTo3, lang::IDS_MAINFORM_MENU_Button_Back),
                             Bind(&M::ActEditImage, lang::IDS_MAINFORM_MENU_Button_Images),
                             Bind(&M::ActEditText, lang::IDS_MAINFORM_MENU_Button_DynamicTexts)};
  static const StepRow kImageEdit{kKeep, Bind(&M::ActBackTo7, lang::IDS_MAINFORM_MENU_Button_Back),
                                  Bind(&M::ActReplace, lang::IDS_EXPORTFORM_Button_Ok),
                                  Bind(&M::ActSave, lang::IDS_MAINFORM_MENU_Button_Save)};
  switch (step) {
    case TMainForm::Step::Browser: return kBrowser;
    case TMainForm::Step::Preview: return kPreview;
    case TMainForm::Step::Convert: return kConvert;
    case TMainForm::Step::Resource: return kResource;
    case TMainForm::Step::Fla: return kFla;
    case TMainForm::Step::Edit: return kEdit;
    case TMainForm::Step::ImageEdit: return kImageEdit;
  }
  // A step value outside the listed cases falls back to the browser row.
  return kBrowser;
}

// Returns the desktop folder when it exists as a directory, and the home folder otherwise.
QString DefaultStartFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

// The visible text of a control the window writes its texts into.
void SetCaption(QObject* control, const QString& text) {
  // The types are tried in this order and the first match wins. A control of none of these types
  // is left unchanged.
  if (auto* button = qobject_cast<TVyrCustomButton*>(control)) button->SetCaption(text);
  else if (auto* tool = qobject_cast<QToolButton*>(control)) SetToolButtonCaption(tool, text);
  else if (auto* group = qobject_cast<TRibbonGroup*>(control)) group->SetCaption(text);
  else if (auto* edit = qobject_cast<TRibbonEdit*>(control)) edit->SetCaption(text);
  else if (auto* box = qobject_cast<QGroupBox*>(control)) box->setTitle(text);
  else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
  else if (auto* action = qobject_cast<QAction*>(control)) action->setText(text);
}

}  // namespace

TMainForm::TMainForm(IEngine& engine, const MainFormOptions& options, QWidget* parent)
    : QMainWindow(parent), SWFCom(engine) {
  setObjectName(QStringLiteral("MainForm"));
  // Gives a window with title, system menu, minimise and close buttons, but no maximise button,
  // which fits the fixed size set next.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientSize);
  CreateActions();
  BuildRibbon();
  BuildStatusBar();
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  BuildBrowserPage();
  // TabSheet2 and TabSheet3 become pages 1 and 2 of the stack, after the browser page at 0. Each
  // BuildPage call also stores its content panel and both foot buttons into the named members.
  TabSheet2 = BuildPage("TabSheet2", "pnlExportPage", pnlExportPage, {btnBackTo, "btnBackTo", ActBackTo},
                        {btnExportResTo, "btnExportResTo", ActExportResTo});
  TabSheet3 = BuildPage("TabSheet3", "pnlTextPage", pnlTextPage, {btnBack2, "btnBack2", ActBack2},
                        {btnSave2, "btnSave2", ActSave});
  setCentralWidget(PageControl);

  // FormCreate: the ribbon shows only its tab headers, page 0 shows.
  Ribbon->SetGroupsVisible(false);
  PageControl->setCurrentIndex(0);

  // The preview window exists before any feature is constructed. Its thumbnail model is handed a
  // pointer to State.ThumbnailNames.
  PreSwfForm = std::make_unique<TPreSwfForm>(options.makePlayer);
  PreSwfForm->Player()->SetMenu(false);
  PreSwfForm->lsvImageModel->SetNames(&State.ThumbnailNames);
  connect(PreSwfForm.get(), &TPreSwfForm::BackgroundColorChosen, this, [this](uint32_t color) {
    // The colour belongs to the movie only when the preview shows the parsed open movie; another previewed file
    // changes nothing but the player.
    Guarded(this, [&] {
      if (State.CurrentFile.isEmpty() || State.PreviewedFile != State.CurrentFile) return;
      if (SWFCom.IsReady()) SWFCom.SetBackgroundColor(color);
    });
  });

  // m_features owns the features. OpenParse, ResourceViews and Export are non-owning pointers into
  // it, and the destructor clears them before the list is emptied.
  auto openParse = std::make_unique<COpenParseFeature>(*this);
  auto resourceViews = std::make_unique<CResourceViewsFeature>(*this);
  OpenParse = openParse.get();
  ResourceViews = resourceViews.get();
  m_features.push_back(std::move(openParse));
  m_features.push_back(std::move(resourceViews));
  auto exportFlows = std::make_unique<CExportFeature>(*this);
  Export = exportFlows.get();
  m_features.push_back(std::move(exportFlows));
  m_features.push_back(std::make_unique<CEditFeature>(*this));

  // The order here matters. The language menu lists the files before ApplyLanguage writes the
  // captions. ApplyLanguage reaches every feature, so it must follow their creation. EnterStep
  // then overwrites the step buttons' captions with those of the browser row.
  BuildLanguageMenu();
  ApplyLanguage();
  EnterStep(Step::Browser);
  // The temporary image folder is emptied at start as well as in the destructor.
  DeleteFolder(globals::TempImageDir);
  SetViewStyle(globals::ReportView);
  // An empty start folder in the options means the desktop, or the home folder when there is no
  // desktop folder.
  ShellFileList->SetRootPath(options.startFolder.isEmpty() ? DefaultStartFolder() : options.startFolder);
  setWindowTitle(globals::kProductName);
  PlaceWindows();
}

void TMainForm::PlaceWindows() {
  QScreen* screen = this->screen();
  if (screen == nullptr || !PreSwfForm) return;
  const QRect area = screen->availableGeometry();
  const QSize main = frameGeometry().size();
  const QSize preview = PreSwfForm->frameGeometry().size();
  // The pair is the main window and the preview side by side: their widths add, and the height is
  // that of the taller one.
  const QSize pair(main.width() + preview.width(), std::max(main.height(), preview.height()));
  // Centred; on a screen too small for the pair, shifted so that as much of it as fits is inside, from the
  // top left.
  const int x = std::max(area.left(), std::min(area.left() + (area.width() - pair.width()) / 2,
                                                area.right() + 1 - pair.width()));
  // The same rule applies vertically as to x. For example, with a 1920-wide area at 0 and a
  // 1000-wide pair, x = max(0, min(460, 920)) = 460. With an 800-wide area, min(-100, -200) gives
  // -200, and the max pulls it back to 0, the left edge.
  const int y = std::max(area.top(), std::min(area.top() + (area.height() - pair.height()) / 2,
                                               area.bottom() + 1 - pair.height()));
  // Only the main window is moved here; WMMove then docks the preview at its right edge.
  move(x, y);
  WMMove();
}

void TMainForm::showEvent(QShowEvent* event) {
  // Once the window shows, with the frame the window manager gives it.
  if (!m_placed) {
    m_placed = true;
    PlaceWindows();
  }
  QMainWindow::showEvent(event);
}

TMainForm::~TMainForm() {
  // Set first, so IsMovieFile stops asking the engine while the window is taken apart.
  m_destroying = true;
  // The feature pointers are nulled before the features are destroyed. closeEvent, and anything
  // else that tests them, then sees no feature instead of a dead one.
  OpenParse = nullptr;
  ResourceViews = nullptr;
  Export = nullptr;
  m_features.clear();
  // The engine's file is closed only after the features that use it are gone.
  Guarded(nullptr, [&] { SWFCom.CloseFile(); });
  // The thumbnail names are cleared before the preview window is destroyed; its model holds a
  // pointer to them.
  State.ThumbnailNames.clear();
  PreSwfForm.reset();
  DeleteFolder(globals::TempImageDir);
  DeleteFileIfExists(globals::TempSwfFile);
}

template <class Button>
void TMainForm::Carry(Button* button, QAction* action) {
  // A click triggers the action, so the button runs whatever is connected to the action's
  // triggered signal.
  connect(button, &Button::clicked, action, &QAction::trigger);
  // The enabled state is copied once here because enabledChanged fires only on later changes.
  button->setEnabled(action->isEnabled());
  connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
}

void TMainForm::CreateActions() {
// Each action in the main-actions list macro is created with the window as owner and is named
// after its member.
#define ORVANTA_CREATE_ACTION(name)          \
  name = new QAction(this);                  \
  name->setObjectName(QStringLiteral(#name));
  ORVANTA_MAIN_ACTIONS(ORVANTA_CREATE_ACTION)
#undef ORVANTA_CREATE_ACTION
  ActHelpContent->setShortcut(QKeySequence::HelpContents);
  // The action is added to the window so that the help shortcut works wherever the focus is inside
  // the window.
  addAction(ActHelpContent);
  // Each listed action is connected to its member handler, which runs inside Guarded.
  const std::pair<QAction*, void (TMainForm::*)()> handlers[] = {
      {ActHelpContent, &TMainForm::ActHelpContentExecute}, {ActHomePage, &TMainForm::ActHomePageExecute},
      {ActAbout, &TMainForm::ActAboutExecute},             {ActContract, &TMainForm::ActContractExecute},
      {ActExit, &TMainForm::ActExitExecute},               {ActClose, &TMainForm::ActCloseExecute},
      {ActUpLevel, &TMainForm::ActUpLevelExecute},         {ActRefresh, &TMainForm::ActRefreshExecute},
      {ActViewList, &TMainForm::ActViewListExecute},       {ActViewReport, &TMainForm::ActViewReportExecute},
      {ActBackTo1, &TMainForm::ActBackTo1Execute},         {ActBackTo2, &TMainForm::ActBackTo2Execute},
      {ActBackTo3, &TMainForm::ActBackTo3Execute},         {ActBackTo4, &TMainForm::ActBackTo4Execute},
      {ActBackTo5, &TMainForm::ActBackTo5Execute},         {ActBackTo6, &TMainForm::ActBackTo6Execute},
      {ActBackTo, &TMainForm::ActBackToExecute},           {ActBack2, &TMainForm::ActBack2Execute},
      {ActNext, &TMainForm::ActNextExecute},
  };
  for (const auto& [action, handler] : handlers) {
    // The pointer-to-member is copied into the lambda, so the connection does not depend on the
    // local array after the loop.
    connect(action, &QAction::triggered, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
  }
}

TVyrButton* TMainForm::MakeLargeButton(const char* name, QWidget* parent) {
  auto* button = new TVyrButton(parent);
  button->setObjectName(name);
  button->resize(kLargeButton);
  // A smaller face than the window's, so the longest captions fit the button.
  QFont face = button->font();
  // For example, a 9 pt face becomes 7.92 pt.
  face.setPointSizeF(face.pointSizeF() * 0.88);
  button->setFont(face);
  // Hover and pressed use the same face and colour as normal, so the caption looks the same in
  // those states. Disabled keeps the face but draws it in grey.
  button->SetFontMouseHover({face, button->FontColor()});
  button->SetFontMouseDown({face, button->FontColor()});
  button->SetFontDisabled({face, QColor(150, 150, 150)});
  ApplyButtonFaces(button);
  return button;
}

namespace {

constexpr int kCaptionRoom = 10;  // what a large button keeps free beside its caption
constexpr int kLeastGap = 4;      // between step buttons, and at the bar's ends

// A large button sized to its caption on one line, the standard size as the least; its faces follow its size.
void FitLargeButton(TVyrButton* button) {
  // The button is set to one line first, because its width is measured from the unwrapped caption.
  // For example, a 120-wide caption gives 130, while an 80-wide one stays at 104.
  button->SetMultiLines(false);
  const QSize size(std::max(kLargeButton.width(), button->CaptionSize().width() + kCaptionRoom),
                   kLargeButton.height());
  // When the button already has that fixed size, the faces need no rebuilding.
  if (button->size() == size && button->minimumSize() == size) return;
  button->setFixedSize(size);
  ApplyButtonFaces(button);
}

}  // namespace

void TMainForm::ArrangeStepButtons() {
  // This order is the on-screen order, left to right, and it matches StepRow.
  const std::array<TVyrButton*, 4> buttons{btnUserManual, btnPreview, btnParse, btnConvertFile};
  const int bar = kClientSize.width();
  // The tallest a button may grow when its caption wraps: the bar's height minus 4, which is 37.
  const int room = kToolbarHeight - 4;
  int place = kLargeButton.width();
  // The shared width is the widest caption among the shown buttons plus kCaptionRoom, and never
  // less than 104. Hidden buttons do not widen it, but they still get a slot below.
  for (TVyrButton* button : buttons) {
    button->SetMultiLines(false);
    if (!button->isHidden()) place = std::max(place, button->CaptionSize().width() + kCaptionRoom);
  }
  // There are five equal gaps: before, between and after the four buttons. With every width at
  // 104, gap = (448 - 416) / 5 = 6.
  int gap = (bar - 4 * place) / 5;
  const bool shared = gap < kLeastGap;
  // When four equal buttons with gaps of at least 4 don't fit, the width is capped instead. For
  // example, a 120-wide caption makes place 130 and gap -6. Capping gives place = (448 - 20) / 4 =
  // 107 and gap = (448 - 428) / 5 = 4.
  if (shared) {
    place = (bar - 5 * kLeastGap) / 4;
    gap = (bar - 4 * place) / 5;
  }
  int x = gap;
  for (TVyrButton* button : buttons) {
    QSize size(place, kLargeButton.height());
    // Only in the capped case does a caption wider than its slot wrap. The button is first fixed
    // at the wrap width so that CaptionSize reports the wrapped height. That height plus 4 is then
    // clamped to the range 26 to 37.
    if (shared && button->CaptionSize().width() > place) {
      button->setFixedSize(place, room);  // the width the caption wraps in
      button->SetMultiLines(true);
      size.setHeight(std::clamp(button->CaptionSize().height() + 4, kLargeButton.height(), room));
    }
    // The faces are rebuilt only when the size actually changes.
    if (button->size() != size || button->minimumSize() != size) {
      button->setFixedSize(size);
      ApplyButtonFaces(button);
    }
    // Each button is centred in the bar's height; for example, a 26-high button sits at y 7.
    button->move(x, (kToolbarHeight - size.height()) / 2);
    // Every button advances x, hidden or not, so each one keeps its own slot.
    x += place + gap;
  }
  // The foot buttons of the other pages only grow to fit their captions. The null test lets the
  // first arrangement, made while the browser page is built, run before those pages exist.
  for (TVyrButton* button : {btnBackTo, btnExportResTo, btnBack2, btnSave2}) {
    if (button != nullptr) FitLargeButton(button);
  }
}

void TMainForm::BuildRibbon() {
  Ribbon = new TRibbonBar(this);
  Ribbon->SetFullHeight(116);
  QStyle* look = style();
  TabHelp = Ribbon->AddTab(QStringLiteral("TabHelp"), {});
  UserManualBar = TabHelp->AddGroup(QStringLiteral("UserManualBar"));
  btnHelpContent = UserManualBar->AddLargeButton(QStringLiteral("btnHelpContent"),
                                                 look->standardIcon(QStyle::SP_DialogHelpButton));
  Carry(btnHelpContent, ActHelpContent);
  subItemLangs = UserManualBar->AddLargeButton(QStringLiteral("subItemLangs"),
                                               look->standardIcon(QStyle::SP_FileDialogListView));
  // The languages button opens its menu on press instead of triggering an action.
  // BuildLanguageMenu fills that menu.
  subItemLangsMenu = new QMenu(subItemLangs);
  subItemLangsMenu->setObjectName(QStringLiteral("subItemLangsMenu"));
  subItemLangs->setMenu(subItemLangsMenu);
  subItemLangs->setPopupMode(QToolButton::InstantPopup);
  SupportBar = TabHelp->AddGroup(QStringLiteral("SupportBar"));
  btnHomePage = SupportBar->AddLargeButton(QStringLiteral("btnHomePage"), look->standardIcon(QStyle::SP_DirHomeIcon));
  Carry(btnHomePage, ActHomePage);
  btnAbout = SupportBar->AddLargeButton(QStringLiteral("btnAbout"),
                                        look->standardIcon(QStyle::SP_MessageBoxInformation));
  Carry(btnAbout, ActAbout);

  TabConvert = Ribbon->AddTab(QStringLiteral("TabConvert"), {});
  ConvertBar = TabConvert->AddGroup(QStringLiteral("ConvertBar"));
  edtFlashFile = new TRibbonEdit(QStringLiteral("edtFlashFile"));
  edtFlashFile->setMinimumWidth(120);
  ConvertBar->AddWidget(edtFlashFile);
  btnBrowseSwf = ConvertBar->AddLargeButton(QStringLiteral("btnBrowseSwf"), look->standardIcon(QStyle::SP_DirOpenIcon));
  Carry(btnBrowseSwf, ActBrowse);
  btnConvert = ConvertBar->AddLargeButton(QStringLiteral("btnConvert"), look->standardIcon(QStyle::SP_BrowserReload));
  Carry(btnConvert, ActConvert);
  // The Convert and Export tabs start hidden, and the Help tab is made current at the end.
  Ribbon->SetTabVisible(TabConvert, false);

  TabExport = Ribbon->AddTab(QStringLiteral("TabExport"), {});
  ExportFlaBar = TabExport->AddGroup(QStringLiteral("ExportFlaBar"));
  btnOpenFLADir = ExportFlaBar->AddLargeButton(QStringLiteral("btnOpenFLADir"),
                                               look->standardIcon(QStyle::SP_DialogApplyButton));
  Carry(btnOpenFLADir, ActOpenFLADir);
  edtFLAFile = new TRibbonEdit(QStringLiteral("edtFLAFile"));
  edtFLAFile->setMinimumWidth(100);
  ExportFlaBar->AddWidget(edtFLAFile);
  btnBrowseFLA = ExportFlaBar->AddLargeButton(QStringLiteral("btnBrowseFLA"), look->standardIcon(QStyle::SP_DirOpenIcon));
  Carry(btnBrowseFLA, ActBrowseFLA);
  btnExportingFla = ExportFlaBar->AddLargeButton(QStringLiteral("btnExportingFla"),
                                                 look->standardIcon(QStyle::SP_DialogSaveButton));
  Carry(btnExportingFla, ActExporting);
  Ribbon->SetTabVisible(TabExport, false);
  Ribbon->SetCurrentTab(TabHelp);
  setMenuWidget(Ribbon);
}

void TMainForm::BuildStatusBar() {
  dxRibbonStatusBar = new QStatusBar(this);
  dxRibbonStatusBar->setObjectName(QStringLiteral("dxRibbonStatusBar"));
  dxRibbonStatusBar->setFixedHeight(23);
  dxRibbonStatusBar->setSizeGripEnabled(false);
  StatusPanel = new QLabel(dxRibbonStatusBar);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusPanel->setMinimumWidth(220);
  ProgressBar = new QProgressBar(dxRibbonStatusBar);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setMaximumHeight(16);
  // Hidden at start. Its range is in percent.
  ProgressBar->hide();
  dxRibbonStatusBar->addWidget(StatusPanel);
  dxRibbonStatusBar->addWidget(ProgressBar, 1);
  setStatusBar(dxRibbonStatusBar);
}

void TMainForm::BuildBrowserPage() {
  TabSheet1 = new QWidget(PageControl);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* column = new QVBoxLayout(TabSheet1);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlAddressBar = new QFrame(TabSheet1);
  pnlAddressBar->setObjectName(QStringLiteral("pnlAddressBar"));
  auto* bar = new QHBoxLayout(pnlAddressBar);
  bar->setContentsMargins(4, 2, 4, 2);
  bar->setSpacing(2);
  QStyle* look = style();
  // The address-bar tool buttons show an icon with text beside it. ApplyLanguage writes the hint
  // strings into them as their text.
  auto makeTool = [&](const char* name, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(pnlAddressBar);
    button->setObjectName(name);
    button->setIcon(look->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
  };
  btnUpLevel = makeTool("btnUpLevel", QStyle::SP_FileDialogToParent);
  Carry(btnUpLevel, ActUpLevel);
  btnViewStyle = makeTool("btnViewStyle", QStyle::SP_FileDialogDetailedView);
  PMView = new QMenu(btnViewStyle);
  PMView->setObjectName(QStringLiteral("PMView"));
  mItemViewList = PMView->addAction(QString());
  mItemViewList->setObjectName(QStringLiteral("mItemViewList"));
  mItemViewList->setCheckable(true);
  mItemReport = PMView->addAction(QString());
  mItemReport->setObjectName(QStringLiteral("mItemReport"));
  mItemReport->setCheckable(true);
  // The view menu entries forward to the view actions, which do the work and save the choice.
  // SetViewStyle keeps both entries' check marks in step.
  connect(mItemViewList, &QAction::triggered, ActViewList, &QAction::trigger);
  connect(mItemReport, &QAction::triggered, ActViewReport, &QAction::trigger);
  btnViewStyle->setMenu(PMView);
  btnViewStyle->setPopupMode(QToolButton::InstantPopup);
  btnRefresh = makeTool("btnRefresh", QStyle::SP_BrowserReload);
  Carry(btnRefresh, ActRefresh);
  bar->addStretch(1);
  column->addWidget(pnlAddressBar);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  Splitter = new QSplitter(Qt::Horizontal, TabSheet1);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  ShellTreeView = new TShellTreeView(Splitter);
  ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
  // The file list asks IsMovieFile about each path, and IsMovieFile asks the engine.
  ShellFileList = new TShellListView([this](const QString& path) { return IsMovieFile(path); }, Splitter);
  ShellFileList->setObjectName(QStringLiteral("ShellFileList"));
  Splitter->addWidget(ShellTreeView);
  Splitter->addWidget(ShellFileList);
  // 222 goes to the tree and the rest of the 448 (226) to the list. Neither side can be collapsed.
  Splitter->setSizes({222, kClientSize.width() - 222});
  Splitter->setCollapsible(0, false);
  Splitter->setCollapsible(1, false);
  // The tree and the list follow each other. A folder chosen in the tree becomes the list's root,
  // and a root change in the list moves the tree.
  connect(ShellTreeView, &TShellTreeView::FolderChosen, ShellFileList, &TShellListView::SetRootPath);
  connect(ShellFileList, &TShellListView::RootChanged, ShellTreeView, &TShellTreeView::SetPath);
  middle->addWidget(Splitter, 1);

  grbResources = new QGroupBox(TabSheet1);
  grbResources->setObjectName(QStringLiteral("grbResources"));
  auto* resources = new QHBoxLayout(grbResources);
  resources->setContentsMargins(4, 4, 4, 4);
  tvSwfRes = new QTreeWidget(grbResources);
  tvSwfRes->setObjectName(QStringLiteral("tvSwfRes"));
  tvSwfRes->setHeaderHidden(true);
  // The resource names are shown whole: a horizontal scroll bar rather than cut names.
  tvSwfRes->header()->setStretchLastSection(false);
  tvSwfRes->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  resources->addWidget(tvSwfRes, 1);
  pnlEditImages = new QFrame(grbResources);
  pnlEditImages->setObjectName(QStringLiteral("pnlEditImages"));
  pnlEditImages->setFixedWidth(224);
  pnlEditImages->hide();
  resources->addWidget(pnlEditImages);
  // The resource group shares the middle row with the splitter. ShowBrowserPanes shows it only
  // while the browser panes are hidden.
  grbResources->hide();
  middle->addWidget(grbResources, 1);
  column->addLayout(middle, 1);

  pnlToolbar = new QFrame(TabSheet1);
  pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
  pnlToolbar->setFixedHeight(kToolbarHeight);
  pnlToolbar->setFrameShape(QFrame::StyledPanel);
  btnUserManual = MakeLargeButton("btnUserManual", pnlToolbar);
  btnPreview = MakeLargeButton("btnPreview", pnlToolbar);
  btnParse = MakeLargeButton("btnParse", pnlToolbar);
  btnConvertFile = MakeLargeButton("btnConvertFile", pnlToolbar);
  for (TVyrButton* button : {btnUserManual, btnPreview, btnParse, btnConvertFile}) {
    // The step buttons are not Carried, because their action changes with the step. A click looks
    // up the current binding and does nothing when there is none.
    connect(button, &TVyrButton::clicked, this, [this, button] {
      if (QAction* action = BoundAction(button)) action->trigger();
    });
  }
  ArrangeStepButtons();
  column->addWidget(pnlToolbar);
  PageControl->addWidget(TabSheet1);
}

QWidget* TMainForm::BuildPage(const char* name, const char* contentName, QWidget*& content, PageButton left,
                              PageButton right) {
  auto* page = new QWidget(PageControl);
  page->setObjectName(name);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  // `content` is a reference to the caller's member, so the new panel is stored there directly.
  content = new QWidget(page);
  content->setObjectName(contentName);
  column->addWidget(content, 1);
  auto* foot = new QFrame(page);
  foot->setFixedHeight(kToolbarHeight);
  foot->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(foot);
  row->setContentsMargins(6, 0, 6, 0);
  // The stretch pushes both buttons to the right end of the foot.
  row->addStretch(1);
  for (const PageButton& button : {left, right}) {
    // `field`, like `content`, names the form's member, so each foot button is stored into it
    // here.
    button.field = MakeLargeButton(button.name, foot);
    // The button starts at the standard size. ArrangeStepButtons later widens it to fit its
    // caption through FitLargeButton.
    button.field->setFixedSize(kLargeButton);
    Carry(button.field, button.action);
    row->addWidget(button.field);
  }
  column->addWidget(foot);
  PageControl->addWidget(page);
  return page;
}

void TMainForm::ApplyLanguage() {
  const std::pair<QObject*, lang::Key> captions[] = {
      {btnPreview, lang::IDS_MAINFORM_MENU_Button_Preview},
      {btnParse, lang::IDS_MAINFORM_MENU_Button_Parse},
      {btnConvertFile, lang::IDS_MAINFORM_MENU_Button_ConvertFile},
      {btnUserManual, lang::IDS_MAINFORM_MENU_Button_HelpContent},
      {btnBack2, lang::IDS_MAINFORM_MENU_Button_Back},
      {btnBackTo, lang::IDS_MAINFORM_MENU_Button_Back},
      {btnSave2, lang::IDS_MAINFORM_MENU_Button_Save},
      {btnExportResTo, lang::IDS_MAINFORM_MENU_Group_Export},
      {ExportFlaBar, lang::IDS_MAINFORM_MENU_Group_ExportFLA},
      {edtFLAFile, lang::IDS_MAINFORM_MENU_Edit_FLAFile},
      {btnExportingFla, lang::IDS_MAINFORM_MENU_Button_Export},
      {btnBrowseFLA, lang::IDS_MAINFORM_MENU_Button_BrowseDir},
      {btnBrowseSwf, lang::IDS_IMGREPLACEFORM_Button_Browse},
      {btnConvert, lang::IDS_MAINFORM_MENU_Button_ConvertFile},
      {ConvertBar, lang::IDS_MAINFORM_MENU_Group_ConvertFiles},
      {edtFlashFile, lang::IDS_MAINFORM_MENU_Edit_FlashFile},
      {btnOpenFLADir, lang::IDS_EXPORTFORM_CheckBox_Title},
      {btnHelpContent, lang::IDS_MAINFORM_MENU_Button_HelpContent},
      {subItemLangs, lang::IDS_MAINFORM_MENU_SubItems_Languages},
      {UserManualBar, lang::IDS_MAINFORM_MENU_Group_UserManual},
      {btnHomePage, lang::IDS_MAINFORM_MENU_Button_OnlineRes},
      {btnAbout, lang::IDS_MAINFORM_MENU_Button_About},
      {SupportBar, lang::IDS_MAINFORM_MENU_Group_Support},
      {mItemViewList, lang::IDS_DockPanel_PopupMenu_ViewList},
      {mItemReport, lang::IDS_DockPanel_PopupMenu_ViewReport},
      {grbResources, lang::IDS_DockPanel_Resources_Title},
      {StatusPanel, lang::IDS_StatusBar_Status_Ready},
      {btnUpLevel, lang::IDS_DockPanel_Button_UpLevel_Hint},
      {btnViewStyle, lang::IDS_DockPanel_Button_ViewStyle_Hint},
      {btnRefresh, lang::IDS_DockPanel_Button_Refresh_Hint},
  };
  // Each control gets its text through SetCaption, which picks the setter by the control's type.
  for (const auto& [control, key] : captions) SetCaption(control, Lang(key));
  btnBrowseSwf->setToolTip(Lang(lang::IDS_IMGREPLACEFORM_Button_Browse));
  Ribbon->SetTabCaption(TabExport, Lang(lang::IDS_MAINFORM_MENU_Group_Export));
  Ribbon->SetTabCaption(TabConvert, Lang(lang::IDS_MAINFORM_MENU_Button_ConvertFile));
  Ribbon->SetTabCaption(TabHelp, Lang(lang::IDS_MAINFORM_MENU_Help));
  // The features update their language after the window's own texts. The preview window does so
  // only when it is showing.
  for (const auto& feature : m_features) feature->ApplyLanguage();
  if (PreSwfForm && PreSwfForm->isVisible()) PreSwfForm->ApplyLanguage();
  // This runs last because the new captions change the widths from which the step bar is laid out.
  ArrangeStepButtons();
}

void TMainForm::BuildLanguageMenu() {
  // The menu is rebuilt from scratch; deleting an action also removes it from the menu.
  for (QAction* old : subItemLangsMenu->actions()) delete old;
  const QString current = QFileInfo(globals::LanguageFilePath).fileName();
  const QFileInfoList files = QDir(globals::LangDir).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Unsorted);
  for (const QFileInfo& file : files) {
    // The caption is the file name up to its first dot, so English.lng gives English. It is also
    // kept as the action's data for LanguageMenuClick.
    const QString caption = file.fileName().section('.', 0, 0);
    QAction* button = subItemLangsMenu->addAction(caption);
    button->setObjectName(QStringLiteral("lang_") + caption);
    button->setData(caption);
    button->setCheckable(true);
    // An entry is checked when its file name matches the language file in use, ignoring case.
    button->setChecked(file.fileName().compare(current, Qt::CaseInsensitive) == 0);
    connect(button, &QAction::triggered, this, [this, button] { LanguageMenuClick(button); });
  }
}

void TMainForm::LanguageMenuClick(QAction* button) {
  const QString caption = button->data().toString();
  // The path is built by plain concatenation, so LangDir must end in a separator.
  const QString file = globals::LangDir + caption + ".lng";
  const QList<QAction*> buttons = subItemLangsMenu->actions();
  // If the file no longer exists, only the entry of the language in use is checked again. This
  // undoes the check toggle that the click itself made.
  if (!QFileInfo(file).isFile()) {
    // The menu keeps showing the language in use.
    const QString current = QFileInfo(globals::LanguageFilePath).fileName();
    for (QAction* other : buttons) {
      other->setChecked((other->data().toString() + ".lng").compare(current, Qt::CaseInsensitive) == 0);
    }
    return;
  }
  // Otherwise the choice is applied, its entry is the only one checked, and the file name is saved
  // for later runs.
  globals::LanguageFilePath = file;
  for (QAction* other : buttons) other->setChecked(other == button);
  WriteConfigString(globals::kKeyLanguageFile, caption + ".lng");
  // Playback stops before the language loads. At the end it resumes only if the preview is
  // visible.
  PreSwfForm->Player()->StopPlay();
  LoadLanguageFile();
  // With a movie open, the header of the previewed file is read again and each feature rebuilds
  // its language-dependent views. This runs inside Guarded, and the window is reset below in
  // either case.
  Guarded(this, [&] {
    if (State.CurrentFile.isEmpty()) return;
    PreSwfForm->lsvTagInfo->show();
    SWFCom.ReadHeaderInfo(State.PreviewedFile);
    for (const auto& feature : m_features) feature->LanguageChanged();
  });
  ApplyLanguage();
  // Whatever step was showing, the window returns to the browser page and the browser step, with
  // the Convert and Export tabs hidden.
  PageControl->setCurrentIndex(0);
  Ribbon->SetTabVisible(TabConvert, false);
  Ribbon->SetTabVisible(TabExport, false);
  ShowBrowserPanes(true);
  EnterStep(Step::Browser);
  // A hidden preview does not start playing.
  if (PreSwfForm->isVisible()) PreSwfForm->Player()->Play();
}

// Places the preview window's left edge at the right edge of the main window's frame, with the top
// edges aligned. For example, a frame at x 100 that is 464 wide puts the preview at x 564.
void TMainForm::WMMove() {
  if (!PreSwfForm) return;
  const QRect frame = frameGeometry();
  PreSwfForm->move(frame.x() + frame.width(), frame.y());
}

void TMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  WMMove();
}

void TMainForm::BindStepButton(TVyrButton* button, QAction* action, lang::Key caption) {
  // This button-to-action map is what the step buttons' click handler reads through BoundAction.
  m_bound[button] = action;
  button->show();
  button->setEnabled(action->isEnabled());
  button->SetCaption(Lang(caption));
  // Each action and button pair gets only one enabledChanged connection, however often it is
  // rebound. The lambda checks the current binding, so an old connection never enables or disables
  // a button that is now bound elsewhere.
  auto& carriers = m_carriedBy[action];
  if (std::find(carriers.begin(), carriers.end(), button) == carriers.end()) {
    carriers.push_back(button);
    connect(action, &QAction::enabledChanged, button, [this, button, action](bool enabled) {
      if (BoundAction(button) == action) button->setEnabled(enabled);
    });
  }
}

QAction* TMainForm::BoundAction(TVyrButton* button) const {
  const auto found = m_bound.find(button);
  // Returns null for a button that was never bound.
  return found == m_bound.end() ? nullptr : found->second.data();
}

TVyrButton* TMainForm::StepButton(StepSlot slot) const {
  switch (slot) {
    case ssUserManual: return btnUserManual;
    case ssPreview: return btnPreview;
    case ssParse: return btnParse;
    case ssConvertFile: return btnConvertFile;
  }
  // Returns null for a value outside the four slots.
  return nullptr;
}

void TMainForm::EnterStep(Step step, std::initializer_list<StepSlot> slots) {
  const StepRow& row = StepBindings(step);
  const std::initializer_list<StepSlot> all = {ssUserManual, ssPreview, ssParse, ssConvertFile};
  // An empty slot list means all four slots. A given list touches only those slots and leaves the
  // others with their current binding and visibility.
  for (StepSlot slot : slots.size() == 0 ? all : slots) {
    const StepCell& cell = row[slot];
    TVyrButton* button = StepButton(slot);
    // Keep cells do nothing. A hidden button keeps its old binding, and the back handlers rely on
    // this when they show it again.
    if (cell.kind == StepCell::Bind) BindStepButton(button, this->*cell.action, cell.caption);
    else if (cell.kind == StepCell::Hide) button->hide();
  }
  ArrangeStepButtons();
}

void TMainForm::SetStatusText(const QString& text) { StatusPanel->setText(text); }
QString TMainForm::StatusText() const { return StatusPanel->text(); }

// The browser panes and the resource group are always shown opposite to each other.
void TMainForm::ShowBrowserPanes(bool show) {
  pnlAddressBar->setVisible(show);
  ShellTreeView->setVisible(show);
  ShellFileList->setVisible(show);
  Splitter->setVisible(show);
  grbResources->setVisible(!show);
}

// Keeps the global flag, both menu check marks and the list's style in agreement. Saving the
// setting is left to the view actions.
void TMainForm::SetViewStyle(bool report) {
  globals::ReportView = report;
  mItemReport->setChecked(report);
  mItemViewList->setChecked(!report);
  ShellFileList->SetReportStyle(report);
}

bool TMainForm::IsMovieFile(const QString& path) {
  // After one engine failure, or while the window is being destroyed, no path counts as a movie.
  if (!m_engineAvailable || m_destroying) return false;
  try {
    return SWFCom.IsFlashFile(path);
  } catch (...) {
    // Said once; the list then shows no movies until Refresh asks the engine again.
    m_engineAvailable = false;
    const QString message = DescribeException(std::current_exception());
    // The message is deferred to the event loop, so it opens after the list's current query
    // returns instead of inside it.
    QTimer::singleShot(0, this, [this, message] { ShowErrorMessage(this, message); });
    return false;
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  bool close = true;
  // With no export feature left, closing is allowed; otherwise FormClose decides.
  Guarded(this, [&] { close = Export == nullptr || Export->FormClose(); });
  if (!close) {
    event->ignore();  // the movie the user wants kept could not be saved
    return;
  }
  // The preview window is closed together with the main window.
  PreSwfForm->close();
  event->accept();
}

void TMainForm::ActHelpContentExecute() {
  // The help file where one is installed, else the README installed with the program; without either, where the
  // help is said.
  for (const QString& help : {globals::HelpFile, globals::ReadmeFile}) {
    if (!help.isEmpty() && QFileInfo(help).isFile()) {
      OpenUrl(QUrl::fromLocalFile(help));
      return;
    }
  }
  ShowMessage(this, FormatText(Lang(lang::IDS_MessageBox_NoHelp), {QString::fromLatin1(product::kHomePage)}),
              MessageKind::Information);
}
void TMainForm::ActHomePageExecute() { OpenUrl(QUrl(QString::fromLatin1(product::kHomePage))); }
void TMainForm::ActContractExecute() {
  OpenUrl(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(product::kSupportEmail)));
}

void TMainForm::ActAboutExecute() {
  TAboutForm about;
  if (QScreen* screen = this->screen()) {
    // The box is centred on the available area of the main window's screen. rect() already has the
    // box's fixed 495 by 317 size.
    about.move(screen->availableGeometry().center() - about.rect().center());
  }
  // The box is modal, and as a local it is destroyed when the handler returns.
  about.exec();
}

void TMainForm::ActExitExecute() { close(); }
void TMainForm::ActCloseExecute() {}

void TMainForm::ActUpLevelExecute() { ShellFileList->UpLevel(); }

void TMainForm::ActRefreshExecute() {
  // Clears the flag that IsMovieFile sets on an engine error, so the refreshed list asks the
  // engine again.
  m_engineAvailable = true;
  ShellFileList->Refresh();
}

void TMainForm::ActViewListExecute() {
  SetViewStyle(false);
  // Saved as 0 for list view and 1 for report view.
  WriteConfigInteger(globals::kKeyReportView, 0);
}

void TMainForm::ActViewReportExecute() {
  SetViewStyle(true);
  WriteConfigInteger(globals::kKeyReportView, 1);
}

void TMainForm::ActBackTo1Execute() {
  // Coming back from the preview step, only the Parse and ConvertFile slots are rebound. The
  // preview button was only hidden there, so it still carries its browser binding and just needs
  // to be shown. The manual slot was kept as it was.
  btnPreview->show();
  EnterStep(Step::Browser, {ssParse, ssConvertFile});
  PreSwfForm->Player()->Stop();
  PreSwfForm->hide();
}

void TMainForm::ActBackTo2Execute() {
  // Coming back from the resource step: the preview stops and hides, the browser panes return, and
  // all four step buttons get the browser row.
  PreSwfForm->Player()->Stop();
  PreSwfForm->hide();
  ShowBrowserPanes(true);
  pnlEditImages->hide();
  EnterStep(Step::Browser);
}

void TMainForm::ActBackTo3Execute() {
  // Returns to the resource step with the tree showing again and all four slots rebound.
  tvSwfRes->show();
  EnterStep(Step::Resource);
}

void TMainForm::ActBackTo4Execute() {
  // The FLA step's row hid three buttons, so they are shown again and three slots are rebound. The
  // manual slot keeps the binding it had in the resource step, which is ActBackTo2.
  Ribbon->SetTabVisible(TabExport, false);
  Ribbon->SetGroupsVisible(false);
  for (TVyrButton* button : {btnUserManual, btnPreview, btnParse}) button->show();
  EnterStep(Step::Resource, {ssPreview, ssParse, ssConvertFile});
}

void TMainForm::ActBackTo5Execute() {
  // Works like ActBackTo1 and also hides the Convert tab.
  btnPreview->show();
  EnterStep(Step::Browser, {ssParse, ssConvertFile});
  Ribbon->SetTabVisible(TabConvert, false);
}

void TMainForm::ActBackTo6Execute() {
  // The convert step's row hid three buttons; they return here. The manual and preview slots keep
  // their earlier bindings, and the ribbon goes back to showing only its tab headers.
  for (TVyrButton* button : {btnUserManual, btnPreview, btnParse}) button->show();
  Ribbon->SetTabVisible(TabConvert, false);
  EnterStep(Step::Browser, {ssParse, ssConvertFile});
  Ribbon->SetGroupsVisible(false);
}

// Both foot Back buttons return to the browser page without changing the step.
void TMainForm::ActBackToExecute() { PageControl->setCurrentIndex(0); }
void TMainForm::ActBack2Execute() { PageControl->setCurrentIndex(0); }

void TMainForm::ActNextExecute() {
  // The resource group takes the place of the browser panes, and all four slots get the resource
  // row.
  ShowBrowserPanes(false);
  EnterStep(Step::Resource);
}
