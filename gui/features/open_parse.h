// Opening, previewing and parsing a movie: the Analyse and Preview commands (ActOpen, ActPreview), the file list's
// clicks, the preview of a movie from its path or from memory, and the engine's parse, export and error events.
//
// A movie goes: chosen, recognised, opened, previewed (header read, movie information shown), parsing (gauge,
// status "parsing"), parsed (progress 100 with the ready flag: the resource step, the thumbnail export, the tree).
// A parse that fails (100 without the ready flag, or the engine's error that the file is gone) ends the parsing
// state with a message, and nothing counts as open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "gui/features/main_feature.h"

class FrameSource;
class IEngine;
class QString;

// The frames of a timeline of the open movie as the engine makes them: each frame's own movie (its frame file) and
// the movie from a frame on, through the frame items of the main timeline or of one sprite.
std::shared_ptr<FrameSource> MakeEngineFrames(IEngine& engine, std::optional<int> spriteIndex);

class COpenParseFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit COpenParseFeature(TMainForm& form);

  // Opens `path`, previews it and starts its parse, after offering to save a modified movie: when the user wants
  // it saved, the opening waits until the engine has written it, and never comes when the save fails (the modified
  // movie stays). A failing engine call ends the command silently.
  void OpenAndParseFile(const QString& path);
  // Shows the movie at `path` in the preview window and its information; false (after a message for a file that
  // is missing or no movie) when the player did not take it.
  bool PreviewFile(const QString& path);
  // Plays the movie at `path` (a .swf, or a projector cut to the preview movie first) without reading its header;
  // false when it is no movie or the player did not take it. `frames` are its frames, when the engine has them.
  bool PreviewFromMemory(const QString& path, std::shared_ptr<FrameSource> frames = {});

  // Whether a parse this window started has not ended yet.
  bool Parsing() const { return m_parsing; }
  // Starts the thumbnail export of every image, into the thumbnail folder.
  void ExportThumbnails();

  // Handlers.
  void ActOpenExecute();
  void ActPreviewExecute();
  void ShellFileListChange();
  void ShellFileListClick();
  void ShellFileListDblClick();
  void SWFComParseProcess(int percent);
  void SWFComExportProcess(int percent);
  void SWFComErrorEvents(uint32_t code);

 private:
  // The file a command works on: the selected file of the list, else one chosen in the open dialog; empty when
  // the dialog was cancelled.
  QString ChooseFile();
  // Loads the movie at `path` into the player and plays it: a .swf as it is, a projector cut into the preview
  // movie first. False, with the preview timer stopped, when nothing was loaded (another extension, no movie came
  // out, or an engine call failed).
  bool PlayMovie(const QString& path);
  // The parse ended without a parsed movie: the gauge goes, the status is ready again, and `message` is said once
  // the event that brought the news has been handled.
  void ParseFailed(const QString& message);
  // The player refused the movie: it is said, and the preview window, which shows nothing of it, goes.
  void PreviewFailed();
  // Nothing is open: the browser step, its panes and nothing of a movie's steps.
  void ShowBrowserStep();

  bool m_parsing = false;
};
