// The statement layouts of one language: how the printer writes the structured forms.
#pragma once

#include <string>

namespace flow {

// Each form is written at the indent of the block; "%c" stands for a condition or subject text.
struct CFlowForms {
  std::string m_strIfHead;        // "if(%c)"
  std::string m_strIfEnd;         // "} // end if"
  bool m_bBlankBeforeIfEnd;       // an empty line ends the body of if, else and named blocks
  std::string m_strElse;          // "else"
  std::string m_strWhileHead;     // "while(%c)"
  std::string m_strWhileEnd;      // "} // end while"
  std::string m_strDoHead;        // "do {"
  std::string m_strDoEnd;         // "}while(%c);"
  std::string m_strForever;       // "while(true)"
  std::string m_strSwitchHead;    // "switch(%c)"
  std::string m_strCase;          // "case %c:"
  std::string m_strDefault;       // "default:"
  std::string m_strSwitchEnd;     // "} // end switch"
  std::string m_strBreak;         // "break;"
  std::string m_strContinue;      // "continue;"
  std::string m_strGoto;          // "// goto %c"
  std::string m_strLabel;         // "// %c:"
  std::string m_strTernary;       // "(%c ? %t : %e)" is built by the printer from the three texts
  char m_cIndent;                 // one indent step
  std::string m_strForHead{};     // "for(%c)", filled with "; cond; update" (empty: the language prints no for)
  std::string m_strForEnd{};      // "} // end for"
};

// The forms of ActionScript 1 and 2.
const CFlowForms& As1Forms();
// Replaces "%c" in form by text.
std::string FillForm(const std::string& form, const std::string& text);

}  // namespace flow
