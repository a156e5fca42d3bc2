// The symbolic values of the AS3 method-body decompiler: each stack entry is the source text of an expression
// with its precedence, a type word when one is known, the role it plays for the instructions that use it, and
// what its evaluation reads and does, so that a statement printed while it waits on the stack never changes what
// it means.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/print/operators.h"
#include "engine/actionscript/print/text_budget.h"
#include "engine/actionscript/print/text_forms.h"

namespace as3 {

using namespace flow::prec;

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
  kDispatch,  // the number a finally block's code goes on by, which each way into it pushes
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
  bool closure = false;       // made by newfunction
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
  // An array or object made just before ([], {}, new Array(), new Object()) that the compiler fills with stores
  // in order into the fresh value: its text is the literal so far, with `literalCount` elements, the last one
  // stored at flow index `literalAt`. A copy that dup made for the next store holds no text of its own
  // (`literalRef`): read as a value, it takes the literal, which then closes.
  enum : uint8_t { kNoLiteral, kArrayLiteral, kObjectLiteral };
  uint8_t literal = kNoLiteral;
  bool literalRef = false;
  uint32_t literalCount = 0;
  uint32_t literalAt = 0;
  // increment / decrement: `step` (+1 or -1) added to `stepOf`.
  int step = 0;
  std::shared_ptr<const Value> stepOf;
  // A binary operation: its operator and operands (a store of it into its left operand is a compound
  // assignment, and its negation may flip the operator).
  const flow::COperator* binOp = nullptr;
  std::shared_ptr<const Value> left, right;
  // A conversion of the code (convert_i: int(x)): the type it converts to, and the value converted. A store
  // into what converts the same way takes that value itself (var n:int = x, not var n:int = int(x)).
  std::string convType;
  std::shared_ptr<const Value> convOf;
};

inline Value Text(std::string text, int prec = kPrecPrimary) {
  Value v;
  v.text = std::move(text);
  v.prec = prec;
  return v;
}

// What damaged code reads below the bottom of the stack (a method the verifier refuses): undefined.
inline Value BelowTheStack() { return Text("undefined"); }

// The first `missing` entries of a list that lie below the stack, `each` the text of one: undefined each, or
// past eight one comment that says how many (no code has such a list, and its text stays small). With
// `more`, entries follow.
inline std::string MissingEntries(uint32_t missing, std::string_view each, bool more) {
  if (missing == 0) return {};
  if (missing > 8) return "/* " + std::to_string(missing) + " below the stack */" + (more ? " " : "");
  std::string out;
  for (uint32_t k = 0; k < missing; ++k) {
    if (k) out += ',';
    out += each;
  }
  if (more) out += ',';
  return out;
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

// The text of a value that a member access, a call, an index or a filter follows, in the brackets it needs
// there: an operator's value; a whole number, which would take the dot for its own (0.toFixed reads as a number);
// a function, which at the start of a statement would read as a declaration ((function(){ ... })()).
inline std::string Receiver(const Value& v) {
  const std::string& t = v.text;
  const bool number = !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  const bool function = t.compare(0, 8, "function") == 0 && t.size() > 8 && (t[8] == '(' || t[8] == ' ');
  return v.prec < kPrecPrimary || number || function ? "(" + t + ")" : t;
}

// An expression statement's text: an object literal it starts with is bracketed, or it would read as a block.
inline std::string StatementText(std::string text) {
  if (text.empty() || text[0] != '{') return text;
  const size_t end = MatchingParen(text, 0);
  if (end == std::string::npos) return text;
  text.insert(end + 1, ")");
  text.insert(0, "(");
  return text;
}

inline bool IsIntegral(const Value& v) { return v.type == "int" || v.type == "uint"; }

// An operand written right after the sign `op` ends with: bracketed when it starts with the same sign, which
// would join it into another operator (a - -b is not a--b, -(-b) is not --b, a + ++b is not a+++b).
inline std::string AfterSign(std::string_view op, std::string text) {
  if (!op.empty() && (op.back() == '-' || op.back() == '+') && !text.empty() && text.front() == op.back())
    return "(" + text + ")";
  return text;
}

// A text that `new` would read differently: a call in its chain outside brackets (f(), a.b().C), whose
// arguments `new` would take for its own. new (f())() is not new f()().
inline bool CallsInChain(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {  // past the literal
      while (++i < text.size() && text[i] != c) i += text[i] == '\\' ? 1 : 0;
    } else if (c == '(' && i > 0) {
      return true;
    } else if (c == '(' || c == '[' || c == '{') {
      i = MatchingParen(text, i);
      if (i == std::string_view::npos) return false;
    }
  }
  return false;
}

