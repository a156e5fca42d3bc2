// Values of the symbolic stack machine, the context a decompiler runs in, and the text helpers applied to
// value texts.
//
// Both decompilers execute stack code symbolically: instead of computing values they push and pop the source
// text of each value. Texts are never cut.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTextBudget;

// What a value is and how its text is formed. 0-8 are the type codes of the SWF Push action, 10 an expression
// built by a decompiler, 20-31 the kinds the AS3 decompiler sets.
enum ActionKind : uint8_t {
  kValueString = 0,
  kValueFloat = 1,
  kValueNull = 2,
  kValueUndefined = 3,
  kValueRegister = 4,
  kValueBoolean = 5,
  kValueDouble = 6,
  kValueInteger = 7,
  kValuePool = 8,
  kValueExpression = 10,
  kValueInt = 20,
  kValueUint = 21,
  kValueNumber = 22,
  kValueBool3 = 23,
  kValueObject = 24,
  kValueString3 = 25,
  kValueNull3 = 26,
  kValueAny = 27,
  kValueTyped = 28,
  kValueArray = 29,
  kValueLocal = 30,
  kValueIntLike = 31,
};

// One value of the symbolic stack, or one register.
struct ActionValue {
  uint8_t m_nKind = kValueString;
  std::string m_strText;
  double m_dNumber = 0;      // kind 22
  uint32_t m_nWord1 = 0;     // kind 1: the float's bits; kind 6: the double's high word
  uint32_t m_nWord2 = 0;     // kind 6: the double's low word
  uint8_t m_nRegister = 0;   // kind 4: the register referred to
  bool m_bDeclared = false;  // in a register slot: the register has been declared
  uint8_t m_bFlag = 0;       // kinds 5 and 23
  int32_t m_nInteger = 0;    // kinds 7, 20, 21, 31
  uint16_t m_nPoolIndex = 0; // kind 8
  // The value is an assignment to m_strAssigned: the value a register store leaves on the stack, or an
  // assignment moved into the expression that uses its value ("(x = e)", "++x"). With m_bOldValue it is a
  // read that steps the variable after it ("x++"), and its value is the one before the step.
  std::string m_strAssigned;
  bool m_bOldValue = false;
  // +1 or -1 on the value of an Increment or Decrement of m_strStepped (so "x = x + 1" prints "x++").
  int8_t m_nStep = 0;
  std::string m_strStepped;
  // The for-in marker an Enumerate leaves: the object enumerated is the text.
  bool m_bEnumeration = false;
  // Values with one serial are copies of one evaluation (a PushDuplicate, register 0): what one of them does
  // happens once. Each value the stack gets that is no copy has a serial of its own.
  uint32_t m_nSerial = 0;
  // The text has the form of a call but only reads (a cast).
  bool m_bReadOnly = false;
  // The value is a number or a boolean whatever its operands were: what arithmetic, a comparison or a
  // conversion to a number makes.
  bool m_bNumeric = false;
  // A binary operation "(left op right)": its operator and the text of its left operand, so that storing it
  // into that same left operand prints the compound assignment ("x += y"). Empty for any other value; a text
  // changed since no longer has that form and is printed as it stands.
  std::string m_strOperator, m_strLeft;
  // A text "(...)" that an operator made: the operator's precedence (flow::prec) and the length of the text then.
  // As the operand of another operator it loses the parentheses when it binds at least as tightly as that
  // operator asks; a text changed since keeps them. 0 for any other value.
  int m_nPrec = 0;
  size_t m_nPrecLength = 0;

  bool IsLiteralString() const { return m_nKind == kValueString || m_nKind == kValuePool; }
};

using ActionRegisters = std::array<ActionValue, 256>;

class ActionContext {
 public:
  ActionContext();

  // Pops every stacked value, then frees the pool. Registers are left as they are.
  void Clear();

  // --- constant pool ---------------------------------------------------------------------------------------
  // Room for n strings when no pool exists (returns n); otherwise nothing changes and 0 is returned.
  size_t InitPool(size_t n);
  // Appends s while the pool has room: the new count; 0 when full.
  size_t AddPoolString(std::string_view s);
  // The string at index i, or null at or past the count.
  const std::string* GetPoolString(size_t i) const;
  void FreePool();
  size_t PoolCount() const { return m_vecPool.size(); }

