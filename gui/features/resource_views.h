// What the main window shows of a parsed movie: the movie information, the resource tree with its check marks,
// the item properties and frame placements, the script text and the image thumbnails.
#pragma once

#include "gui/features/main_feature.h"

class CResourceViewsFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit CResourceViewsFeature(TMainForm& form);
};
