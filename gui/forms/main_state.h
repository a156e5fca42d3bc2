// What the main window knows of the open movie and its own flows, shared by the window and its features. Plain
// values: the window resets them, the features read and write them.
#pragma once

#include <QString>
#include <QStringList>

struct CMainState {
  QString CurrentFile;     // the opened and parsed movie; empty while none
  QString PreviewedFile;   // the movie last previewed from its path
  QString MovieShortName;  // the engine's file name up to its first '.'
  QStringList ThumbnailNames;  // the thumbnail files' names, in thumbnail order
  bool HasDynamicText = false;
  bool ResExportRunning = false;
  bool FlaExportRunning = false;
  bool OpenResFolderAfterExport = true;
  bool OpenFlaFolderAfterExport = true;
  QString ResExportDir;
  QString FlaExportDir;
  int SelectedTextIndex = 0;
  int LastImageNodeIndex = 0;
  int SelectedImageIndex = 0;
  QString SelectedImageFile;
};
