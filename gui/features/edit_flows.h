// Image and text editing: the edit step, the image panel of the resource page and the text page (page 2).
#pragma once

#include "gui/features/main_feature.h"

class CEditFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit CEditFeature(TMainForm& form);
};
