#include "engine/actionscript/print/text_forms.h"

namespace flow {

const CFlowForms& As1Forms() {
  static const CFlowForms forms = {
      "if(%c)",       "} // end if", true,         "else",   "while(%c)", "} // end while",
      "do {",         "}while(%c);", "while(true)", "switch(%c)", "case %c:", "default:",
      "} // end switch", "break;",   "continue;",  "// goto %c", "// %c:",  "",
      '\t',          "for(%c)",     "} // end for",
  };
  return forms;
}

std::string FillForm(const std::string& form, const std::string& text) {
  const size_t at = form.find("%c");
  if (at == std::string::npos) return form;
  return form.substr(0, at) + text + form.substr(at + 2);
}

}  // namespace flow
