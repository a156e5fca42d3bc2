// The SVG form of swfprobe export: a DefineShape, DefineShape2, DefineShape3 or DefineShape4 as "shape<id>.svg".
#include <string>

#include "engine/document/document.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "engine/export/dispatch.h"
#include "tools/swfprobe/export_forms.h"

namespace {

bool IsSvgShape(const CInputScript& doc, uint32_t id) {
  // Ids above 0xFFFF and empty dictionary slots are never SVG shapes.
  if (id > 0xFFFF || !doc.m_vecDictionary[id]) return false;
  const uint16_t code = doc.m_vecDictionary[id]->Code();
  return code == TagDefineShape || code == TagDefineShape2 || code == TagDefineShape3 || code == TagDefineShape4;
}

std::vector<ExportTarget> SvgTargets(CInputScript& doc) {
  std::vector<ExportTarget> targets;
  for (uint32_t id = 0; id < doc.m_vecDictionary.size(); ++id) {
    if (IsSvgShape(doc, id)) targets.push_back({id, "shape" + std::to_string(id) + ".svg"});
  }
  return targets;
}

ExportStatus ExportSvg(CInputScript& doc, uint32_t id, const std::string& path) {
  // The character check comes first, so an unused id reports NoCharacter rather than
  // NotExportable.
  if (GetCharacterKind(doc, id) == -1) return ExportStatus::NoCharacter;
  if (!IsSvgShape(doc, id)) return ExportStatus::NotExportable;
  if (doc.SetOutputPath(path.c_str()) == 0) return ExportStatus::NoPath;
  // Export type 2 is set to 1 on the document and left that way after the export.
  doc.SetExportType(2, 1);
  return ExportCharacter(doc, id);
}

// Registration happens at static initialisation; the flag is never read.
[[maybe_unused]] const bool kRegistered = RegisterExportForm({"svg", "a shape id", SvgTargets, ExportSvg});

}  // namespace