// What `new` constructs, in the parentheses it needs.
inline std::string Constructed(const Value& f) {
  return f.prec >= kPrecPrimary && CallsInChain(f.text) ? "(" + f.text + ")" : Wrap(f, kPrecPrimary);
}

// The value a binary operation makes: its operands in the parentheses the operator asks for.
inline Value Binary(const Value& l, const char* op, const Value& r) {
  const flow::COperator* known = flow::As3Operators().Find(op);
  const int prec = known ? known->m_nPrec : kPrecPrimary;
  Value out = Text(Wrap(l, known ? known->LeftPrec() : kPrecPrimary) + op +
                       AfterSign(op, Wrap(r, known ? known->RightPrec() : kPrecPrimary + 1)),
                   prec);
  out.binOp = known;
  // Operands kept for the forms above: short ones only, without what they keep themselves, so that a long
  // chain of operations holds each text once.
  if (known && l.text.size() + r.text.size() <= 256) {
    auto slim = [](const Value& v) {
      Value copy = v;
      copy.binOp = nullptr;
      copy.left.reset();
      copy.right.reset();
      copy.stepOf.reset();
      copy.convOf.reset();
      copy.vecElements.clear();
      return std::make_shared<const Value>(std::move(copy));
    };
    out.left = slim(l);
    out.right = slim(r);
  }
  Depend(out, l);
  Depend(out, r);
  return out;
}

// The negation of a comparison as the other comparison: equality tests always, ordered ones only between
// integers (with NaN, !(a < b) is not a >= b). Empty when there is none.
inline const char* FlippedComparison(const Value& v) {
  if (!v.binOp || !v.left || !v.right || flow::CRawForms::On()) return nullptr;
  static const std::pair<const char*, const char*> kEquality[] = {
      {"==", "!="}, {"!=", "=="}, {"===", "!=="}, {"!==", "==="}};
  static const std::pair<const char*, const char*> kOrdered[] = {{"<", ">="}, {">=", "<"}, {">", "<="}, {"<=", ">"}};
  for (const auto& [from, to] : kEquality) {
    if (v.binOp->m_strText == from) return to;
  }
  if (!IsIntegral(*v.left) || !IsIntegral(*v.right)) return nullptr;
  for (const auto& [from, to] : kOrdered) {
    if (v.binOp->m_strText == from) return to;
  }
  return nullptr;
}

