// The symbolic execution of one action: expression actions push the text of their value, statement actions
// pop their operands and write a line.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/actionscript/as1/decompiler.h"

namespace {

// Binary operators by code; null for other codes.
const char* BinaryOperator(uint8_t code) {
  switch (code) {
    case 0x0A: case 0x47: return "+";
    case 0x0B: return "-";
    case 0x0C: return "*";
    case 0x0D: return "/";
    case 0x0E: case 0x49: return "==";
    case 0x0F: case 0x29: case 0x48: return "<";
    case 0x10: return "&&";
    case 0x11: return "||";
    case 0x13: return "==";  // string equality
    case 0x3F: return "%";
    case 0x60: return "&";
    case 0x61: return "|";
    case 0x62: return "^";
    case 0x63: return "<<";
    case 0x64: return ">>";
    case 0x65: return ">>>";
    case 0x66: return "===";
    case 0x67: case 0x68: return ">";
    default: return nullptr;
  }
}

// A unary form "name(%s)" by code; null for other codes.
const char* UnaryCall(uint8_t code) {
  switch (code) {
    case 0x14: return "strlen";
    case 0x18: return "int";
    case 0x30: return "random";
    case 0x31: return "mbstrlen";
    case 0x32: case 0x36: return "ascii";
    case 0x33: case 0x37: return "char";
    case 0x44: return "typeof";
    case 0x45: return "targetPath";
    case 0x4A: return "toNumber";
    case 0x4B: return "toString";
    default: return nullptr;
  }
}

bool IsZero(const ActionValue& value) {
  return !value.IsLiteralString() && value.m_strText == "0";
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Whether evaluating the text of value a second time would do more than read the same value again: it calls
// something, makes a new object or function, or assigns. String literals inside the text are skipped.
bool ChangesWhenRepeated(const ActionValue& value) {
  if (value.IsLiteralString()) return false;
  const std::string& text = value.m_strText;
  char previous = ' ';  // the last character outside string literals that is not a blank
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (text[i] == '\\') ++i;
      }
      previous = c;
      continue;
    }
    if (c == '(' && (IsNameChar(previous) || previous == ')' || previous == ']')) return true;
    if (c == '{' || c == '[') return true;  // object and array literals, function bodies
    if (c == '=' ) {
      const char after = i + 1 < text.size() ? text[i + 1] : ' ';
      if (after != '=' && previous != '=' && previous != '!' && previous != '<' && previous != '>') return true;
    }
    if ((c == '+' || c == '-') && previous == c) return true;
    if (c == 'n' && text.compare(i, 4, "new ") == 0 && !IsNameChar(previous)) return true;
    if (c != ' ') previous = c;
  }
  return false;
}

}  // namespace

