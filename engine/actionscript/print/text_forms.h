// The statement layouts of one language: how the printer writes the structured forms.
#pragma once

#include <string>

namespace flow {

// Each form is written at the indent of the block; "%c" stands for a condition or subject text.
struct CFlowForms {
  std::string m_strIfHead;        // "if(%c)"
  std::string m_strIfEnd;         // "} // end if"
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
  int m_nCaseIndent = 0;          // how much deeper than its switch a case label stands
  bool m_bSwitchTables = false;   // the printer knows switches whose value table comes after their bodies
  std::string m_strForForever{";; %c"};  // the head parts of a for loop with an update alone
  int m_nLabelOutdent = 1;        // how much less deep than the statement it names a label comment stands
  std::string m_strLoopLabel{};   // "%c:" before a loop that a break or continue names (empty: none)
  std::string m_strBreakTo{};     // "break %c;" leaving the loop named %c
  std::string m_strContinueTo{};  // "continue %c;" repeating the loop named %c
  std::string m_strCondGoto{};    // "// if( %c ) goto %c" on one line (empty: a goto in an if block)
  bool m_bJumpOnHeadLine = false; // an if whose block is one break or continue prints it on the head's line
  bool m_bForInitPastLabels = false;  // a for head takes its first part over labels inside the loop
  bool m_bUpdateInHead = false;   // the update of a loop tested at the bottom goes to a for head when it can
};

// While one lives on a thread, the decompilers running on that thread print the forms the byte code spells out
// (x = x + y, x ^ -1, else { if ... }, the statement before a loop on a line of its own) instead of the forms
// the source wrote (x += y, ~x, else if, a for head): for comparing the two.
class CRawForms {
 public:
  CRawForms();
  ~CRawForms();
  CRawForms(const CRawForms&) = delete;
  CRawForms& operator=(const CRawForms&) = delete;
  static bool On();

 private:
  bool m_bSaved;
};

// The forms of ActionScript 1 and 2.
const CFlowForms& As1Forms();
// The forms of ActionScript 3.
const CFlowForms& As3Forms();
// Replaces "%c" in form by text.
std::string FillForm(const std::string& form, const std::string& text);
// Replaces the first "%c" in form by first and the second by second.
std::string FillForm(const std::string& form, const std::string& first, const std::string& second);

}  // namespace flow
