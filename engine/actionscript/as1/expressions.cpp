// The symbolic execution of one action: expression actions push the text of their value, statement actions
// pop their operands and write a line.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/actionscript/as1/decompiler.h"
#include "engine/actionscript/print/operators.h"

namespace {

// The operator of a binary action; null for other actions.
const char* BinaryOperator(Avm1Op op) {
  switch (op) {
    case Avm1Op::Add: case Avm1Op::Add2: return "+";
    case Avm1Op::Subtract: return "-";
    case Avm1Op::Multiply: return "*";
    case Avm1Op::Divide: return "/";
    case Avm1Op::Equals: case Avm1Op::Equals2: return "==";
    case Avm1Op::Less: case Avm1Op::Less2: return "<";
    case Avm1Op::And: return "&&";
    case Avm1Op::Or: return "||";
    // The string comparisons compare the texts of their operands whatever the operands are: the language's
    // own operators for them, not == < > (which compare numbers when either operand is one).
    case Avm1Op::StringEquals: return "eq";
    case Avm1Op::StringLess: return "lt";
    case Avm1Op::StringGreater: return "gt";
    case Avm1Op::Modulo: return "%";
    case Avm1Op::BitAnd: return "&";
    case Avm1Op::BitOr: return "|";
    case Avm1Op::BitXor: return "^";
    case Avm1Op::BitLShift: return "<<";
    case Avm1Op::BitRShift: return ">>";
    case Avm1Op::BitURShift: return ">>>";
    case Avm1Op::StrictEquals: return "===";
    case Avm1Op::Greater: return ">";
    default: return nullptr;
  }
}

// The function of the language that an action of one operand compiles from; null for other actions.
const char* UnaryCall(Avm1Op op) {
  switch (op) {
    case Avm1Op::StringLength: return "length";
    case Avm1Op::ToInteger: return "int";
    case Avm1Op::Random: return "random";
    case Avm1Op::MBStringLength: return "mblength";
    case Avm1Op::CharToAscii: return "ord";
    case Avm1Op::AsciiToChar: return "chr";
    case Avm1Op::MBCharToAscii: return "mbord";
    case Avm1Op::MBAsciiToChar: return "mbchr";
    case Avm1Op::TypeOf: return "typeof";
    case Avm1Op::TargetPath: return "targetPath";
    case Avm1Op::ToNumber: return "Number";
    case Avm1Op::ToString: return "String";
    default: return nullptr;
  }
}

// Whether text calls something outside brackets: a "new" in front of it would take the first call's arguments as
// its own ("new f().C()" makes an f and reads its C).
bool CallsOutsideBrackets(std::string_view text) {
  int depth = 0;
  char previous = ' ';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      previous = c;
      continue;
    }
    const bool name = std::isalnum(static_cast<unsigned char>(previous)) || previous == '_' || previous == '$' ||
                      static_cast<unsigned char>(previous) >= 0x80;
    if (c == '(' && depth == 0 && (name || previous == ')' || previous == ']')) return true;
    if (c == '(' || c == '[') ++depth;
    else if ((c == ')' || c == ']') && depth > 0) --depth;
    previous = c;
  }
  return false;
}

bool IsZero(const ActionValue& value) {
  return !value.IsLiteralString() && value.m_strText == "0";
}

// The level a load targets: N of a target "_levelN", X of a target "_level" + X or "_level" add X (the text
// the add of the two makes); empty when the target is no level.
std::string LevelOf(const ActionValue& target) {
  const std::string& text = target.m_strText;
  if (target.IsLiteralString()) {
    if (text.size() <= 6 || text.compare(0, 6, "_level") != 0) return "";
    for (size_t k = 6; k < text.size(); ++k) {
      if (text[k] < '0' || text[k] > '9') return "";
    }
    return text.substr(6);
  }
  for (const std::string kHead : {"(\"_level\" + ", "(\"_level\" add "}) {
    if (text.size() <= kHead.size() + 1 || text.compare(0, kHead.size(), kHead) != 0 || text.back() != ')') continue;
    std::string whole = text;
    if (!StripParens(whole)) return "";
    return text.substr(kHead.size(), text.size() - kHead.size() - 1);
  }
  return "";
}

}  // namespace

bool CAs1Decompiler::OnlyValues(uint32_t from, uint32_t to) const {
  for (uint32_t k = from; k < to && k < m_actions.size(); ++k) {
    const Avm1Op op = m_actions[k].Op();
    if (op != Avm1Op::Push && op != Avm1Op::GetVariable && op != Avm1Op::GetMember && op != Avm1Op::PushDuplicate &&
        op != Avm1Op::Not && op != Avm1Op::TypeOf && !BinaryOperator(op))
      return false;
  }
  return true;
}

// getURL and getURL2 carry every load of the language: the flags give the send method (bits 0-1: none, GET,
// POST), a target that is a sprite (bit 6) and a load of variables (bit 7); a level is a target "_levelN", and a
// URL "FSCommand:name" calls the host.
std::string CAs1Decompiler::LoadStatement(const ActionValue& url, const ActionValue& target, uint8_t flags) {
  const unsigned method = flags & 3;
  const std::string methodText = method == 1 ? ",\"GET\"" : method == 2 ? ",\"POST\"" : "";
  const bool variables = flags & 0x80, sprite = flags & 0x40;
  std::string u = OperandText(url), t = OperandText(target);
  if (!url.IsLiteralString()) StripParens(u);
  if (!target.IsLiteralString()) StripParens(t);
  const std::string level = LevelOf(target);
  const bool noUrl = url.IsLiteralString() && url.m_strText.empty() && method == 0;
  if (variables) {
    if (!sprite && !level.empty()) return "loadVariablesNum(" + u + "," + level + methodText + ");";
    return "loadVariables(" + u + "," + t + methodText + ");";
  }
  if (sprite) return noUrl ? "unloadMovie(" + t + ");" : "loadMovie(" + u + "," + t + methodText + ");";
  if (!level.empty()) return noUrl ? "unloadMovieNum(" + level + ");" : "loadMovieNum(" + u + "," + level + methodText + ");";
  static const std::string kHost = "FSCommand:";
  if (url.IsLiteralString() && method == 0 && url.m_strText.compare(0, kHost.size(), kHost) == 0) {
    std::string text = "fscommand(" + QuoteString(url.m_strText.substr(kHost.size()));
    if (!(target.IsLiteralString() && target.m_strText.empty())) text += "," + t;
    return text + ");";
  }
  std::string text = "getURL(" + u;
  if (!(target.IsLiteralString() && target.m_strText.empty()) || method != 0) text += "," + t;
  return text + methodText + ");";
}