uint32_t CAs1Decompiler::ExecAction(uint32_t i, int depth) {
  const CAction& action = m_actions[i];
  const uint8_t code = action.m_nCode;
  const uint8_t previous = i > 0 ? m_actions[i - 1].m_nCode : 0;
  const uint8_t next = i + 1 < m_actions.size() ? m_actions[i + 1].m_nCode : 0;
  CActionReader in(m_program.Data(action));

  if (const char* op = BinaryOperator(code)) {
    ActionValue right = Pop();
    ActionValue left = Pop();
    const std::string opText = op;
    if ((opText == "+" || opText == "-") && IsZero(left)) {  // Flash compiles -x as 0 - x
      std::string r = OperandText(right);
      Push(opText == "+" ? r : "(-" + r + ")");
      return i + 1;
    }
    std::string l = OperandText(left);
    if (code == 0x66) m_lastStrictEquals = {l, OperandText(right)};  // a switch case test
    if (opText == "+" || opText == "-") StripParens(l);  // left-associative: the left side needs none
    Push("(" + l + " " + opText + " " + OperandText(right) + ")");
    return i + 1;
  }
  if (const char* fn = UnaryCall(code)) {
    ActionValue a = Pop();
    std::string text = OperandText(a);
    StripParens(text);
    Push(std::string(fn) + "(" + text + ")");
    return i + 1;
  }

  switch (code) {
    case 0x00: return i + 1;
    case 0x06: case 0x07:
      if (previous != 0x81 && previous != 0x8C) Statement(depth, code == 0x06 ? "play();" : "stop();");
      return i + 1;
    case 0x09: Statement(depth, "stopAllSounds();"); return i + 1;
    case 0x12: {  // not
      ActionValue a = Pop();
      std::string text = OperandText(a);
      NegateCondition(text);
      Push(text);
      return i + 1;
    }
    case 0x15: case 0x35: {  // substring, mbsubstring
      ActionValue count = Pop(), index = Pop(), text = Pop();
      std::string c = OperandText(count);
      StripParens(c);
      Push(std::string(code == 0x15 ? "substring(" : "mbsubstring(") + OperandText(text) + "," + OperandText(index) +
           "," + c + ")");
      return i + 1;
    }
    case 0x17: {  // pop: an expression statement
      // Compilers leave pops of an empty stack after some statements; the player ignores them, and so do we.
      if (m_ctx.Depth() <= m_nFloor) return i + 1;
      ActionValue a = Pop();
      if (a.m_strText.empty() && a.m_nKind != kValueString) return i + 1;
      if (a.m_bEnumeration) return i + 1;
      std::string text = a.m_strAssigned.empty() ? OperandText(a) : a.m_strText;
      StripParens(text);
      Statement(depth, text + ";");
      return i + 1;
    }
    case 0x1C: {  // getVariable
      ActionValue a = Pop();
      Push(NameText(a));
      return i + 1;
    }
    case 0x1D: {  // setVariable
      ActionValue value = Pop();
      ActionValue name = Pop();
      if (name.IsLiteralString() && NameText(name) == name.m_strText) {
        Statement(depth, AssignText(name.m_strText, value) + ";");
      } else {
        std::string v = OperandText(value);
        if (!value.IsLiteralString()) StripParens(v);
        Statement(depth, "set(" + OperandText(name) + ", " + v + ");");
      }
      return i + 1;
    }
    case 0x20: {  // setTarget2 without a block (nothing follows it)
      ActionValue target = Pop();
      Statement(depth, "tellTarget(" + OperandText(target) + ");");
      return i + 1;
    }
    case 0x21: {  // stringAdd
      ActionValue right = Pop(), left = Pop();
      std::string l = OperandText(left);
      StripParens(l);
      Push("(" + l + " + " + OperandText(right) + ")");
      return i + 1;
    }
    case 0x22: {  // getProperty
      ActionValue property = Pop();
      ActionValue target = Pop();
      FormatPushValue(property, true, &m_ctx);
      if (target.m_strText.empty()) Push(property.m_strText);
      else Push("getProperty(" + OperandText(target) + "," + property.m_strText + ")");
      return i + 1;
    }
    case 0x23: {  // setProperty
      ActionValue value = Pop(), property = Pop(), target = Pop();
      FormatPushValue(property, true, &m_ctx);
      std::string v = OperandText(value);
      if (!value.IsLiteralString()) StripParens(v);
      Statement(depth, "setProperty(" + OperandText(target) + "," + property.m_strText + "," + v + ");");
      return i + 1;
    }
    case 0x24: {  // cloneSprite
      ActionValue depthValue = Pop(), target = Pop(), source = Pop();
      std::string d = depthValue.m_strText;
      StripParens(d);
      Statement(depth, "duplicateMovieClip(" + OperandText(source) + "," + OperandText(target) + "," + d + ");");
      return i + 1;
    }
    case 0x25: {
      ActionValue target = Pop();
      Statement(depth, "removeMovieClip(" + OperandText(target) + ");");
      return i + 1;
    }
    case 0x26: {  // trace
      ActionValue a = Pop();
      std::string text = OperandText(a);
      if (!a.IsLiteralString()) StripParens(text);
      Statement(depth, "trace(" + text + ");");
      return i + 1;
    }
    case 0x27: {  // startDrag
      ActionValue target = Pop(), lock = Pop(), constrain = Pop();
      std::string text = "startDrag(" + OperandText(target) + "," + OperandText(lock);
      if (std::atof(constrain.m_strText.c_str()) != 0 || constrain.m_strText == "true") {
        for (int k = 0; k < 4; ++k) text += "," + OperandText(Pop());
      }
      Statement(depth, text + ");");
      return i + 1;
    }
    case 0x2A: {  // throw
      ActionValue a = Pop();
      std::string text = OperandText(a);
      StripParens(text);
      Statement(depth, "throw " + text + ";");
      return i + 1;
    }
    case 0x2B: {  // castOp: the object, then the constructor
      ActionValue object = Pop(), type = Pop();
      std::string o = OperandText(object);
      StripParens(o);
      Push(type.m_strText + "(" + o + ")");
      return i + 1;
    }
    case 0x2C: {  // implementsOp
      ActionValue type = Pop();
      const size_t count = PopCount();
      Statement(depth, type.m_strText + " implements " + Arguments(count, false) + ";");
      return i + 1;
    }
    case 0x34: Push("getTimer()"); return i + 1;
    case 0x3A: {  // delete
      ActionValue name = Pop(), object = Pop();
      Push("delete " + MemberText(object.m_strText, name));
      return i + 1;
    }
    case 0x3B: {  // delete2
      ActionValue name = Pop();
      Push("delete " + NameText(name));
      return i + 1;
    }
    case 0x3C: {  // defineLocal
      ActionValue value = Pop(), name = Pop();
      Statement(depth, "var " + AssignText(NameText(name), value) + ";");
      return i + 1;
    }
    case 0x41: {  // defineLocal2
      ActionValue name = Pop();
      Statement(depth, "var " + NameText(name) + ";");
      return i + 1;
    }
    case 0x3D: {  // callFunction
      ActionValue name = Pop();
      const size_t count = PopCount();
      Push((name.IsLiteralString() ? name.m_strText : name.m_strText) + "(" + Arguments(count, true) + ")");
      return i + 1;
    }
    case 0x3E: {  // return
      ActionValue a = Pop();
      if (a.m_nKind == kValueUndefined) {
        Statement(depth, "return;");
      } else {
        std::string text = OperandText(a);
        if (!a.IsLiteralString()) StripParens(text);
        Statement(depth, "return " + text + ";");
      }
      return i + 1;
    }
    case 0x40: {  // newObject
      ActionValue name = Pop();
      const size_t count = PopCount();
      Push("new " + name.m_strText + "(" + Arguments(count, true) + ")");
      return i + 1;
    }
    case 0x42: {  // initArray
      // one element prints as a literal: new Array(n) would make n empty slots
      const size_t count = PopCount();
      const std::string elements = Arguments(count, true);
      Push(count == 1 ? "[" + elements + "]" : "new Array(" + elements + ")");
      return i + 1;
    }
    case 0x43: {  // initObject: pairs of value and name
      // the last property is on top
      const size_t count = std::min(PopCount(), (m_ctx.Depth() - std::min(m_ctx.Depth(), m_nFloor)) / 2);
      std::vector<std::string> properties;
      for (size_t k = 0; k < count; ++k) {
        ActionValue value = Pop(), name = Pop();
        std::string v = OperandText(value);
        if (!value.IsLiteralString()) StripParens(v);
        properties.push_back((IsIdentifier(name.m_strText) ? name.m_strText : QuoteString(name.m_strText)) + ":" + v);
      }
      std::string text;
      for (size_t k = properties.size(); k-- > 0;) text += properties[k] + (k ? "," : "");
      Push("{" + text + "}");
      return i + 1;
    }
    case 0x46: case 0x55: {  // enumerate, enumerate2
      ActionValue object = Pop();
      ActionValue marker;
      marker.m_nKind = kValueExpression;
      marker.m_strText = code == 0x46 ? NameText(object) : object.m_strText;
      marker.m_bEnumeration = true;
      m_ctx.Push(marker);
      return i + 1;
    }
    case 0x4C: {  // pushDuplicate
      if (m_ctx.Depth() <= m_nFloor) {
        Push(Pop().m_strText);
        return i + 1;
      }
      ActionValue copy = m_ctx.Top();
      m_ctx.PushAsIs(std::move(copy));
      return i + 1;
    }
    case 0x4D: {  // stackSwap
      ActionValue a = Pop(), b = Pop();
      m_ctx.PushAsIs(std::move(a));
      m_ctx.PushAsIs(std::move(b));
      return i + 1;
    }
    case 0x4E: {  // getMember
      ActionValue name = Pop(), object = Pop();
      Push(MemberText(object.m_strText, name));
      return i + 1;
    }
    case 0x4F: {  // setMember
      ActionValue value = Pop(), name = Pop(), object = Pop();
      Statement(depth, AssignText(MemberText(object.m_strText, name), value) + ";");
      return i + 1;
    }
    case 0x50: case 0x51: {  // increment, decrement: the value plus or minus one
      ActionValue a = Pop();
      std::string text = OperandText(a);
      ActionValue result;
      result.m_nKind = kValueExpression;
      result.m_strText = "(" + text + (code == 0x50 ? " + 1)" : " - 1)");
      result.m_nStep = code == 0x50 ? 1 : -1;
      result.m_strStepped = text;
      m_ctx.PushAsIs(std::move(result));
      return i + 1;
    }
    case 0x52: case 0x53: {  // callMethod, newMethod
      ActionValue name = Pop(), object = Pop();
      const size_t count = PopCount();
      const std::string args = Arguments(count, true);
      std::string callee;
      if (name.m_nKind == kValueUndefined || (name.IsLiteralString() && name.m_strText.empty()))
        callee = object.m_strText;
      else
        callee = MemberText(object.m_strText, name);
      Push((code == 0x53 ? "new " : "") + callee + "(" + args + ")");
      return i + 1;
    }
    case 0x54: {  // instanceOf
      ActionValue type = Pop(), object = Pop();
      Push("(" + OperandText(object) + " instanceof " + type.m_strText + ")");
      return i + 1;
    }
    case 0x69: {  // extends
      ActionValue super = Pop(), sub = Pop();
      Statement(depth, sub.m_strText + " extends " + super.m_strText + ";");
      return i + 1;
    }
    case 0x81: {  // gotoFrame
      const unsigned frame = in.U16() + 1u;
      Statement(depth, (next == 0x06 ? "gotoAndPlay(" : "gotoAndStop(") + std::to_string(frame) + ");", false);
      return i + 1;
    }
    case 0x83: {  // getURL
      const std::string url = in.String();
      const std::string target = in.String();
      std::string text = "getURL(" + QuoteString(url);
      if (!target.empty()) text += "," + QuoteString(target);
      Statement(depth, text + ");");
      return i + 1;
    }
    case 0x87: {  // storeRegister
      const uint8_t r = in.U8();
      ActionValue value = Pop();
      // Register 0 holds a copy of what it stores, unless reading that text again would do more than read
      // the value (a call, a new object, a function): then it is named like the other registers.
      const bool copied = r == 0 && !ChangesWhenRepeated(value);
      if (copied) {
        m_ctx.StoreRegister(0, value);
        m_ctx.PushAsIs(std::move(value));
        return i + 1;
      }
      const std::string name = m_ctx.Register(r).m_bDeclared ? m_ctx.Register(r).m_strText : std::string();
      ActionValue stored = value;
      if (!name.empty() && value.m_nStep != 0 && value.m_strStepped == name) {
        stored.m_strText = name + (value.m_nStep > 0 ? "++" : "--");
        stored.m_nKind = kValueExpression;
        stored.m_strAssigned = name;
      } else {
        if (stored.IsLiteralString()) stored.m_strText = QuoteString(stored.m_strText);
        else StripParens(stored.m_strText);
        m_ctx.AssignRegister(r, stored);
      }
      if (next == 0x17) {  // the assignment is a statement of its own
        m_ctx.PushAsIs(std::move(stored));
        return i + 1;
      }
      // the value is used further on: assign first, then use the register
      Statement(depth, stored.m_strText + ";");
      ActionValue reference;
      reference.m_nKind = kValueExpression;
      reference.m_strText = m_ctx.Register(r).m_strText;
      m_ctx.PushAsIs(std::move(reference));
      return i + 1;
    }
    case 0x88: {  // constantPool
      const uint16_t count = in.U16();
      m_ctx.FreePool();
      m_ctx.InitPool(std::min<size_t>(count, action.m_nLength));
      for (uint32_t k = 0; k < count && !in.AtEnd(); ++k) m_ctx.AddPoolString(in.String());
      return i + 1;
    }
    case 0x8B: {  // setTarget outside a tellTarget block (the empty target that closes one)
      const std::string target = in.String();
      if (!target.empty()) Statement(depth, "tellTarget(" + QuoteString(target) + ");");
      return i + 1;
    }
    case 0x8C: {  // gotoLabel
      const std::string label = in.String();
      Statement(depth, (next == 0x06 ? "gotoAndPlay(" : "gotoAndStop(") + QuoteString(label) + ");", false);
      return i + 1;
    }
    case 0x96: ExecPush(action); return i + 1;
    case 0x9A: {  // getURL2
      const uint8_t flags = in.U8();
      ActionValue target = Pop(), url = Pop();
      std::string text = "getURL(" + OperandText(url);
      if (!target.m_strText.empty() || (flags & 0xC0)) text += "," + OperandText(target);
      if ((flags & 0xC0) == 0x40) text += ",\"GET\"";
      if ((flags & 0xC0) == 0x80) text += ",\"POST\"";
      Statement(depth, text + ");");
      return i + 1;
    }
    case 0x9D: {  // if: a short circuit (every other If is a branch of the flow)
      if (m_vecShortCircuit[i] >= 0) return ShortCircuit(i, depth);
      ActionValue cond = Pop();
      Statement(depth, "// if(" + cond.m_strText + ") goes to a bad target");
      return i + 1;
    }
    case 0x99: return i + 1;
    case 0x9E: {  // call
      ActionValue frame = Pop();
      Statement(depth, "call(" + OperandText(frame) + ");");
      return i + 1;
    }
    case 0x9F: {  // gotoFrame2
      const uint8_t flags = in.U8();
      ActionValue frame = Pop();
      std::string text = std::string((flags & 1) ? "gotoAndPlay(" : "gotoAndStop(") + OperandText(frame);
      if (flags & 2) text += " + " + std::to_string(in.U16());
      Statement(depth, text + ");");
      return i + 1;
    }
    case 0x9B: case 0x8E: case 0x94: case 0x8F: case 0x8A: case 0x8D:
      // an action whose block sizes do not fall on action boundaries: its actions print in line
      Statement(depth, "// " + GetActionName(code) + " with a block that does not end on an action");
      return i + 1;
    default:
      if (code < 0x80) Statement(depth, GetActionName(code) + "();");
      return i + 1;
  }
}