  // --- stack -----------------------------------------------------------------------------------------------
  // Every text pushed counts to the budget, when one is set; a text past it is replaced by the comment that
  // names what was left out (and the value becomes an expression).
  void SetBudget(CTextBudget* budget) { m_pBudget = budget; }
  // Pushes a copy of value and formats its text (normal mode). Returns 1.
  int Push(const ActionValue& value);
  // Pushes a copy without formatting (an expression already built).
  void PushExpression(std::string text, uint8_t kind = kValueExpression);
  // Pushes value as it stands: a copy of an evaluation already on the stack keeps its serial, any other value
  // gets one of its own.
  void PushValue(ActionValue value, bool copy);
  // A serial no value has yet.
  uint32_t NewSerial() { return ++m_nSerial; }
  // Takes the top value into out: 1; on an empty stack out's text is cleared (its kind kept) and 0 returned.
  int Pop(ActionValue* out);
  bool Empty() const { return m_vecStack.empty(); }
  size_t Depth() const { return m_vecStack.size(); }
  ActionValue& Top() { return m_vecStack.back(); }
  // The value at depth k from the bottom.
  ActionValue& At(size_t k) { return m_vecStack[k]; }
  // Shortens the stack to depth values (no effect when it is not deeper).
  void Truncate(size_t depth) {
    if (m_vecStack.size() > depth) m_vecStack.resize(depth);
  }

  // --- registers -------------------------------------------------------------------------------------------
  // AS1/AS2 store. Register 0 is never declared: it becomes a copy of value. An undeclared register r is
  // declared "_localR" and value's text becomes "var _localR = <text>"; a declared one keeps its name and
  // value's text becomes "<name> = <text>". value's kind becomes an expression in the last two cases.
  void StoreRegister(uint8_t r, ActionValue& value);
  // The store of an undeclared or declared register r as above, register 0 too.
  void AssignRegister(uint8_t r, ActionValue& value);
  // Gives register r the text of value as its name (kind 10) and marks it declared.
  void NameRegister(uint8_t r, const ActionValue& value);
  // AS3 declaration: register r is named "_local_R"; value's text becomes its "var" declaration.
  void DeclareLocal(uint8_t r, ActionValue& value);
  // AS3 read: an undeclared register is named "paramR" first.
  void GetLocal(uint8_t r, ActionValue& out);
  void SetRegister(uint8_t r, const ActionValue& value) { m_aRegisters[r] = value; }
  void SetRegisterString(uint8_t r, const ActionValue& value);
  void GetRegister(uint8_t r, ActionValue& out) const { out = m_aRegisters[r]; }
  const ActionValue& Register(uint8_t r) const { return m_aRegisters[r]; }
  // Exchanges every register with `other`.
  void SwapRegisters(ActionRegisters& other) { m_aRegisters.swap(other); }

 private:
  friend void FormatPushValue(ActionValue& value, bool propertyMode, const ActionContext* context);
  void Count(ActionValue& value);
  CTextBudget* m_pBudget = nullptr;
  std::vector<std::string> m_vecPool;
  size_t m_nPoolCapacity = 0;
  bool m_bHasPool = false;
  std::vector<ActionValue> m_vecStack;
  ActionRegisters m_aRegisters;
  uint32_t m_nSerial = 0;
};

// Sets value's text from its kind. In property mode numeric values name a movie-clip property. Register
// references (kind 4) and pool strings (kind 8) are looked up in context when given.
void FormatPushValue(ActionValue& value, bool propertyMode, const ActionContext* context = nullptr);
// The movie-clip property of index 0..21: 1 and its name in out; otherwise 0 and out unchanged.
int GetPropertyName(uint32_t index, std::string& out);
double DecodeFloat32(uint32_t bits);
double DecodeFloat64(uint32_t high, uint32_t low);
// Number texts, in the C locale: the shortest text that reads back to the same double, written as the language
// writes numbers (0.5, 3.141592653589793, 100, 1e+21, 1e-7); "NaN", "Infinity", "-Infinity". A float pushed
// is the double of its value (0.1f is 0.10000000149011612).
std::string FormatDouble(double value);
// The string literal of both languages: between double quotes, with \\ \" \n \r \t escaped and the other
// control characters (DEL too) as \xHH.
std::string QuoteString(std::string_view text);
// The text of value as an operand: string literals quoted, anything else as is.
std::string OperandText(const ActionValue& value);

// Text helpers; each returns 1 when it changed the text.
int StripQuotes(std::string& text);
// Removes one pair of enclosing parentheses, only when they belong together.
int StripParens(std::string& text);
// "!x" for a primary x, "!(x)" otherwise; a leading "!" of "!primary" or "!(...)" is removed instead.
int NegateCondition(std::string& text);
// True for increments, decrements and compound assignments.
bool HasSideEffect(std::string_view text);
// True when text is an identifier (letters, digits, '_', '$', not starting with a digit; bytes past ASCII are
// letters unless they spell a blank in UTF-8).
bool IsIdentifier(std::string_view text);
// Index of the parenthesis (or bracket or brace) closing the one at `open`, skipping string literals; npos when
// unbalanced.
size_t MatchingParen(std::string_view text, size_t open);
// True when text needs no parentheses as an operand: a name, a number, a literal, a call or member chain, or
// a text wrapped in one pair of parentheses.
bool IsPrimary(std::string_view text);