// Actions i - 2 and i - 1 push 16384 and add it to the depth that action i, a CloneSprite, takes.
bool CAs1Decompiler::AddsDepthBase(uint32_t i) const {
  if (i < 2) return false;
  const CAction& add = m_actions[i - 1];
  const CAction& push = m_actions[i - 2];
  if ((add.Op() != Avm1Op::Add && add.Op() != Avm1Op::Add2) || push.Op() != Avm1Op::Push) return false;
  CPushReader in(m_program.Data(push));
  CPushItem item;
  double last = -1;
  while (in.Next(item)) {
    if (!item.Number(last)) last = -1;
  }
  return last == 16384;
}

// The copy a PushDuplicate at i makes is tested by a short circuit (which prints the value once), or is assigned
// right after (Push name, StackSwap, SetVariable or SetMember: the assignment moves into the copy left).
bool CAs1Decompiler::KeepsDuplicate(uint32_t i) const {
  const size_t n = m_actions.size();
  auto op = [&](size_t k) { return k < n ? m_actions[k].Op() : Avm1Op::End; };
  if (op(i + 1) == Avm1Op::If && m_vecShortCircuit[i + 1] >= 0) return true;
  if (op(i + 1) == Avm1Op::Not && op(i + 2) == Avm1Op::If && m_vecShortCircuit[i + 2] >= 0) return true;
  return op(i + 1) == Avm1Op::Push && op(i + 2) == Avm1Op::StackSwap &&
         (op(i + 3) == Avm1Op::SetVariable || op(i + 3) == Avm1Op::SetMember);
}

// Each action is executed by the handler of its family in the action table.
uint32_t CAs1Decompiler::ExecAction(uint32_t i, int depth) {
  using Handler = uint32_t (CAs1Decompiler::*)(uint32_t, int);
  static constexpr std::array<Handler, static_cast<size_t>(Avm1Family::Count)> kHandlers = [] {
    std::array<Handler, static_cast<size_t>(Avm1Family::Count)> handlers{};
    handlers[static_cast<size_t>(Avm1Family::Unknown)] = &CAs1Decompiler::ExecUnknown;
    handlers[static_cast<size_t>(Avm1Family::Arithmetic)] = &CAs1Decompiler::ExecArithmetic;
    handlers[static_cast<size_t>(Avm1Family::Comparison)] = &CAs1Decompiler::ExecComparison;
    handlers[static_cast<size_t>(Avm1Family::Functions)] = &CAs1Decompiler::ExecFunctions;
    handlers[static_cast<size_t>(Avm1Family::Stack)] = &CAs1Decompiler::ExecStack;
    handlers[static_cast<size_t>(Avm1Family::Variables)] = &CAs1Decompiler::ExecVariables;
    handlers[static_cast<size_t>(Avm1Family::Members)] = &CAs1Decompiler::ExecMembers;
    handlers[static_cast<size_t>(Avm1Family::Calls)] = &CAs1Decompiler::ExecCalls;
    handlers[static_cast<size_t>(Avm1Family::Objects)] = &CAs1Decompiler::ExecObjects;
    handlers[static_cast<size_t>(Avm1Family::Control)] = &CAs1Decompiler::ExecControl;
    handlers[static_cast<size_t>(Avm1Family::Timeline)] = &CAs1Decompiler::ExecTimeline;
    return handlers;
  }();
  m_nCurrent = i;
  return (this->*kHandlers[static_cast<size_t>(Avm1Info(m_actions[i].m_nCode).family)])(i, depth);
}

// A code no player defines: one without data prints as a call of its name, one with data as nothing.
uint32_t CAs1Decompiler::ExecUnknown(uint32_t i, int depth) {
  const uint8_t code = m_actions[i].m_nCode;
  if (!ActionHasData(code)) Statement(depth, GetActionName(code) + "();");
  return i + 1;
}

