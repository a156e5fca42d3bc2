#include "gui/features/edit_flows.h"

#include <QAction>

#include "gui/forms/frm_main.h"

CEditFeature::CEditFeature(TMainForm& form) : CMainFeature(form) {
  // Not built yet: the commands stay disabled, so their step buttons show disabled.
  for (QAction* action : {form.ActEditSwf, form.ActEditImage, form.ActEditText, form.ActReplace,
                          form.ActBrowseImage, form.ActBackTo7}) {
    action->setEnabled(false);
  }
}