inline Value Negate(const Value& v) {
  if (const char* flipped = FlippedComparison(v)) {
    Value out = Binary(*v.left, flipped, *v.right);
    out.type = v.type;
    return out;
  }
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

// The value that converting v to `type` (int, uint, Number, Boolean, String) gives unchanged: v is of that
// type already (a constant, a comparison, a bitwise operation).
inline bool AlreadyOfType(const Value& v, std::string_view type) {
  const bool constant = !v.binOp && !v.sideEffect && !v.heap && v.regs == 0 && !v.temp;
  const std::string_view op = v.binOp ? v.binOp->m_strText : std::string_view();
  const bool digits = !v.text.empty() && v.text.find_first_not_of("0123456789") == std::string::npos;
  if (v.type == type || v.convType == type) return true;
  if (type == "Boolean") {
    return v.isNot || op == "==" || op == "!=" || op == "===" || op == "!==" || op == "<" || op == "<=" ||
           op == ">" || op == ">=" || op == " in " || op == " is " || op == " instanceof ";
  }
  if (type == "int") return op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>";
  if (type == "uint") return op == ">>>" || (constant && v.type == "int" && digits);
  if (type == "Number") {
    return v.type == "int" || v.type == "uint" || v.convType == "int" || v.convType == "uint" || op == "-" ||
           op == "*" || op == "/" || op == "%" || op == "&" || op == "|" || op == "^" || op == "<<" ||
           op == ">>" || op == ">>>";
  }
  return false;
}

// v converted to `type`: type(v), unless that is v itself.
inline Value Converted(Value v, const char* type) {
  if (v.role != Role::kPlain || v.literal != Value::kNoLiteral || v.literalRef || v.vecLength > 0 ||
      AlreadyOfType(v, type)) {
    v.type = type;
    return v;
  }
  Value out = Text(std::string(type) + "(" + v.text + ")");
  out.type = type;
  out.convType = type;
  out.id = v.id;
  Depend(out, v);
  v.convOf.reset();  // one conversion is taken back at most: a chain of them holds each text once or twice
  out.convOf = std::make_shared<const Value>(std::move(v));
  return out;
}

// A value whose conversion the place it goes to makes itself (a store into a variable of that type): the
// value converted, as it stands where the conversion is implied.
inline void DropConversion(Value& v) {
  if (!v.convOf) return;
  Value inner = *v.convOf;
  inner.id = v.id;
  inner.type = v.type;
  Depend(inner, v);
  v = std::move(inner);
}
// The same where the place converts to `type` ("" converts to nothing).
inline void DropConversion(Value& v, std::string_view type) {
  if (!type.empty() && v.convType == type) DropConversion(v);
}

struct Stack {
  std::vector<Value> values;
  std::vector<Value> scopes;
  CTextBudget* budget = nullptr;  // where the texts pushed count; none: they count nowhere
  uint32_t* ids = nullptr;  // the last id given out, shared by the copies of a stack
  bool* below = nullptr;    // set when a value is read below the bottom, shared by the copies of a stack
  // What the values taken since the last BeginOp read and do: a value pushed without an id of its own (a
  // value made by the instruction) depends on them.
  Value popped;

  void BeginOp() { popped = Value(); }
  Value Pop() {
    if (values.empty()) {
      if (below) *below = true;
      return BelowTheStack();
    }
    Value v = std::move(values.back());
    values.pop_back();
    if (v.literalRef || v.literal != Value::kNoLiteral || v.vecLength > 0) ShareLiteral(v);
    return v;
  }
  // A value still being built is made with a copy that has no text (dup for its next store).
  void PushCopy(const Value& v) {
    if (v.literal == Value::kNoLiteral && v.vecLength == 0) {
      values.push_back(v);
      return;
    }
    Value ref;
    ref.id = v.id;
    ref.literalRef = true;
    ref.sideEffect = v.sideEffect;
    ref.heap = v.heap;
    ref.regs = v.regs;
    values.push_back(std::move(ref));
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
  // A literal being built that leaves the stack, or its copy without text: the copies left get, and the one
  // popped takes, the literal so far, and it grows no more once two hold it. Alone it may go on growing where
  // it goes (a compiler's temporary register). A fresh array or object used while a copy of it
  // waits is one object seen twice: like a call, it must then be kept in a variable and evaluated once.
  void ShareLiteral(Value& v) {
    bool shared = false;
    for (size_t k = values.size(); k-- > 0 && v.id != 0;) {
      Value& other = values[k];
      if (other.id != v.id) continue;
      if (v.literalRef && !other.literalRef) {
        v = other;
      } else if (other.literalRef && !v.literalRef) {
        other = v;
      }
      shared = true;
    }
    const bool fresh = v.literal != Value::kNoLiteral;
    for (size_t k = values.size(); k-- > 0 && shared;) {
      Value& other = values[k];
      if (other.id != v.id) continue;
      other.literal = Value::kNoLiteral;
      other.sideEffect = other.sideEffect || fresh;
    }
    v.sideEffect = v.sideEffect || (shared && fresh);
    v.literalRef = false;
    if (shared) v.literal = Value::kNoLiteral;
  }
  void Count(Value& v) const {
    if (!budget || budget->TakeValue(v.text)) return;
    v.prec = kPrecPrimary;  // left out: the comment that stands for it is the text
    v.isNot = false;
    std::string().swap(v.inner);
    std::string().swap(v.objText);
    std::string().swap(v.propObj);
    v.step = 0;
    v.stepOf.reset();
    v.binOp = nullptr;
    v.left.reset();
    v.right.reset();
    v.convOf.reset();
  }
};

}  // namespace as3
