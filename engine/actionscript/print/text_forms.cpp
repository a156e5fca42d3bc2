/*
 * Holds the statement layouts of both languages, a per-thread switch to raw forms, and the filling
 * of "%c" slots.
 */
#include "engine/actionscript/print/text_forms.h"

namespace flow {

namespace {
thread_local bool t_bRawForms = false;
}  // namespace

// Saving the earlier value lets these nest: an inner one ends by restoring true, so the outer
// stays on.
CRawForms::CRawForms() : m_bSaved(t_bRawForms) { t_bRawForms = true; }
CRawForms::~CRawForms() { t_bRawForms = m_bSaved; }
bool CRawForms::On() { return t_bRawForms; }

const CFlowForms& As1Forms() {
  // Positional: the fields after the for end keep their defaults, so no case indent, switch tables
  // or loop labels.
  static const CFlowForms forms = {
      "if(%c)",       "} // end if",  "else",   "while(%c)", "} // end while",
      "do {",         "}while(%c);", "while(true)", "switch(%c)", "case %c:", "default:",
      "} // end switch", "break;",   "continue;",  "// goto %c", "// %c:",  "",
      '\t',          "for(%c)",     "} // end for",
  };
  return forms;
}

const CFlowForms& As3Forms() {
  // Past the for end: cases one step deeper, labels at their statement's depth, loop labels, and
  // every flag on.
  static const CFlowForms forms = {
      "if( %c )",   "}",          "else",          "while( %c )", "}",         "do",     "}while( %c );",
      "while( true )", "switch( %c )", "case %c:", "default:",     "}",         "break;", "continue;",
      "// goto %c", "// %c:",     "",              '\t',          "for( %c )", "}",      1,
      true,         "; ; %c",     0,               "%c:",         "break %c;", "continue %c;",
      "// if( %c ) goto %c",      true,            true,          true,
  };
  return forms;
}

std::string FillForm(const std::string& form, const std::string& text) {
  const size_t at = form.find("%c");
  if (at == std::string::npos) return form;
  return form.substr(0, at) + text + form.substr(at + 2);
}

std::string FillForm(const std::string& form, const std::string& first, const std::string& second) {
  const size_t at = form.find("%c");
  if (at == std::string::npos) return form;
  // The rest of the form is filled alone, so a first text holding "%c" is never filled again: "//
  // if( %c ) goto %c" with "a", "L" gives "// if( a ) goto L".
  return form.substr(0, at) + first + FillForm(form.substr(at + 2), second);
}

}  // namespace flow
