// Export, FLA export, conversion and saving: the export page (page 1), the ribbon's FLA export and conversion tabs,
// Save and Save As.
#pragma once

#include "gui/features/main_feature.h"

class CExportFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit CExportFeature(TMainForm& form);
};
