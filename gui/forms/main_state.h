// What the main window knows of the open movie and its own flows, shared by the window and its features. Plain
// values: the window resets them, the features read and write them.
#pragma once

#include <QString>
#include <QList>
#include <QStringList>

struct CMainState {
  QString CurrentFile;     // the opened and parsed movie; empty while none
  QString PreviewedFile;   // the movie last previewed from its path
  QString MovieShortName;  // the engine's file name up to its first '.'
  QStringList ThumbnailNames;  // the thumbnail files' names, in thumbnail order
  QList<int> ThumbnailPositions;  // the image position (in the engine's collection) of each thumbnail
  bool ThumbnailExportRunning = false;  // the window's own export of the thumbnails has not ended
  bool HasDynamicText = false;
  bool ResExportRunning = false;
  bool FlaExportRunning = false;
  bool ExportWriteFailed = false;  // a file of the running resource or FLA export could not be written (error 23)
  bool OpenResFolderAfterExport = true;
  bool OpenFlaFolderAfterExport = true;
  QString ResExportDir;
  QString FlaExportDir;
  // Written by the resource tree for the editing steps; reset when another movie is opened.
  int SelectedTextIndex = 0;   // position of the selected edit text
  int LastImageNodeIndex = 0;  // position of the selected image node
  int SelectedImageIndex = 0;
  QString SelectedImageFile;
};
