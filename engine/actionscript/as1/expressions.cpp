// The symbolic execution of one action: expression actions push the text of their value, statement actions
// pop their operands and write a line.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/actionscript/as1/decompiler.h"
#include "engine/actionscript/print/operators.h"

namespace {

// Binary operators by code; null for other codes.
const char* BinaryOperator(uint8_t code) {
  switch (code) {
    case 0x0A: case 0x47: return "+";
    case 0x0B: return "-";
    case 0x0C: return "*";
    case 0x0D: return "/";
    case 0x0E: case 0x49: return "==";
    case 0x0F: case 0x48: return "<";
    case 0x10: return "&&";
    case 0x11: return "||";
    // The string comparisons compare the texts of their operands whatever the operands are: the language's
    // own operators for them, not == < > (which compare numbers when either operand is one).
    case 0x13: return "eq";
    case 0x29: return "lt";
    case 0x68: return "gt";
    case 0x3F: return "%";
    case 0x60: return "&";
    case 0x61: return "|";
    case 0x62: return "^";
    case 0x63: return "<<";
    case 0x64: return ">>";
    case 0x65: return ">>>";
    case 0x66: return "===";
    case 0x67: return ">";
    default: return nullptr;
  }
}

// The function of the language that a unary action compiles from, "name(%s)", by code; null for other codes.
const char* UnaryCall(uint8_t code) {
  switch (code) {
    case 0x14: return "length";
    case 0x18: return "int";
    case 0x30: return "random";
    case 0x31: return "mblength";
    case 0x32: return "ord";
    case 0x33: return "chr";
    case 0x36: return "mbord";
    case 0x37: return "mbchr";
    case 0x44: return "typeof";
    case 0x45: return "targetPath";
    case 0x4A: return "Number";
    case 0x4B: return "String";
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
    const uint8_t code = m_actions[k].m_nCode;
    // push, getVariable, getMember, pushDuplicate, not, typeof and the operators
    if (code != 0x96 && code != 0x1C && code != 0x4E && code != 0x4C && code != 0x12 && code != 0x44 &&
        !BinaryOperator(code))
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
  if ((add.m_nCode != 0x0A && add.m_nCode != 0x47) || push.m_nCode != 0x96) return false;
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
  auto code = [&](size_t k) { return k < n ? m_actions[k].m_nCode : uint8_t{0}; };
  if (code(i + 1) == 0x9D && m_vecShortCircuit[i + 1] >= 0) return true;
  if (code(i + 1) == 0x12 && code(i + 2) == 0x9D && m_vecShortCircuit[i + 2] >= 0) return true;
  return code(i + 1) == 0x96 && code(i + 2) == 0x4D && (code(i + 3) == 0x1D || code(i + 3) == 0x4F);
}

uint32_t CAs1Decompiler::ExecAction(uint32_t i, int depth) {
  m_nCurrent = i;
  const CAction& action = m_actions[i];
  const uint8_t code = action.m_nCode;
  const uint8_t previous = i > 0 ? m_actions[i - 1].m_nCode : 0;
  const uint8_t next = i + 1 < m_actions.size() ? m_actions[i + 1].m_nCode : 0;
  CActionReader in(m_program.Data(action));

  if (const char* op = BinaryOperator(code)) {
    ActionValue right = Pop();
    ActionValue left = Pop();
    if (code == 0x0A || (code >= 0x0E && code <= 0x11)) {
      PushNumberOperation(code, std::move(left), std::move(right), depth);
      return i + 1;
    }
    const std::string opText = op;
    // Flash compiles -x as 0 - x. 0 + x stays as it is: it makes a number (or a string) of x, and x alone
    // would not.
    if (opText == "-" && IsZero(left)) {
      std::string r = Operand(right, flow::prec::kPrecUnary);
      if (!r.empty() && (r[0] == '-' || r[0] == '+')) r = "(" + r + ")";  // - -x, never --x
      PushOperation("(-" + r + ")", flow::prec::kPrecUnary);
      m_ctx.Top().m_bNumeric = true;
      return i + 1;
    }
    if (code == 0x62 && !right.IsLiteralString() && (right.m_strText == "4294967295" || right.m_strText == "-1") &&
        !flow::CRawForms::On()) {
      Push("~" + Operand(left, flow::prec::kPrecUnary));  // how ~x compiles
      m_ctx.Top().m_bNumeric = true;
      return i + 1;
    }
    if (code == 0x66) m_lastStrictEquals = {OperandText(left), OperandText(right)};  // a switch case test
    PushBinary(left, opText, right);
    if (!m_ctx.Empty()) {
      m_ctx.Top().m_strOperator = opText;
      m_ctx.Top().m_strLeft = OperandText(left);
      m_ctx.Top().m_bNumeric = code != 0x47;  // only the add of two texts makes a text
    }
    return i + 1;
  }
  if (const char* fn = UnaryCall(code)) {
    ActionValue a = Pop();
    std::string text = OperandText(a);
    StripParens(text);
    const bool readOnly = code != 0x30 && !ChangesWhenRepeated(a);  // random(n) gives another number each time
    Push(std::string(fn) + "(" + text + ")");
    // chr, mbchr, typeof, targetPath and String make texts; the others numbers
    m_ctx.Top().m_bNumeric = code != 0x33 && code != 0x37 && code != 0x44 && code != 0x45 && code != 0x4B;
    m_ctx.Top().m_bReadOnly = readOnly;
    return i + 1;
  }

  switch (code) {
    case 0x00: return i + 1;
    case 0x06: case 0x07:
      // after a GotoFrame or GotoLabel that printed it (gotoAndPlay, gotoAndStop)
      if (i == 0 || (previous != 0x81 && previous != 0x8C) || !GoesOnWith(i - 1, code))
        Statement(depth, code == 0x06 ? "play();" : "stop();");
      return i + 1;
    case 0x08: Statement(depth, "toggleHighQuality();"); return i + 1;
    case 0x09: Statement(depth, "stopAllSounds();"); return i + 1;
    case 0x12: {  // not
      ActionValue a = Pop();
      std::string text = TruthText(a);
      // !!x is the boolean of x (how Boolean(x) compiles): the pair goes only where x is a boolean already (a
      // condition drops it anyway). A negation of anything else is marked so that the next Not keeps it.
      const bool negation = text.size() > 1 && text[0] == '!';
      if (negation && a.m_strOperator == "!") {
        Push("!" + text);
        return i + 1;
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
        return i + 1;
      }
      NegateCondition(text);
      Push(text);
      m_ctx.Top().m_bNumeric = true;
      if (!boolean) m_ctx.Top().m_strOperator = "!";
      return i + 1;
    }
    case 0x15: case 0x35: {  // substring, mbsubstring
      ActionValue count = Pop(), index = Pop(), text = Pop();
      std::string c = OperandText(count);
      StripParens(c);
      Push(std::string(code == 0x15 ? "substring(" : "mbsubstring(") + Whole(text) + "," + Whole(index) +
           "," + c + ")");
      return i + 1;
    }
    case 0x17: {  // pop: an expression statement
      // Compilers leave pops of an empty stack after some statements; the player ignores them, and so do we.
      if (m_ctx.Depth() <= m_nFloor) return i + 1;
      ActionValue a;
      m_ctx.Pop(&a);
      if (TempNumber(a)) return i + 1;  // its statement is printed: the value was not used
      if (a.m_strText.empty() && a.m_nKind != kValueString) return i + 1;
      if (a.m_bEnumeration) return i + 1;
      // a constant the compiler pushed and dropped: evaluating it does nothing, and nothing uses it
      if (a.m_nKind != kValueExpression && a.m_nKind != kValueRegister && !flow::CRawForms::On()) return i + 1;
      if (!a.m_strAssigned.empty()) {  // an assignment made as a statement
        std::string text = a.m_strText;
        StripParens(text);
        if (a.m_nStep != 0 && a.m_strStepped == a.m_strAssigned && !a.m_bOldValue && text.compare(0, 4, "var ") != 0)
          text = a.m_strAssigned + (a.m_nStep > 0 ? "++" : "--");
        Assign(depth, a.m_strAssigned, a, text);
        return i + 1;
      }
      std::string text = OperandText(a);
      StripParens(text);
      // a call may write any variable, a delete the one it deletes: the values waiting keep what they read
      if (CallsCode(a)) Settle(depth, kAnyVariable);
      else if (text.starts_with("delete ")) Settle(depth, text.substr(7));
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
        Assign(depth, name.m_strText, value, AssignText(name.m_strText, value));
      } else {
        ComputedSet(depth, name, value);
      }
      return i + 1;
    }
    case 0x20: {  // setTarget2 without a block (nothing follows it)
      ActionValue target = Pop();
      Statement(depth, "tellTarget(" + Whole(target) + ");");
      return i + 1;
    }
    case 0x21: {  // stringAdd: joins the texts of its operands, numbers too (1 add 2 is "12", 1 + 2 is 3)
      ActionValue right = Pop(), left = Pop();
      PushBinary(left, "add", right);
      return i + 1;
    }
    case 0x22: {  // getProperty
      ActionValue property = Pop();
      ActionValue target = Pop();
      FormatPushValue(property, true, &m_ctx);
      if (target.m_strText.empty()) Push(property.m_strText);
      else Push("getProperty(" + Whole(target) + "," + property.m_strText + ")");
      return i + 1;
    }
    case 0x23: {  // setProperty
      ActionValue value = Pop(), property = Pop(), target = Pop();
      FormatPushValue(property, true, &m_ctx);
      std::string v = OperandText(value);
      if (!value.IsLiteralString()) StripParens(v);
      Statement(depth, "setProperty(" + Whole(target) + "," + property.m_strText + "," + v + ");");
      return i + 1;
    }
    case 0x24: {  // cloneSprite
      ActionValue depthValue = Pop(), target = Pop(), source = Pop();
      std::string d = OperandText(depthValue);
      // the compiler adds the base of the depths a script may use, 16384, to the depth the source gave: after it
      // (push 16384, add) or, in some compilers, before it
      static const std::string kBase = " + 16384)", kBaseFirst = "(16384 + ";
      if (AddsDepthBase(i)) {
        if (d == "16384") d = "0";
        else if (d.size() > kBase.size() + 1 && d.compare(d.size() - kBase.size(), kBase.size(), kBase) == 0)
          d = d.substr(1, d.size() - kBase.size() - 1);
      } else if ((previous == 0x0A || previous == 0x47) && depthValue.m_strOperator == "+" &&
                 depthValue.m_strLeft == "16384" && d.size() > kBaseFirst.size() + 1 && d.starts_with(kBaseFirst) &&
                 d.back() == ')') {
        d = d.substr(kBaseFirst.size(), d.size() - kBaseFirst.size() - 1);
      }
      StripParens(d);
      Statement(depth, "duplicateMovieClip(" + Whole(source) + "," + Whole(target) + "," + d + ");");
      return i + 1;
    }
    case 0x25: {
      ActionValue target = Pop();
      Statement(depth, "removeMovieClip(" + Whole(target) + ");");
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
      std::string text = "startDrag(" + Whole(target) + "," + Whole(lock);
      if (std::atof(constrain.m_strText.c_str()) != 0 || constrain.m_strText == "true") {
        // the rectangle is popped bottom, right, top, left: the source gave it left, top, right, bottom
        std::string edges[4];
        for (int k = 3; k >= 0; --k) edges[k] = Whole(Pop());
        for (const std::string& edge : edges) text += "," + edge;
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
      Push(OperandText(type) + "(" + o + ")");
      m_ctx.Top().m_bReadOnly = true;  // the object when it is one of the type, else null
      return i + 1;
    }
    case 0x2C: {  // implementsOp
      ActionValue type = Pop();
      const size_t count = PopCount();
      Statement(depth, OperandText(type) + " implements " + Arguments(count, false) + ";");
      return i + 1;
    }
    case 0x34:
      Push("getTimer()");
      m_ctx.Top().m_bNumeric = true;
      return i + 1;
    case 0x3A: {  // delete
      ActionValue name = Pop(), object = Pop();
      Push("delete " + MemberText(object, name));
      return i + 1;
    }
    case 0x3B: {  // delete2
      ActionValue name = Pop();
      Push("delete " + NameText(name));
      return i + 1;
    }
    case 0x3C: {  // defineLocal
      ActionValue value = Pop(), name = Pop();
      const std::string target = NameText(name);
      if (!(name.IsLiteralString() && IsName(name.m_strText)) && !flow::CRawForms::On()) {
        // a path or a computed name: no var statement names it ("var /:x = v" compiles nowhere), set() does
        ComputedSet(depth, name, value);
        return i + 1;
      }
      Assign(depth, target, value, "var " + AssignText(target, value, false));
      return i + 1;
    }
    case 0x41: {  // defineLocal2
      ActionValue name = Pop();
      Statement(depth, "var " + NameText(name) + ";");
      return i + 1;
    }
    case 0x3D: {  // callFunction: the function is the variable the name names (a computed name through eval)
      ActionValue name = Pop();
      const size_t count = PopCount();
      Push(NameText(name) + "(" + Arguments(count, true) + ")");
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
    case 0x40: {  // newObject: the constructor is the variable the name names
      ActionValue name = Pop();
      const size_t count = PopCount();
      std::string callee = NameText(name);
      if (CallsOutsideBrackets(callee)) callee = "(" + callee + ")";  // new eval(x)() would construct eval
      Push("new " + callee + "(" + Arguments(count, true) + ")");
      return i + 1;
    }
    case 0x42: {  // initArray
      // the literal: new Array(...) calls whatever the name Array holds, and new Array(n) makes n empty slots
      const size_t count = PopCount();
      Push("[" + Arguments(count, true) + "]");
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
        properties.push_back((IsName(name.m_strText) ? name.m_strText : QuoteString(name.m_strText)) + ":" + v);
      }
      std::string text;
      for (size_t k = properties.size(); k-- > 0;) text += properties[k] + (k ? "," : "");
      Push("{" + text + "}");
      return i + 1;
    }
    case 0x46: case 0x55: {  // enumerate, enumerate2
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
      marker.m_strText = code == 0x46 ? NameText(object) : OperandText(object);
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
      if (ChangesWhenRepeated(copy) && !copy.m_bEnumeration && !KeepsDuplicate(i)) {
        if (!copy.m_strAssigned.empty() && !copy.m_bOldValue && copy.m_strText.compare(0, 4, "var ") != 0) {
          // the copy is used after the assignment below it: it reads what that assigned
          m_ctx.PushValue(ReadOf(copy.m_strAssigned), false);
          return i + 1;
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
      return i + 1;
    }
    case 0x4D: {  // stackSwap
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
      return i + 1;
    }
    case 0x4E: {  // getMember
      ActionValue name = Pop(), object = Pop();
      Push(MemberText(object, name));
      return i + 1;
    }
    case 0x4F: {  // setMember
      ActionValue value = Pop(), name = Pop(), object = Pop();
      const std::string target = MemberText(object, name);
      Assign(depth, target, value, AssignText(target, value));
      return i + 1;
    }
    case 0x50: case 0x51: {  // increment, decrement: the value plus or minus one
      ActionValue a = Pop();
      std::string text = OperandText(a);
      ActionValue result;
      result.m_nKind = kValueExpression;
      // (Increment makes a number of its operand first: + would join a text to "1")
      const ActionValue operand = code == 0x50 ? AsNumber(a) : a;
      result.m_strText = "(" + Operand(operand, flow::prec::kPrecAdditive) + (code == 0x50 ? " + 1)" : " - 1)");
      result.m_nPrec = flow::prec::kPrecAdditive;
      result.m_nPrecLength = result.m_strText.size();
      // (x++ evaluates x once: an operand that calls something is evaluated again by the assignment's own actions)
      if (!ChangesWhenRepeated(a)) {
        result.m_nStep = code == 0x50 ? 1 : -1;
        result.m_strStepped = text;
      }
      result.m_bNumeric = true;
      m_ctx.PushValue(std::move(result), false);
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
        callee = MemberText(object, name);
      if (code == 0x53 && CallsOutsideBrackets(callee)) callee = "(" + callee + ")";
      Push((code == 0x53 ? "new " : "") + callee + "(" + args + ")");
      return i + 1;
    }
    case 0x54: {  // instanceOf
      ActionValue type = Pop(), object = Pop();
      PushOperation("(" + Operand(object, flow::prec::kPrecRelational) + " instanceof " + OperandText(type) + ")",
                    flow::prec::kPrecRelational);
      m_ctx.Top().m_bNumeric = true;
      return i + 1;
    }
    case 0x69: {  // extends
      ActionValue super = Pop(), sub = Pop();
      Statement(depth, OperandText(sub) + " extends " + OperandText(super) + ";");
      return i + 1;
    }
    case 0x81: {  // gotoFrame
      const unsigned frame = in.U16() + 1u;
      Statement(depth, (GoesOnWith(i, 0x06) ? "gotoAndPlay(" : "gotoAndStop(") + std::to_string(frame) + ");");
      return i + 1;
    }
    case 0x83: {  // getURL
      ActionValue url, target;
      url.m_strText = in.String();
      target.m_strText = in.String();
      Statement(depth, LoadStatement(url, target, 0));
      return i + 1;
    }
    case 0x87: {  // storeRegister
      const uint8_t r = in.U8();
      ActionValue value = Pop();
      // Register 0 holds a copy of what it stores (the compilers use it to keep a value they need again), unless
      // reading that text again would do more than read the value (a call, a new object, a function) and the
      // copy is not the value of an assignment that follows: then it is named like the other registers.
      if (r == 0 && (next == 0x1D || next == 0x4F || !ChangesWhenRepeated(value))) {
        m_ctx.StoreRegister(0, value);
        m_ctx.PushValue(std::move(value), true);
        return i + 1;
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
      if (next == 0x17) {  // the assignment is a statement of its own: the Pop prints it
        m_ctx.PushValue(std::move(stored), true);
        return i + 1;
      }
      // the value is used further on
      if (stored.m_strText.compare(0, 4, "var ") != 0) {
        ActionValue assignment = ReadOf(step ? (value.m_nStep > 0 ? "++" : "--") + name : "(" + stored.m_strText + ")");
        assignment.m_strAssigned = stored.m_strAssigned;
        assignment.m_nSerial = value.m_nSerial;
        m_ctx.PushValue(std::move(assignment), true);
        return i + 1;
      }
      if (m_nShortCircuits > 0) {
        // a statement here would run whatever the test before it gives: the register is declared first and
        // assigned where the value is used
        Emit(depth, "var " + stored.m_strAssigned + ";");
        ActionValue assignment = ReadOf("(" + stored.m_strText.substr(4) + ")");
        assignment.m_strAssigned = stored.m_strAssigned;
        assignment.m_nSerial = value.m_nSerial;
        m_ctx.PushValue(std::move(assignment), true);
        return i + 1;
      }
      // a declaration is made first; the value is the register
      Assign(depth, stored.m_strAssigned, stored, stored.m_strText);
      m_ctx.PushValue(ReadOf(m_ctx.Register(r).m_strText), false);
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
      Statement(depth, (GoesOnWith(i, 0x06) ? "gotoAndPlay(" : "gotoAndStop(") + QuoteString(label) + ");");
      return i + 1;
    }
    case 0x96: ExecPush(action); return i + 1;
    case 0x9A: {  // getURL2
      const uint8_t flags = in.U8();
      ActionValue target = Pop(), url = Pop();
      Statement(depth, LoadStatement(url, target, flags));
      return i + 1;
    }
    case 0x9D: {  // if: a short circuit (every other If is a branch of the flow)
      if (m_vecShortCircuit[i] >= 0) return ShortCircuit(i, depth);
      ActionValue cond = Pop();
      Emit(depth, "// if(" + cond.m_strText + ") goes to a bad target");
      return i + 1;
    }
    case 0x99: return i + 1;
    case 0x9E: {  // call
      ActionValue frame = Pop();
      Settle(depth, kAnyVariable);  // the frame's actions run here
      Statement(depth, "call(" + Whole(frame) + ");");
      return i + 1;
    }
    case 0x9F: {  // gotoFrame2
      const uint8_t flags = in.U8();
      ActionValue frame = Pop();
      std::string text = std::string((flags & 1) ? "gotoAndPlay(" : "gotoAndStop(");
      // the bias counts the frames of the scenes before: added to the number of the frame (+ would join a text)
      if (flags & 2) text += Operand(AsNumber(frame), flow::prec::kPrecAdditive) + " + " + std::to_string(in.U16());
      else text += Whole(frame);
      Statement(depth, text + ");");
      return i + 1;
    }
    case 0x9B: case 0x8E: case 0x94: case 0x8F: case 0x8A: case 0x8D:
      // an action whose block sizes do not fall on action boundaries: its actions print in line
      Emit(depth, "// " + GetActionName(code) + " with a block that does not end on an action");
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
void CAs1Decompiler::PushNumberOperation(uint8_t code, ActionValue left, ActionValue right, int depth) {
  const bool logical = code == 0x10 || code == 0x11;
  if (logical && ChangesWhenRepeated(right) && m_nShortCircuits == 0) {
    m_ctx.PushValue(std::move(left), true);
    m_ctx.PushValue(std::move(right), true);
    Settle(depth, "");
    right = Pop();
    left = Pop();
  }
  const std::string op = code == 0x0A ? "+" : code == 0x0E ? "==" : code == 0x0F ? "<" : code == 0x10 ? "&&" : "||";
  if (logical) {
    PushBinary(AsNumber(TruthValue(left)), op, AsNumber(TruthValue(right)));
  } else {
    bool leftConverted = false, rightConverted = false;
    ActionValue l = AsNumber(left, &leftConverted), r = AsNumber(right, &rightConverted);
    // < compares texts only when neither operand is a number
    if (code == 0x0F && !leftConverted) r = right;
    else if (code == 0x0F && !rightConverted) l = left;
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
