// Opening, previewing and parsing a movie: the Analyse and Preview commands (ActOpen, ActPreview), the file list's
// clicks, the preview of a movie from its path or from memory, and the engine's parse and export progress.
#pragma once

#include "gui/features/main_feature.h"

class COpenParseFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit COpenParseFeature(TMainForm& form);
};
