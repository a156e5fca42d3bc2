// The forms of `swfprobe export`: a table each form joins from its own source file with RegisterExportForm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/export/export_status.h"

class CInputScript;

// One file of an `all` export: the id to export and the name of its file in the output folder.
struct ExportTarget {
  uint32_t id = 0;
  std::string fileName;
};

struct ExportForm {
  const char* name;    // the FORM argument
  const char* idHelp;  // what its ID means
  // Every id of the movie the form fits, with the file each goes to.
  std::vector<ExportTarget> (*Targets)(CInputScript& doc);
  // Exports one id to `path`.
  ExportStatus (*Export)(CInputScript& doc, uint32_t id, const std::string& path);
};

// Adds a form to the table (from a static initialiser of the form's own file). Returns true.
bool RegisterExportForm(const ExportForm& form);
const std::vector<ExportForm>& ExportForms();

// The folder name of a resource kind (1 image ... 9 sprite): "image", "shape" ...; empty for other kinds.
const char* ResourceKindName(int kind);

// The timelines (0 and sprite ids) that hold a stream sound, each as "soundstream<id>." + the extension `extension`
// gives for it.
std::vector<ExportTarget> StreamSoundTargets(CInputScript& doc, std::string (*extension)(const CInputScript&, uint32_t));
