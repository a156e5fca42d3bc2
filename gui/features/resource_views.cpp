#include "gui/features/resource_views.h"

#include "gui/forms/frm_main.h"

CResourceViewsFeature::CResourceViewsFeature(TMainForm& form) : CMainFeature(form) {}
