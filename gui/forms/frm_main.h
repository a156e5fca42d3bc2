// The main window: a fixed-size ribbon window that leads the user through steps with four large buttons at its
// foot, whose commands change from step to step. It owns the preview window (docked at its right edge), the file
// browser, the pages of the later steps and every action; the features (open and parse, resource views, export,
// editing) handle their own actions and fill their own views.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

#include "gui/core/multi_langs.h"
#include "gui/forms/frm_pre_swf.h"
#include "gui/forms/main_state.h"

class CExportFeature;
class CMainFeature;
class COpenParseFeature;
class CResourceViewsFeature;
class IEngine;
class QAction;
class QActionGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class TRibbonBar;
class TRibbonEdit;
class TRibbonGroup;
class TRibbonTab;
class TShellListView;
class TShellTreeView;
class TVyrButton;

// Every action of the window, by name.
#define ORVANTA_MAIN_ACTIONS(X)                                                                                    \
  X(ActOpen) X(ActPreview) X(ActConvertPanel) X(ActHelpContent) X(ActHomePage) X(ActAbout) X(ActUpLevel)            \
  X(ActRefresh) X(ActViewList) X(ActViewReport) X(ActExportRes) X(ActExportFLAPanel) X(ActEditSwf) X(ActEditImage)  \
  X(ActEditText) X(ActReplace) X(ActSave) X(ActBrowseImage) X(ActSelectFolder) X(ActExportResTo) X(ActBackTo)       \
  X(ActBack2) X(ActExporting) X(ActBrowseFLA) X(ActOpenFLADir) X(ActConvert) X(ActBrowse) X(ActBackTo1)             \
  X(ActBackTo2) X(ActBackTo3) X(ActBackTo4) X(ActBackTo5) X(ActBackTo6) X(ActBackTo7) X(ActSaveAs) X(ActExit)       \
  X(ActClose) X(ActContract) X(ActNext)

struct MainFormOptions {
  TPreSwfForm::PlayerFactory makePlayer;  // the preview window's player
  QString startFolder;                    // the folder the file browser shows first; empty: the desktop or home
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // The window is created hidden; `engine` must outlive it.
  TMainForm(IEngine& engine, const MainFormOptions& options, QWidget* parent = nullptr);
  ~TMainForm() override;  // FormDestroy

  // The step buttons' slots, in their order at the foot.
  enum StepSlot { ssUserManual, ssPreview, ssParse, ssConvertFile };
  // The steps, each a set of bindings of the four step buttons.
  enum class Step { Browser, Preview, Convert, Resource, Fla, Edit, ImageEdit };

  void ApplyLanguage();
  void BuildLanguageMenu();
  void LanguageMenuClick(QAction* button);
  // Places the preview window at the right edge of this window (WM_MOVE's handler).
  void WMMove();
  // Places this window and the preview window docked beside it on the screen: the pair centred, and shifted to
  // stay inside the screen where the screen is small. Done when the window is made and when it first shows.
  void PlaceWindows();

  // Gives the step button `button` the command of `action` and the text of `caption`, and shows it; it is enabled
  // while the action is.
  void BindStepButton(TVyrButton* button, QAction* action, lang::Key caption);
  // The action a step button carries now (null when none).
  QAction* BoundAction(TVyrButton* button) const;
  // Applies the step's bindings to the slots in `slots` (all four when empty).
  void EnterStep(Step step, std::initializer_list<StepSlot> slots = {});
  TVyrButton* StepButton(StepSlot slot) const;

  // Status panel 0.
  void SetStatusText(const QString& text);
  QString StatusText() const;

  // The file browser's panes and the resource group, as the browser step or the resource steps show them.
  void ShowBrowserPanes(bool show);

  // The "Report View" setting applied to the file list and its menu.
  void SetViewStyle(bool report);

  // Whether the file list may ask the engine; false after the engine could not be started (Refresh asks again).
  bool EngineAvailable() const { return m_engineAvailable; }

  // Handlers.
  void ActHelpContentExecute();
  void ActHomePageExecute();
  void ActAboutExecute();
  void ActContractExecute();
  void ActExitExecute();
  void ActCloseExecute();
  void ActUpLevelExecute();
  void ActRefreshExecute();
  void ActViewListExecute();
  void ActViewReportExecute();
  void ActBackTo1Execute();
  void ActBackTo2Execute();
  void ActBackTo3Execute();
  void ActBackTo4Execute();
  void ActBackTo5Execute();
  void ActBackTo6Execute();
  void ActBackToExecute();
  void ActBack2Execute();
  void ActNextExecute();

