// The symbolic values of the AS3 method-body decompiler: each stack entry is the source text of an expression
// with its precedence, a type word when one is known, and the role it plays for the instructions that use it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/actionscript/print/text_budget.h"

namespace as3 {

// Operator precedence: higher binds tighter.
enum Prec : int {
  kPrecAssign = 10,
  kPrecTernary = 20,
  kPrecOr = 30,
  kPrecAnd = 35,
  kPrecBitOr = 40,
  kPrecBitXor = 45,
  kPrecBitAnd = 50,
  kPrecEquality = 55,
  kPrecRelational = 60,
  kPrecShift = 65,
  kPrecAdditive = 70,
  kPrecMultiplicative = 80,
  kPrecUnary = 90,
  kPrecPrimary = 100,
};

enum class Role : uint8_t {
  kPlain,
  kThis,      // getlocal0
  kFound,     // the object findpropstrict/findproperty found: names on it print bare
  kGlobal,    // the global scope
  kScope,     // an activation or catch scope: its slots are the function's variables
  kHasNext,   // hasnext2's test
  kNextName,  // nextname: the key of a for-in
  kNextValue, // nextvalue: the value of a for-each
  kClass,     // newclass: a class being defined
};

struct Value {
  std::string text;
  int prec = kPrecPrimary;
  std::string type;  // a type word known from a push, conversion or coerce
  Role role = Role::kPlain;
  bool sideEffect = false;
  bool isNot = false;         // made by not: `inner` is its operand
  std::string inner;
  int innerPrec = kPrecPrimary;
  int scopeKind = 0;          // kScope: 1 activation, 2 catch
  std::string objText;        // kHasNext, kNextName, kNextValue: the object iterated
};

inline Value Text(std::string text, int prec = kPrecPrimary) {
  Value v;
  v.text = std::move(text);
  v.prec = prec;
  return v;
}

inline std::string Wrap(const Value& v, int minPrec) { return v.prec < minPrec ? "(" + v.text + ")" : v.text; }
// The same for a value no longer needed: its text is moved, not copied.
inline std::string Wrap(Value&& v, int minPrec) { return v.prec < minPrec ? "(" + v.text + ")" : std::move(v.text); }

inline Value Negate(const Value& v) {
  if (v.isNot) return Text(v.inner, v.innerPrec);
  Value out = Text("!" + Wrap(v, kPrecUnary), kPrecUnary);
  out.isNot = true;
  out.inner = v.text;
  out.innerPrec = v.prec;
  return out;
}

inline Value Binary(const Value& l, const char* op, const Value& r, int prec) {
  return Text(Wrap(l, prec) + op + Wrap(r, prec + 1), prec);
}

struct Stack {
  std::vector<Value> values;
  std::vector<Value> scopes;
  CTextBudget* budget = nullptr;  // where the texts pushed count; none: they count nowhere

  Value Pop() {
    if (values.empty()) return Text("");
    Value v = std::move(values.back());
    values.pop_back();
    return v;
  }
  void Push(Value v) {
    Count(v);
    values.push_back(std::move(v));
  }
  // A copy kept while a block is printed: its texts count again.
  Stack Kept() const {
    Stack copy = *this;
    for (Value& v : copy.values) copy.Count(v);
    return copy;
  }

 private:
  void Count(Value& v) const {
    if (!budget || budget->TakeValue(v.text)) return;
    v.prec = kPrecPrimary;  // left out: the comment that stands for it is the text
    v.isNot = false;
    std::string().swap(v.inner);
    std::string().swap(v.objText);
  }
};

}  // namespace as3
