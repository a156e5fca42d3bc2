#include "gui/features/export_flows.h"

#include <QAction>

#include "gui/forms/frm_main.h"

CExportFeature::CExportFeature(TMainForm& form) : CMainFeature(form) {
  // Not built yet: the commands stay disabled, so their buttons show disabled.
  for (QAction* action : {form.ActConvertPanel, form.ActExportRes, form.ActExportFLAPanel, form.ActSave,
                          form.ActSaveAs, form.ActSelectFolder, form.ActExportResTo, form.ActExporting,
                          form.ActBrowseFLA, form.ActOpenFLADir, form.ActConvert, form.ActBrowse}) {
    action->setEnabled(false);
  }
}
