// Export, FLA export, conversion and saving: the export page (page 1) with a format box per resource kind, the
// target folder and the open-folder option; the ribbon's FLA export tab and conversion tab; Save, Save As and the
// question when the window closes.
//
// An export runs on the engine's thread; its progress 100 ends it (COpenParseFeature::SWFComExportProcess opens
// the output folder). An export the engine refuses or that fails posts an error and no 100: the export then ends
// here, with the gauge and the status. The engine runs one export at a time, so no export is offered while one
// runs (the window's own thumbnail export included).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "gui/engine/engine.h"
#include "gui/features/main_feature.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CExportFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit CExportFeature(TMainForm& form);

  void ApplyLanguage() override;

  // The format boxes' items in the language of the moment, the first item chosen (once, at window creation).
  void FillExportFormatCombos();
  // Takes the format boxes' choices into the export types (a box of one item gives that item's code).
  void ReadExportFormats();
  // The export format a kind is written in, as the boxes gave it at the last export (an export format code).
  int ExportType(ResKind kind) const { return m_exportTypes[static_cast<size_t>(kind) - 1]; }
  // Starts the export into ResExportDir: the whole movie when the tree's root is checked, else the checked items.
  void StartResourceExport();
  // Queues every checked item node (not a sprite's frame) in tree order with AddExport(Data, the category's
  // Data); the number queued.
  int QueueCheckedResources();
  // Whether an export of the engine runs that this window started (the thumbnail export included).
  bool ExportRunning() const;

  // Saves the open movie over its file (the preview stops first). False, after saying so, when the save cannot
  // be made; a save the engine starts and that fails later is said when the engine reports it.
  bool SaveMovie();
  // Offers to save a modified movie before something lets it go (the window closing, another movie opening).
  // True when that may happen now: nothing to save, the user said No, or the save is written already. False while
  // it must wait: the save the user wants is still being written (`then` runs once the movie counts as saved; a
  // later call while it waits asks nothing and puts its own `then` in place), or the save failed or could not be
  // made (said, the changes kept, `then` never runs).
  bool SaveChangesFirst(std::function<void()> then);
  // FormClose: the window closes once the movie it holds is saved or given up (SaveChangesFirst).
  bool FormClose();
  // Whether something waits for a save to end before it lets the movie go.
  bool WaitsForSave() const { return static_cast<bool>(m_afterSave); }

  // Where the engine takes the projector's player from (beside the program); saving a projector needs it.
  QString PlayerStubFile;

  // Handlers.
  void ActExportResExecute();
  void ActSelectFolderExecute();
  void ActExportResToExecute();
  void ActExportFLAPanelExecute();
  void ActBrowseFLAExecute();
  void ActOpenFLADirExecute();
  void ActExportingExecute();
  void ActConvertPanelExecute();
  void ActBrowseExecute();
  void ActConvertExecute();
  void ActSaveExecute();
  void ActSaveAsExecute();
  void SWFComErrorEvents(uint32_t code);

  // The export page's controls (the format boxes are found by their names, cmbImageFormat ... cmbOthers).
  QLabel* lblDescription;
  QGroupBox* grbFileFormat;
  QLabel* lblPath;
  QLineEdit* txtFilepath;
  QPushButton* btnSelectFolder;
  QCheckBox* ckbOpenDir;

 private:
  static constexpr size_t kBoxCount = 12;  // one per kind, image to others

  void BuildExportPage();
  // The export commands are offered while no export runs.
  void UpdateExportCommands();
  // The user's export has ended without its progress 100: it runs no more, and the gauge and status go.
  void EndUserExport();
  // The user's export starts: it runs, the gauge shows from 0, the status says `status`.
  void BeginUserExport(bool fla, const QString& status);
  // Shows the checked-box or unchecked-box picture on btnOpenFLADir.
  void ShowOpenFlaDirOption();
  // A projector can be written only with the player beside the program; says so when it is missing.
  bool PlayerStubAvailable();
  // Remembers that a save runs: the engine's report of a file it could not write is then said.
  void SaveStarted() { m_saveRunning = true; }
  // Once the save that something waits for has written the movie, that something runs.
  void CheckWaitedSave();
  // Nothing waits for the save any more.
  void StopWaitingForSave();

  std::array<QComboBox*, kBoxCount> m_boxes{};
  std::array<QLabel*, kBoxCount> m_labels{};
  std::array<int, kBoxCount> m_exportTypes{};
  bool m_saveRunning = false;
  std::function<void()> m_afterSave;  // runs once the running save has written the movie
  QTimer* m_saveWait = nullptr;        // asks the engine whether that save is done
};