uint32_t CAs1Decompiler::ShortCircuit(uint32_t i, int depth) {
  const uint32_t join = static_cast<uint32_t>(m_vecShortCircuit[i]);
  const bool conjunction = m_actions[i - 1].m_nCode == 0x12;
  Pop();                      // the tested copy
  ActionValue left = Pop();   // the value itself (the Pop after the If)
  Exec(i + 2, join, depth);
  ActionValue right = Pop();
  Push("(" + OperandText(left) + (conjunction ? " && " : " || ") + OperandText(right) + ")");
  return join;
}

void CAs1Decompiler::ExecPush(const CAction& action) {
  CActionReader in(m_program.Data(action));
  while (!in.AtEnd()) {
    ActionValue value;
    const uint8_t type = in.U8();
    value.m_nKind = type;
    switch (type) {
      case 0: value.m_strText = in.String(); break;
      case 1: value.m_nWord1 = in.U32(); break;
      case 2: case 3: break;
      case 4: {
        value.m_nRegister = in.U8();
        const ActionValue& slot = m_ctx.Register(value.m_nRegister);
        if (slot.m_strText.empty() && !slot.m_bDeclared && slot.m_nKind == kValueString) {
          // a register nothing was stored in
          value.m_nKind = kValueExpression;
          value.m_strText = "_local" + std::to_string(value.m_nRegister);
          m_ctx.PushExpression(value.m_strText);
          continue;
        }
        break;
      }
      case 5: value.m_bFlag = in.U8(); break;
      case 6: value.m_nWord1 = in.U32(); value.m_nWord2 = in.U32(); break;
      case 7: value.m_nInteger = static_cast<int32_t>(in.U32()); break;
      case 8: value.m_nKind = kValuePool; value.m_nPoolIndex = in.U8(); break;
      case 9: value.m_nKind = kValuePool; value.m_nPoolIndex = in.U16(); break;
      default: return;  // an unknown type: the rest of the action cannot be read
    }
    if (in.Overrun()) return;
    m_ctx.Push(value);
  }
}
