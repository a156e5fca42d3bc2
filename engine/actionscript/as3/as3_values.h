// The symbolic values of the AS3 method-body decompiler: each stack entry is the source text of an expression
// with its precedence, a type word when one is known, the role it plays for the instructions that use it, and
// what its evaluation reads and does, so that a statement printed while it waits on the stack never changes what
// it means.
#pragma once

#include <cstdint>
#include <memory>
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
  kPrecPostfix = 95,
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

// The registers a text reads: bit r for register r, the last bit for every register from 63 on.
inline uint64_t RegisterBit(uint32_t r) { return uint64_t{1} << (r < 63 ? r : 63); }

struct Value {
  std::string text;
  int prec = kPrecPrimary;
  std::string type;  // a type word known from a push, conversion or coerce
  Role role = Role::kPlain;
  bool sideEffect = false;    // evaluating it does something (a call, an assignment): it is printed once
  bool isNot = false;         // made by not: `inner` is its operand
  std::string inner;
  int innerPrec = kPrecPrimary;
  int scopeKind = 0;          // kScope: 1 activation, 2 catch
  std::string objText;        // kHasNext, kNextName, kNextValue: the object iterated

  // What the evaluation depends on: the registers it reads, and whether it reads properties, slots or globals.
  uint64_t regs = 0;
  bool heap = false;
  bool temp = false;  // reads a variable the decompiler made (_temp_N)
  // Every evaluation gets an id when it is pushed, in the order they run; its copies (dup, a compiler's
  // temporary register) share it. 0 until pushed.
  uint32_t id = 0;
  // What the value is, for the stores that write an increment back: a read of register `reg`, or of property
  // `propName` (a runtime name: the value with id `propIndex`) of the object that `propObj` names.
  int64_t reg = -1;
  std::string propObj;
  uint32_t propIndex = 0;
  std::string propName;
  bool propRuntime = false;
  // new Vector.<vecType>(vecLength) whose elements the compiler is storing one by one, in order: a vector
  // literal once all are there (vecLength is then 0 again).
  std::string vecType;
  uint32_t vecLength = 0;
  std::vector<std::string> vecElements;
  // increment / decrement: `step` (+1 or -1) added to `stepOf`.
  int step = 0;
  std::shared_ptr<const Value> stepOf;
};

inline Value Text(std::string text, int prec = kPrecPrimary) {
  Value v;
  v.text = std::move(text);
  v.prec = prec;
  return v;
}

// Adds what `from` reads and does to `into`: a value made from others depends on all of them.
inline void Depend(Value& into, const Value& from) {
  into.regs |= from.regs;
  into.heap = into.heap || from.heap;
  into.temp = into.temp || from.temp;
  into.sideEffect = into.sideEffect || from.sideEffect;
}

inline std::string Wrap(const Value& v, int minPrec) { return v.prec < minPrec ? "(" + v.text + ")" : v.text; }
// The same for a value no longer needed: its text is moved, not copied.
inline std::string Wrap(Value&& v, int minPrec) { return v.prec < minPrec ? "(" + v.text + ")" : std::move(v.text); }

inline Value Negate(const Value& v) {
  Value out;
  if (v.isNot) {
    out = Text(v.inner, v.innerPrec);
  } else {
    out = Text("!" + Wrap(v, kPrecUnary), kPrecUnary);
    out.isNot = true;
    out.inner = v.text;
    out.innerPrec = v.prec;
  }
  Depend(out, v);
  return out;
}

inline Value Binary(const Value& l, const char* op, const Value& r, int prec) {
  Value out = Text(Wrap(l, prec) + op + Wrap(r, prec + 1), prec);
  Depend(out, l);
  Depend(out, r);
  return out;
}

struct Stack {
  std::vector<Value> values;
  std::vector<Value> scopes;
  CTextBudget* budget = nullptr;  // where the texts pushed count; none: they count nowhere
  uint32_t* ids = nullptr;  // the last id given out, shared by the copies of a stack
  // What the values taken since the last BeginOp read and do: a value pushed without an id of its own (a
  // value made by the instruction) depends on them.
  Value popped;

  void BeginOp() { popped = Value(); }
  Value Pop() {
    if (values.empty()) return Text("");
    Value v = std::move(values.back());
    values.pop_back();
    return v;
  }
  void Push(Value v) {
    if (v.id == 0) {
      Depend(v, popped);
      if (ids) v.id = ++*ids;
    }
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
    std::string().swap(v.propObj);
    v.step = 0;
    v.stepOf.reset();
  }
};

}  // namespace as3