  // The engine binding and the shared state.
  IEngine& SWFCom;
  CMainState State;
  std::unique_ptr<TPreSwfForm> PreSwfForm;
  // The features the others call on: previewing a movie, and the views of the parsed movie. Owned with the
  // other features; null only while the window is made or destroyed.
  COpenParseFeature* OpenParse = nullptr;
  CResourceViewsFeature* ResourceViews = nullptr;
  CExportFeature* Export = nullptr;

  // Actions.
#define ORVANTA_DECLARE_ACTION(name) QAction* name = nullptr;
  ORVANTA_MAIN_ACTIONS(ORVANTA_DECLARE_ACTION)
#undef ORVANTA_DECLARE_ACTION

  // Controls, under the same object names.
  TRibbonBar* Ribbon;
  TRibbonTab* TabHelp;
  TRibbonTab* TabConvert;
  TRibbonTab* TabExport;
  TRibbonGroup* UserManualBar;
  TRibbonGroup* SupportBar;
  TRibbonGroup* ConvertBar;
  TRibbonGroup* ExportFlaBar;
  QToolButton* btnHelpContent;
  QToolButton* subItemLangs;
  QMenu* subItemLangsMenu;
  QToolButton* btnHomePage;
  QToolButton* btnAbout;
  TRibbonEdit* edtFlashFile;
  QToolButton* btnConvert;
  QToolButton* btnBrowseSwf;
  QToolButton* btnOpenFLADir;
  TRibbonEdit* edtFLAFile;
  QToolButton* btnExportingFla;
  QToolButton* btnBrowseFLA;
  QStatusBar* dxRibbonStatusBar;
  QLabel* StatusPanel;
  QProgressBar* ProgressBar;
  QStackedWidget* PageControl;
  QWidget* TabSheet1;  // page 0: browser and resources
  QWidget* TabSheet2;  // page 1: export settings
  QWidget* TabSheet3;  // page 2: text editing
  QFrame* pnlAddressBar;
  QToolButton* btnUpLevel;
  QToolButton* btnViewStyle;
  QMenu* PMView;
  QAction* mItemViewList;
  QAction* mItemReport;
  QToolButton* btnRefresh;
  QSplitter* Splitter;
  TShellTreeView* ShellTreeView;
  TShellListView* ShellFileList;
  QGroupBox* grbResources;
  QTreeWidget* tvSwfRes;
  QFrame* pnlEditImages;
  QFrame* pnlToolbar;
  TVyrButton* btnUserManual;
  TVyrButton* btnPreview;
  TVyrButton* btnParse;
  TVyrButton* btnConvertFile;
  QWidget* pnlExportPage;  // page 1's content, filled by the export feature
  TVyrButton* btnBackTo = nullptr;
  TVyrButton* btnExportResTo = nullptr;
  QWidget* pnlTextPage;  // page 2's content, filled by the editing feature
  TVyrButton* btnBack2 = nullptr;
  TVyrButton* btnSave2 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateActions();
  void BuildRibbon();
  void BuildStatusBar();
  void BuildBrowserPage();
  // One of the two large buttons at the foot of a page, and the action it carries.
  struct PageButton {
    TVyrButton*& field;
    const char* name;
    QAction* action;
  };
  // A page of PageControl: its content area above a foot with two large buttons at the right.
  QWidget* BuildPage(const char* name, const char* contentName, QWidget*& content, PageButton left, PageButton right);
  TVyrButton* MakeLargeButton(const char* name, QWidget* parent);
  // The step buttons share the tool bar in equal places as wide as their widest caption (the standard size as the
  // least; two lines each when four such places do not fit); the pages' foot buttons take their captions' width.
  void ArrangeStepButtons();
  // Clicks on `button` trigger `action`; the button is enabled while the action is.
  template <class Button>
  void Carry(Button* button, QAction* action);
  // The file list's question: is `path` a movie? An engine that cannot be started is reported once.
  bool IsMovieFile(const QString& path);

  std::vector<std::unique_ptr<CMainFeature>> m_features;
  std::map<TVyrButton*, QPointer<QAction>> m_bound;
  std::map<QAction*, std::vector<TVyrButton*>> m_carriedBy;
  bool m_engineAvailable = true;
  bool m_destroying = false;
  bool m_placed = false;  // placed on the screen at its first show
};
