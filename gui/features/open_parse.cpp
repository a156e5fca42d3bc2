#include "gui/features/open_parse.h"

#include <QAction>

#include "gui/forms/frm_main.h"

COpenParseFeature::COpenParseFeature(TMainForm& form) : CMainFeature(form) {
  // Not built yet: the commands stay disabled, so their step buttons show disabled.
  for (QAction* action : {form.ActOpen, form.ActPreview}) action->setEnabled(false);
}