uint32_t CAs1Decompiler::ExecArithmetic(uint32_t i, int depth) {
  const Avm1Op op = m_actions[i].Op();
  switch (op) {
    case Avm1Op::Increment: case Avm1Op::Decrement: ExecStep(op == Avm1Op::Increment); break;
    default: ExecBinary(op, depth); break;  // + - * / % and the bit operators
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecComparison(uint32_t i, int depth) {
  const Avm1Op op = m_actions[i].Op();
  switch (op) {
    case Avm1Op::Not: ExecNot(); break;
    case Avm1Op::InstanceOf: {
      ActionValue type = Pop(), object = Pop();
      PushOperation("(" + Operand(object, flow::prec::kPrecRelational) + " instanceof " + OperandText(type) + ")",
                    flow::prec::kPrecRelational);
      m_ctx.Top().m_bNumeric = true;
      break;
    }
    default: ExecBinary(op, depth); break;  // == < > === eq lt gt && ||
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecFunctions(uint32_t i, int depth) {
  (void)depth;
  const Avm1Op op = m_actions[i].Op();
  switch (op) {
    case Avm1Op::StringExtract: case Avm1Op::MBStringExtract: {  // substring, mbsubstring
      ActionValue count = Pop(), index = Pop(), text = Pop();
      std::string c = OperandText(count);
      StripParens(c);
      Push(std::string(op == Avm1Op::StringExtract ? "substring(" : "mbsubstring(") + Whole(text) + "," +
           Whole(index) + "," + c + ")");
      break;
    }
    case Avm1Op::StringAdd: {  // joins the texts of its operands, numbers too (1 add 2 is "12", 1 + 2 is 3)
      ActionValue right = Pop(), left = Pop();
      PushBinary(left, "add", right);
      break;
    }
    case Avm1Op::GetTime:
      Push("getTimer()");
      m_ctx.Top().m_bNumeric = true;
      break;
    default: {  // a function of one argument
      ActionValue a = Pop();
      std::string text = OperandText(a);
      StripParens(text);
      const bool readOnly = op != Avm1Op::Random && !ChangesWhenRepeated(a);  // random(n) differs each time
      Push(std::string(UnaryCall(op)) + "(" + text + ")");
      // chr, mbchr, typeof, targetPath and String make texts; the others numbers
      m_ctx.Top().m_bNumeric = op != Avm1Op::AsciiToChar && op != Avm1Op::MBAsciiToChar && op != Avm1Op::TypeOf &&
                               op != Avm1Op::TargetPath && op != Avm1Op::ToString;
      m_ctx.Top().m_bReadOnly = readOnly;
      break;
    }
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecStack(uint32_t i, int depth) {
  const CAction& action = m_actions[i];
  switch (action.Op()) {
    case Avm1Op::Pop: ExecPop(depth); break;
    case Avm1Op::PushDuplicate: ExecDuplicate(i, depth); break;
    case Avm1Op::StackSwap: {
      // The lower value was evaluated first: when one of the two does something and the other is no constant,
      // that order holds once they are used the other way round.
      if (m_ctx.Depth() >= m_nFloor + 2 && m_nShortCircuits == 0) {  // (a statement there would always run)
        const ActionValue& upper = m_ctx.Top();
        const ActionValue& lower = m_ctx.At(m_ctx.Depth() - 2);
        if ((ChangesWhenRepeated(upper) && !IsConstant(lower)) || (ChangesWhenRepeated(lower) && !IsConstant(upper)))
          Settle(depth, "");
      }
      ActionValue a = Pop(), b = Pop();
      m_ctx.PushValue(std::move(a), true);
      m_ctx.PushValue(std::move(b), true);
      break;
    }
    case Avm1Op::Push: ExecPush(action); break;
    case Avm1Op::ConstantPool: {
      CActionReader in(m_program.Data(action));
      const uint16_t count = in.U16();
      m_ctx.FreePool();
      m_ctx.InitPool(std::min<size_t>(count, action.m_nLength));
      for (uint32_t k = 0; k < count && !in.AtEnd(); ++k) m_ctx.AddPoolString(in.String());
      break;
    }
    default: break;
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecVariables(uint32_t i, int depth) {
  switch (m_actions[i].Op()) {
    case Avm1Op::GetVariable: {
      ActionValue a = Pop();
      Push(NameText(a));
      break;
    }
    case Avm1Op::SetVariable: {
      ActionValue value = Pop();
      ActionValue name = Pop();
      // (this = v stays as a Flash 4 source writes it: that language assigns to a variable named this)
      if (name.IsLiteralString() && NameText(name) == name.m_strText) {
        Assign(depth, name.m_strText, value, AssignText(name.m_strText, value));
      } else {
        ComputedSet(depth, name, value);
      }
      break;
    }
    case Avm1Op::Delete2: {
      ActionValue name = Pop();
      Push("delete " + NameText(name));
      break;
    }
    case Avm1Op::DefineLocal: {
      ActionValue value = Pop(), name = Pop();
      const std::string target = NameText(name);
      if (!(name.IsLiteralString() && IsName(name.m_strText) && Assignable(name.m_strText)) &&
          !flow::CRawForms::On()) {
        // a path or a computed name: no var statement names it ("var /:x = v" compiles nowhere), set() does
        ComputedSet(depth, name, value);
        break;
      }
      Assign(depth, target, value, "var " + AssignText(target, value, false));
      break;
    }
    case Avm1Op::DefineLocal2: {
      ActionValue name = Pop();
      Statement(depth, "var " + NameText(name) + ";");
      break;
    }
    case Avm1Op::StoreRegister: ExecStoreRegister(i, depth); break;
    default: break;
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecMembers(uint32_t i, int depth) {
  switch (m_actions[i].Op()) {
    case Avm1Op::GetProperty: {
      ActionValue property = Pop();
      ActionValue target = Pop();
      FormatPushValue(property, true, &m_ctx);
      if (target.m_strText.empty()) Push(property.m_strText);
      else Push("getProperty(" + Whole(target) + "," + property.m_strText + ")");
      break;
    }
    case Avm1Op::SetProperty: {
      ActionValue value = Pop(), property = Pop(), target = Pop();
      FormatPushValue(property, true, &m_ctx);
      std::string v = OperandText(value);
      if (!value.IsLiteralString()) StripParens(v);
      Statement(depth, "setProperty(" + Whole(target) + "," + property.m_strText + "," + v + ");");
      break;
    }
    case Avm1Op::Delete: {
      ActionValue name = Pop(), object = Pop();
      Push("delete " + MemberText(object, name));
      break;
    }
    case Avm1Op::GetMember: {
      ActionValue name = Pop(), object = Pop();
      Push(MemberText(object, name));
      break;
    }
    case Avm1Op::SetMember: {
      ActionValue value = Pop(), name = Pop(), object = Pop();
      const std::string target = MemberText(object, name);
      Assign(depth, target, value, AssignText(target, value));
      break;
    }
    default: break;
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecCalls(uint32_t i, int depth) {
  (void)depth;
  const Avm1Op op = m_actions[i].Op();
  switch (op) {
    case Avm1Op::CallFunction: {  // the function is the variable the name names (a computed name through eval)
      ActionValue name = Pop();
      const size_t count = PopCount();
      Push(NameText(name) + "(" + Arguments(count, true) + ")");
      break;
    }
    case Avm1Op::NewObject: {  // the constructor is the variable the name names
      ActionValue name = Pop();
      const size_t count = PopCount();
      std::string callee = NameText(name);
      if (CallsOutsideBrackets(callee)) callee = "(" + callee + ")";  // new eval(x)() would construct eval
      Push("new " + callee + "(" + Arguments(count, true) + ")");
      break;
    }
    case Avm1Op::CallMethod: case Avm1Op::NewMethod: {
      ActionValue name = Pop(), object = Pop();
      const size_t count = PopCount();
      const std::string args = Arguments(count, true);
      std::string callee;
      if (name.m_nKind == kValueUndefined || (name.IsLiteralString() && name.m_strText.empty()))
        callee = object.m_strText;
      else
        callee = MemberText(object, name);
      const bool construct = op == Avm1Op::NewMethod;
      if (construct && CallsOutsideBrackets(callee)) callee = "(" + callee + ")";
      Push((construct ? "new " : "") + callee + "(" + args + ")");
      break;
    }
    default: break;
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecObjects(uint32_t i, int depth) {
  const Avm1Op op = m_actions[i].Op();
  switch (op) {
    case Avm1Op::CastOp: {  // the object, then the constructor
      ActionValue object = Pop(), type = Pop();
      std::string o = OperandText(object);
      StripParens(o);
      Push(OperandText(type) + "(" + o + ")");
      m_ctx.Top().m_bReadOnly = true;  // the object when it is one of the type, else null
      break;
    }
    case Avm1Op::ImplementsOp: {
      // The interfaces instanceof finds in the constructor's objects: only a class definition says that.
      ActionValue type = Pop();
      const size_t count = PopCount();
      const std::string list = Arguments(count, false);
      Statement(depth, "// " + OperandText(type) + " implements " + list);
      break;
    }
    case Avm1Op::InitArray: {
      // the literal: new Array(...) calls whatever the name Array holds, and new Array(n) makes n empty slots
      const size_t count = PopCount();
      Push("[" + Arguments(count, true) + "]");
      break;
    }
    case Avm1Op::InitObject: {  // pairs of value and name, the last property on top
      const size_t count = std::min(PopCount(), (m_ctx.Depth() - std::min(m_ctx.Depth(), m_nFloor)) / 2);
      std::vector<std::string> properties;
      for (size_t k = 0; k < count; ++k) {
        ActionValue value = Pop(), name = Pop();
        std::string v = OperandText(value);
        if (!value.IsLiteralString()) StripParens(v);
        properties.push_back((IsName(name.m_strText) ? name.m_strText : QuoteString(name.m_strText)) + ":" + v);
      }
      std::string text;
      for (size_t k = properties.size(); k-- > 0;) text += properties[k] + (k ? "," : "");
      Push("{" + text + "}");
      break;
    }
    case Avm1Op::Enumerate: case Avm1Op::Enumerate2: {
      ActionValue object = Pop();
      if (!object.m_strAssigned.empty() && !object.m_bOldValue && object.m_strText.compare(0, 4, "var ") != 0) {
        // the object is assigned first (to the register the loop reads it from)
        std::string assignment = object.m_strText;
        StripParens(assignment);
        Statement(depth, assignment + ";");
        object = ReadOf(object.m_strAssigned);
      }
      ActionValue marker;
      marker.m_nKind = kValueExpression;
      // Enumerate names its object by a text; given an object (the value of an expression, as Flash 5 compiles
      // `for (k in a.b)`), it enumerates that object, as Enumerate2 does.
      const bool named = op == Avm1Op::Enumerate && object.IsLiteralString();
      marker.m_strText = named ? NameText(object) : OperandText(object);
      marker.m_bEnumeration = true;
      m_ctx.Push(marker);
      break;
    }
    case Avm1Op::Extends: {
      // The subclass gets a new prototype object that inherits the superclass's, with the superclass as its
      // constructor for super().
      ActionValue super = Pop(), sub = Pop();
      ActionValue prototype;
      prototype.m_strText = "prototype";
      const std::string base = OperandText(super);
      Statement(depth, MemberText(sub, prototype) + " = {__proto__:" + MemberText(super, prototype) +
                           ", __constructor__:" + base + "};");
      break;
    }
    default: break;
  }
  return i + 1;
}

// The actions that carry blocks come here only when their blocks do not fall on action boundaries (the
// structurer prints the others), and SetTarget only outside a tellTarget block.
uint32_t CAs1Decompiler::ExecControl(uint32_t i, int depth) {
  const CAction& action = m_actions[i];
  CActionReader in(m_program.Data(action));
  switch (action.Op()) {
    case Avm1Op::If: {  // a short circuit (every other If is a branch of the flow)
      if (m_vecShortCircuit[i] >= 0) return ShortCircuit(i, depth);
      ActionValue cond = Pop();
      Emit(depth, "// if(" + cond.m_strText + ") goes to a bad target");
      break;
    }
    case Avm1Op::Return: {
      ActionValue a = Pop();
      if (a.m_nKind == kValueUndefined) {
        Statement(depth, "return;");
      } else {
        std::string text = OperandText(a);
        if (!a.IsLiteralString()) StripParens(text);
        Statement(depth, "return " + text + ";");
      }
      break;
    }
    case Avm1Op::Throw: {
      ActionValue a = Pop();
      std::string text = OperandText(a);
      StripParens(text);
      Statement(depth, "throw " + text + ";");
      break;
    }
    case Avm1Op::SetTarget: {  // the empty target that closes a tellTarget block
      const std::string target = in.String();
      if (!target.empty()) Statement(depth, "tellTarget(" + QuoteString(target) + ");");
      break;
    }
    case Avm1Op::SetTarget2: {  // without a block (nothing follows it)
      ActionValue target = Pop();
      Statement(depth, "tellTarget(" + Whole(target) + ");");
      break;
    }
    case Avm1Op::DefineFunction: case Avm1Op::DefineFunction2: case Avm1Op::With: case Avm1Op::Try:
    case Avm1Op::WaitForFrame: case Avm1Op::WaitForFrame2:
      // its actions print in line
      Emit(depth, "// " + GetActionName(action.m_nCode) + " with a block that does not end on an action");
      break;
    default: break;  // End, Jump
  }
  return i + 1;
}

uint32_t CAs1Decompiler::ExecTimeline(uint32_t i, int depth) {
  const CAction& action = m_actions[i];
  const Avm1Op op = action.Op();
  CActionReader in(m_program.Data(action));
  switch (op) {
    case Avm1Op::Play: case Avm1Op::Stop: {
      // after a GotoFrame or GotoLabel that printed it (gotoAndPlay, gotoAndStop)
      const Avm1Op previous = i > 0 ? m_actions[i - 1].Op() : Avm1Op::End;
      if (i == 0 || (previous != Avm1Op::GotoFrame && previous != Avm1Op::GotoLabel) || !GoesOnWith(i - 1, op))
        Statement(depth, op == Avm1Op::Play ? "play();" : "stop();");
      break;
    }
    case Avm1Op::ToggleQuality: Statement(depth, "toggleHighQuality();"); break;
    case Avm1Op::StopSounds: Statement(depth, "stopAllSounds();"); break;
    case Avm1Op::CloneSprite: {
      ActionValue depthValue = Pop(), target = Pop(), source = Pop();
      std::string d = OperandText(depthValue);
      // the compiler adds the base of the depths a script may use, 16384, to the depth the source gave: after it
      // (push 16384, add) or, in some compilers, before it
      static const std::string kBase = " + 16384)", kBaseFirst = "(16384 + ";
      const Avm1Op previous = i > 0 ? m_actions[i - 1].Op() : Avm1Op::End;
      if (AddsDepthBase(i)) {
        if (d == "16384") d = "0";
        else if (d.size() > kBase.size() + 1 && d.compare(d.size() - kBase.size(), kBase.size(), kBase) == 0)
          d = d.substr(1, d.size() - kBase.size() - 1);
      } else if ((previous == Avm1Op::Add || previous == Avm1Op::Add2) && depthValue.m_strOperator == "+" &&
                 depthValue.m_strLeft == "16384" && d.size() > kBaseFirst.size() + 1 && d.starts_with(kBaseFirst) &&
                 d.back() == ')') {
        d = d.substr(kBaseFirst.size(), d.size() - kBaseFirst.size() - 1);
      }
      StripParens(d);
      Statement(depth, "duplicateMovieClip(" + Whole(source) + "," + Whole(target) + "," + d + ");");
      break;
    }
    case Avm1Op::RemoveSprite: {
      ActionValue target = Pop();
      Statement(depth, "removeMovieClip(" + Whole(target) + ");");
      break;
    }
    case Avm1Op::Trace: {
      ActionValue a = Pop();
      std::string text = OperandText(a);
      if (!a.IsLiteralString()) StripParens(text);
      Statement(depth, "trace(" + text + ");");
      break;
    }
    case Avm1Op::StartDrag: {
      ActionValue target = Pop(), lock = Pop(), constrain = Pop();
      std::string text = "startDrag(" + Whole(target) + "," + Whole(lock);
      if (std::atof(constrain.m_strText.c_str()) != 0 || constrain.m_strText == "true") {
        // the rectangle is popped bottom, right, top, left: the source gave it left, top, right, bottom
        std::string edges[4];
        for (int k = 3; k >= 0; --k) edges[k] = Whole(Pop());
        for (const std::string& edge : edges) text += "," + edge;
      }
      Statement(depth, text + ");");
      break;
    }
    case Avm1Op::GotoFrame: {
      const unsigned frame = in.U16() + 1u;
      Statement(depth, (GoesOnWith(i, Avm1Op::Play) ? "gotoAndPlay(" : "gotoAndStop(") + std::to_string(frame) + ");");
      break;
    }
    case Avm1Op::GotoLabel: {
      const std::string label = in.String();
      Statement(depth, (GoesOnWith(i, Avm1Op::Play) ? "gotoAndPlay(" : "gotoAndStop(") + QuoteString(label) + ");");
      break;
    }
    case Avm1Op::GotoFrame2: {
      const uint8_t flags = in.U8();
      ActionValue frame = Pop();
      std::string text = std::string((flags & 1) ? "gotoAndPlay(" : "gotoAndStop(");
      // the bias counts the frames of the scenes before: added to the number of the frame (+ would join a text)
      if (flags & 2) text += Operand(AsNumber(frame), flow::prec::kPrecAdditive) + " + " + std::to_string(in.U16());
      else text += Whole(frame);
      Statement(depth, text + ");");
      break;
    }
    case Avm1Op::GetUrl: {
      ActionValue url, target;
      url.m_strText = in.String();
      target.m_strText = in.String();
      Statement(depth, LoadStatement(url, target, 0));
      break;
    }
    case Avm1Op::GetUrl2: {
      const uint8_t flags = in.U8();
      ActionValue target = Pop(), url = Pop();
      Statement(depth, LoadStatement(url, target, flags));
      break;
    }
    case Avm1Op::Call: {
      ActionValue frame = Pop();
      Settle(depth, kAnyVariable);  // the frame's actions run here
      Statement(depth, "call(" + Whole(frame) + ");");
      break;
    }
    default: Statement(depth, GetActionName(action.m_nCode) + "();"); break;  // nextFrame, prevFrame, stopDrag
  }
  return i + 1;
}

// --- the longer actions --------------------------------------------------------------------------------------

void CAs1Decompiler::ExecBinary(Avm1Op op, int depth) {
  ActionValue right = Pop();
  ActionValue left = Pop();
  // Flash 4's Add, Equals, Less, And and Or work on numbers
  if (op == Avm1Op::Add || op == Avm1Op::Equals || op == Avm1Op::Less || op == Avm1Op::And || op == Avm1Op::Or) {
    PushNumberOperation(op, std::move(left), std::move(right), depth);
    return;
  }
  const std::string opText = BinaryOperator(op);
  // Flash compiles -x as 0 - x. 0 + x stays as it is: it makes a number (or a string) of x, and x alone
  // would not.
  if (opText == "-" && IsZero(left)) {
    std::string r = Operand(right, flow::prec::kPrecUnary);
    if (!r.empty() && (r[0] == '-' || r[0] == '+')) r = "(" + r + ")";  // - -x, never --x
    PushOperation("(-" + r + ")", flow::prec::kPrecUnary);
    m_ctx.Top().m_bNumeric = true;
    return;
  }
  if (op == Avm1Op::BitXor && !right.IsLiteralString() && (right.m_strText == "4294967295" || right.m_strText == "-1") &&
      !flow::CRawForms::On()) {
    Push("~" + Operand(left, flow::prec::kPrecUnary));  // how ~x compiles
    m_ctx.Top().m_bNumeric = true;
    return;
  }
  if (op == Avm1Op::StrictEquals) m_lastStrictEquals = {OperandText(left), OperandText(right)};  // a case test
  PushBinary(left, opText, right);
  if (!m_ctx.Empty()) {
    m_ctx.Top().m_strOperator = opText;
    m_ctx.Top().m_strLeft = OperandText(left);
    m_ctx.Top().m_bNumeric = op != Avm1Op::Add2;  // only the add of two texts makes a text
  }
}

void CAs1Decompiler::ExecStep(bool increment) {  // the value plus or minus one
  ActionValue a = Pop();
  std::string text = OperandText(a);
  ActionValue result;
  result.m_nKind = kValueExpression;
  // (Increment makes a number of its operand first: + would join a text to "1")
  const ActionValue operand = increment ? AsNumber(a) : a;
  result.m_strText = "(" + Operand(operand, flow::prec::kPrecAdditive) + (increment ? " + 1)" : " - 1)");
  result.m_nPrec = flow::prec::kPrecAdditive;
  result.m_nPrecLength = result.m_strText.size();
  // (x++ evaluates x once: an operand that calls something is evaluated again by the assignment's own actions)
  if (!ChangesWhenRepeated(a)) {
    result.m_nStep = increment ? 1 : -1;
    result.m_strStepped = text;
  }
  result.m_bNumeric = true;
  m_ctx.PushValue(std::move(result), false);
}

void CAs1Decompiler::ExecNot() {
  ActionValue a = Pop();
  std::string text = TruthText(a);
  // !!x is the boolean of x (how Boolean(x) compiles): the pair goes only where x is a boolean already (a
  // condition drops it anyway). A negation of anything else is marked so that the next Not keeps it.
  const bool negation = text.size() > 1 && text[0] == '!';
  if (negation && a.m_strOperator == "!") {
    Push("!" + text);
    return;
  }
  // (< and > make undefined when either operand is NaN, and the Not of that is true: !!(a < b) is false there)
  const bool unordered = a.m_strOperator == "<" || a.m_strOperator == ">";
  const bool boolean = negation || a.m_nKind == kValueBoolean || PrecOf(a) == flow::prec::kPrecEquality ||
                       (PrecOf(a) == flow::prec::kPrecRelational && !unordered) || text != OperandText(a);
  // !(a == b) is a != b, itself an equality test that a second Not turns back
  std::string negated, op;
  if (text == OperandText(a) && NegatedEquality(a, &negated, &op)) {
    PushOperation(std::move(negated), flow::prec::kPrecEquality);
    m_ctx.Top().m_bNumeric = true;
    m_ctx.Top().m_strOperator = op;
    m_ctx.Top().m_strLeft = a.m_strLeft;
    m_ctx.Top().m_bReadOnly = a.m_bReadOnly;
    return;
  }
  NegateCondition(text);
  Push(text);
  m_ctx.Top().m_bNumeric = true;
  if (!boolean) m_ctx.Top().m_strOperator = "!";
}

void CAs1Decompiler::ExecPop(int depth) {  // an expression statement
  // Compilers leave pops of an empty stack after some statements; the player ignores them, and so do we.
  if (m_ctx.Depth() <= m_nFloor) return;
  ActionValue a;
  m_ctx.Pop(&a);
  if (TempNumber(a)) return;  // its statement is printed: the value was not used
  if (a.m_strText.empty() && a.m_nKind != kValueString) return;
  if (a.m_bEnumeration) return;
  // a constant the compiler pushed and dropped: evaluating it does nothing, and nothing uses it
  if (a.m_nKind != kValueExpression && a.m_nKind != kValueRegister && !flow::CRawForms::On()) return;
  if (!a.m_strAssigned.empty()) {  // an assignment made as a statement
    std::string text = a.m_strText;
    StripParens(text);
    if (a.m_nStep != 0 && a.m_strStepped == a.m_strAssigned && !a.m_bOldValue && text.compare(0, 4, "var ") != 0)
      text = a.m_strAssigned + (a.m_nStep > 0 ? "++" : "--");
    Assign(depth, a.m_strAssigned, a, text);
    return;
  }
  std::string text = OperandText(a);
  StripParens(text);
  // a call may write any variable, a delete the one it deletes: the values waiting keep what they read
  if (CallsCode(a)) Settle(depth, kAnyVariable);
  else if (text.starts_with("delete ")) Settle(depth, text.substr(7));
  Statement(depth, text + ";");
}

void CAs1Decompiler::ExecDuplicate(uint32_t i, int depth) {
  if (m_ctx.Depth() <= m_nFloor) {
    Push(Pop().m_strText);
    return;
  }
  ActionValue copy = m_ctx.Top();
  if (ChangesWhenRepeated(copy) && !copy.m_bEnumeration && !KeepsDuplicate(i)) {
    if (!copy.m_strAssigned.empty() && !copy.m_bOldValue && copy.m_strText.compare(0, 4, "var ") != 0) {
      // the copy is used after the assignment below it: it reads what that assigned
      m_ctx.PushValue(ReadOf(copy.m_strAssigned), false);
      return;
    }
    if (m_nShortCircuits > 0) {
      // a statement here would run whatever the test before it gives: the first copy evaluated assigns the
      // temporary that the other reads
      const std::string name = NewTemporary(true);
      Emit(depth, "var " + name + ";");
      ActionValue& first = m_ctx.Top();
      std::string text = copy.m_strText;
      StripParens(text);
      first = ReadOf("(" + name + " = " + text + ")");
      first.m_strAssigned = name;
      first.m_nSerial = copy.m_nSerial;
      first.m_bNumeric = copy.m_bNumeric;
      copy = ReadOf(name);
      copy.m_nSerial = first.m_nSerial;
      copy.m_bNumeric = first.m_bNumeric;
    } else {
      // what the value does happens once: both copies read a temporary
      Spill(depth, copy);
      copy = m_ctx.Top();
    }
  }
  m_ctx.PushValue(copy, true);
}

void CAs1Decompiler::ExecStoreRegister(uint32_t i, int depth) {
  CActionReader in(m_program.Data(m_actions[i]));
  const Avm1Op next = i + 1 < m_actions.size() ? m_actions[i + 1].Op() : Avm1Op::End;
  const uint8_t r = in.U8();
  ActionValue value = Pop();
  // Register 0 holds a copy of what it stores (the compilers use it to keep a value they need again), unless
  // reading that text again would do more than read the value (a call, a new object, a function) and the
  // copy is not the value of an assignment that follows: then it is named like the other registers.
  if (r == 0 && (next == Avm1Op::SetVariable || next == Avm1Op::SetMember || !ChangesWhenRepeated(value))) {
    m_ctx.StoreRegister(0, value);
    m_ctx.PushValue(std::move(value), true);
    return;
  }
  const std::string name = m_ctx.Register(r).m_bDeclared ? m_ctx.Register(r).m_strText : std::string();
  const bool step = !name.empty() && value.m_nStep != 0 && value.m_strStepped == name;
  ActionValue stored = value;
  std::string compound;  // x = x op y as x op= y
  if (!name.empty() && !step) {
    compound = AssignText(name, value);
    if (compound.compare(0, name.size() + 2, name + " =") == 0) compound.clear();
  }
  if (step || !compound.empty()) {
    stored.m_strText = step ? name + (value.m_nStep > 0 ? "++" : "--") : compound;
    stored.m_nKind = kValueExpression;
    stored.m_strAssigned = name;
    stored.m_strOperator.clear();
  } else {
    if (stored.IsLiteralString()) stored.m_strText = QuoteString(stored.m_strText);
    else StripParens(stored.m_strText);
    m_ctx.AssignRegister(r, stored);
  }
  if (next == Avm1Op::Pop) {  // the assignment is a statement of its own: the Pop prints it
    m_ctx.PushValue(std::move(stored), true);
    return;
  }
  // the value is used further on
  if (stored.m_strText.compare(0, 4, "var ") != 0) {
    ActionValue assignment = ReadOf(step ? (value.m_nStep > 0 ? "++" : "--") + name : "(" + stored.m_strText + ")");
    assignment.m_strAssigned = stored.m_strAssigned;
    assignment.m_nSerial = value.m_nSerial;
    m_ctx.PushValue(std::move(assignment), true);
    return;
  }
  if (m_nShortCircuits > 0) {
    // a statement here would run whatever the test before it gives: the register is declared first and
    // assigned where the value is used
    Emit(depth, "var " + stored.m_strAssigned + ";");
    ActionValue assignment = ReadOf("(" + stored.m_strText.substr(4) + ")");
    assignment.m_strAssigned = stored.m_strAssigned;
    assignment.m_nSerial = value.m_nSerial;
    m_ctx.PushValue(std::move(assignment), true);
    return;
  }
  // a declaration is made first; the value is the register
  Assign(depth, stored.m_strAssigned, stored, stored.m_strText);
  m_ctx.PushValue(ReadOf(m_ctx.Register(r).m_strText), false);
}

uint32_t CAs1Decompiler::ShortCircuit(uint32_t i, int depth) {
  const uint32_t join = static_cast<uint32_t>(m_vecShortCircuit[i]);
  const bool conjunction = m_actions[i - 1].Op() == Avm1Op::Not;
  Pop();                      // the tested copy
  ActionValue left = Pop();   // the value itself (the Pop after the If)
  ++m_nShortCircuits;
  Exec(i + 2, join, depth);
  --m_nShortCircuits;
  ActionValue right = Pop();
  PushBinary(left, conjunction ? "&&" : "||", right);
  return join;
}

bool CAs1Decompiler::IsConstant(const ActionValue& value) {
  return value.IsLiteralString() || value.m_nKind == kValueFloat || value.m_nKind == kValueDouble ||
         value.m_nKind == kValueInteger || value.m_nKind == kValueBoolean || value.m_nKind == kValueNull ||
         value.m_nKind == kValueUndefined;
}

bool CAs1Decompiler::IsNumeric(const ActionValue& value) {
  return value.m_bNumeric || value.m_nKind == kValueFloat || value.m_nKind == kValueDouble ||
         value.m_nKind == kValueInteger || value.m_nKind == kValueBoolean;
}

ActionValue CAs1Decompiler::AsNumber(const ActionValue& value, bool* converted) {
  if (IsNumeric(value) || flow::CRawForms::On()) return value;
  ActionValue number;
  number.m_nKind = kValueExpression;
  number.m_bNumeric = true;
  // a text that spells a number as the language writes it is that number
  if (value.IsLiteralString() && !value.m_strText.empty()) {
    const char* start = value.m_strText.c_str();
    char* end = nullptr;
    const double d = std::strtod(start, &end);
    if (end == start + value.m_strText.size() && FormatDouble(d) == value.m_strText) {
      number.m_strText = value.m_strText;
      return number;
    }
  }
  number.m_strText = "Number(" + Whole(value) + ")";
  if (converted) *converted = true;
  number.m_bReadOnly = !ChangesWhenRepeated(value);  // the conversion the operator made anyway
  return number;
}

// Flash 4's Add, Equals and Less convert both operands to numbers, and its And and Or test the numbers and
// evaluate both operands. The language's + == < join or compare texts, and its && || leave out the second
// operand once the first decides: each operand that may be no number goes through Number(), a second operand
// that does something is evaluated before the test, and And and Or make the boolean of the test (a condition
// tests what is inside, see TruthText).
void CAs1Decompiler::PushNumberOperation(Avm1Op code, ActionValue left, ActionValue right, int depth) {
  const bool logical = code == Avm1Op::And || code == Avm1Op::Or;
  if (logical && ChangesWhenRepeated(right) && m_nShortCircuits == 0) {
    m_ctx.PushValue(std::move(left), true);
    m_ctx.PushValue(std::move(right), true);
    Settle(depth, "");
    right = Pop();
    left = Pop();
  }
  const std::string op = BinaryOperator(code);
  if (logical) {
    PushBinary(AsNumber(TruthValue(left)), op, AsNumber(TruthValue(right)));
  } else {
    bool leftConverted = false, rightConverted = false;
    ActionValue l = AsNumber(left, &leftConverted), r = AsNumber(right, &rightConverted);
    // < compares texts only when neither operand is a number
    if (code == Avm1Op::Less && !leftConverted) r = right;
    else if (code == Avm1Op::Less && !rightConverted) l = left;
    PushBinary(l, op, r);
  }
  ActionValue& top = m_ctx.Top();
  top.m_bReadOnly = !ChangesWhenRepeated(left) && !ChangesWhenRepeated(right);
  if (logical && !flow::CRawForms::On()) {
    std::string test = top.m_strText;
    StripParens(test);
    top.m_strText = "Boolean(" + test + ")";
    top.m_nPrec = 0;
  }
  top.m_strOperator = op;
  top.m_strLeft = OperandText(left);
  top.m_bNumeric = true;
}

void CAs1Decompiler::ExecPush(const CAction& action) {
  CPushReader in(m_program.Data(action));
  CPushItem item;
  while (in.Next(item)) {
    ActionValue value;
    value.m_nKind = item.m_nType;
    switch (item.m_nType) {
      case 0: value.m_strText = std::move(item.m_strText); break;
      case 1: value.m_nWord1 = item.m_nWord1; break;
      case 4: {
        value.m_nRegister = static_cast<uint8_t>(item.m_nIndex);
        const ActionValue& slot = m_ctx.Register(value.m_nRegister);
        if (slot.m_strText.empty() && !slot.m_bDeclared && slot.m_nKind == kValueString) {
          // a register nothing was stored in
          m_ctx.PushExpression("_local" + std::to_string(value.m_nRegister));
          continue;
        }
        if (value.m_nRegister == 0 && !slot.m_bDeclared) {
          // a copy of what register 0 holds; an assignment moved into it is made here, once
          ActionValue copy = slot;
          m_ctx.PushValue(copy, true);
          if (!copy.m_strAssigned.empty()) m_ctx.SetRegister(0, ReadOf(copy.m_strAssigned));
          continue;
        }
        break;
      }
      case 5: value.m_bFlag = static_cast<uint8_t>(item.m_nIndex); break;
      case 6: value.m_nWord1 = item.m_nWord1; value.m_nWord2 = item.m_nWord2; break;
      case 7: value.m_nInteger = static_cast<int32_t>(item.m_nWord1); break;
      case 8: case 9: value.m_nKind = kValuePool; value.m_nPoolIndex = item.m_nIndex; break;
      default: break;  // null, undefined
    }
    m_ctx.Push(value);
    // a negative zero keeps its sign (1 / -0 is -Infinity)
    if ((item.m_nType == 6 && item.m_nWord1 == 0x80000000u && item.m_nWord2 == 0) ||
        (item.m_nType == 1 && item.m_nWord1 == 0x80000000u))
      m_ctx.Top().m_strText = "-0";
  }
}
