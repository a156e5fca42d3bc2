#!/usr/bin/env node
// Reads decompiled ActionScript back with the acorn parser (Debian node-acorn): the language's own forms that
// ECMAScript lacks are rewritten token by token to ones it has (type annotations dropped, a package, class or
// interface made a function, attributes and E4X operators made plain members, XML literals null), line for line,
// and what is left must parse as ECMAScript 2017. Whatever the rewriting does not know stays, so a name no
// identifier spells, an empty operand or a missing parenthesis still fails.
//
// Usage: as_parse_check.js LISTFILE, where LISTFILE names one text file a line; a file holds one or more units
// (a class file each, a frame script each) separated by lines holding only a form feed. For every file it
// prints, tab-separated:
//   line FILE N TEXT    a line that does not parse (N counts over the file's lines; TEXT is the line, trimmed)
//   done FILE COUNT     after the file: how many of its lines do not parse
// After a line that does not parse, the line is emptied (its braces kept) and the unit read again, so every
// such line of a unit is found, up to 200 a unit.
"use strict";

const fs = require("fs");
const acorn = require("/usr/share/nodejs/acorn");

const kModifiers = new Set(["public", "private", "protected", "internal", "static", "override", "final",
                            "dynamic", "native", "virtual", "intrinsic"]);
const kDeclarations = new Set(["var", "const", "function", "class", "interface", "namespace"]);
// Words that are no attribute of a definition.
const kKeywords = new Set(["return", "throw", "case", "new", "delete", "typeof", "void", "else", "do", "in",
                           "instanceof", "export", "default", "break", "continue", "if", "while", "for", "with",
                           "switch", "try", "catch", "finally", "import", "package", "super", "this", "each"]);
// Words after which a `/` starts a regular expression and a `<` an XML literal.
const kOperatorWords = new Set(["return", "typeof", "case", "in", "of", "new", "delete", "void", "throw", "else",
                                "do", "instanceof", "is", "as"]);
const kPunct = ["...", ">>>=", "===", "!==", "**=", "<<=", ">>=", ">>>", "::", "..", ".<", "&&=", "||=", "==",
                "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<",
                ">>"];

function isIdStart(c) {
  const n = c.charCodeAt(0);
  return (n >= 65 && n <= 90) || (n >= 97 && n <= 122) || n === 95 || n === 36 ||
         (n >= 0x80 && n !== 0x2028 && n !== 0x2029 && n !== 0xa0 && n !== 0xfeff);
}
function isIdPart(c) {
  const n = c.charCodeAt(0);
  return isIdStart(c) || (n >= 48 && n <= 57);
}
function isBlank(c) {
  const n = c.charCodeAt(0);
  return n === 32 || n === 9 || n === 10 || n === 13 || n === 11 || n === 12 || n === 0xa0 || n === 0xfeff;
}

// The tokens of a text: {k: kind, v: text}, kinds id, num, str, re, xml, p (punctuation), ws (blanks, comments).
function tokenize(text) {
  const out = [];
  let i = 0;
  let last = null;  // the last token that is not blank
  const valueEnds = () => last && (last.k === "num" || last.k === "str" || last.k === "re" || last.k === "xml" ||
                                   (last.k === "id" && !kOperatorWords.has(last.v)) ||
                                   (last.k === "p" && (last.v === ")" || last.v === "]")));
  const push = (k, v) => {
    const t = {k, v, out: v};
    out.push(t);
    if (k !== "ws") last = t;
  };
  while (i < text.length) {
    const c = text[i];
    const start = i;
    if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") i++;
      push("ws", text.slice(start, i));
    } else if (c === "/" && text[i + 1] === "*") {
      const end = text.indexOf("*/", i + 2);
      i = end < 0 ? text.length : end + 2;
      push("ws", text.slice(start, i));
    } else if (isBlank(c)) {
      while (i < text.length && isBlank(text[i])) i++;
      push("ws", text.slice(start, i));
    } else if (c === '"' || c === "'") {
      i++;
      while (i < text.length && text[i] !== c && text[i] !== "\n") i += text[i] === "\\" ? 2 : 1;
      i = Math.min(i + 1, text.length);
      push("str", text.slice(start, i));
    } else if (c === "/" && !valueEnds()) {
      i++;
      let cls = false;
      while (i < text.length && text[i] !== "\n" && (cls || text[i] !== "/")) {
        if (text[i] === "\\") i++;
        else if (text[i] === "[") cls = true;
        else if (text[i] === "]") cls = false;
        i++;
      }
      i++;
      while (i < text.length && isIdPart(text[i])) i++;
      push("re", text.slice(start, i));
    } else if (c === "<" && !valueEnds() && !(last && last.v === "new") && /[A-Za-z_!?>{]/.test(text[i + 1] || "")) {
      i = xmlEnd(text, i);
      push("xml", text.slice(start, i));
    } else if (/[0-9]/.test(c) || (c === "." && /[0-9]/.test(text[i + 1] || ""))) {
      if (c === "0" && /[xX]/.test(text[i + 1] || "")) {
        i += 2;
        while (i < text.length && /[0-9A-Fa-f]/.test(text[i])) i++;
      } else {
        while (i < text.length && /[0-9.]/.test(text[i])) i++;
        if (/[eE]/.test(text[i] || "")) {
          i++;
          if (/[+-]/.test(text[i] || "")) i++;
          while (i < text.length && /[0-9]/.test(text[i])) i++;
        }
      }
      push("num", text.slice(start, i));
    } else if (isIdStart(c)) {
      while (i < text.length && isIdPart(text[i])) i++;
      push("id", text.slice(start, i));
    } else {
      const p = kPunct.find((q) => text.startsWith(q, i)) || c;
      i += p.length;
      push("p", p);
    }
  }
  return out;
}

// The end of the XML literal starting at i: its root element closed, with {expressions} and the markup that
// holds no elements (comments, character data, processing instructions) skipped.
function xmlEnd(text, i) {
  let depth = 0;
  while (i < text.length) {
    if (text.startsWith("<!--", i)) {
      const e = text.indexOf("-->", i);
      i = e < 0 ? text.length : e + 3;
    } else if (text.startsWith("<![CDATA[", i)) {
      const e = text.indexOf("]]>", i);
      i = e < 0 ? text.length : e + 3;
    } else if (text.startsWith("<?", i)) {
      const e = text.indexOf("?>", i);
      i = e < 0 ? text.length : e + 2;
    } else if (text[i] === "{") {
      let d = 0;
      for (; i < text.length; i++) {
        if (text[i] === "{") d++;
        if (text[i] === "}" && --d === 0) break;
      }
      i++;
    } else if (text[i] === "<") {
      const closing = text[i + 1] === "/";
      let j = i + 1, quote = null;
      for (; j < text.length; j++) {
        if (quote) {
          if (text[j] === quote) quote = null;
        } else if (text[j] === '"' || text[j] === "'") {
          quote = text[j];
        } else if (text[j] === "{") {
          let d = 0;
          for (; j < text.length; j++) {
            if (text[j] === "{") d++;
            if (text[j] === "}" && --d === 0) break;
          }
        } else if (text[j] === ">") {
          break;
        }
      }
      const selfClosing = text[j - 1] === "/";
      i = j + 1;
      if (closing) depth--;
      else if (!selfClosing) depth++;
      if (depth <= 0) return i;
    } else {
      if (depth <= 0) return i;
      i++;
    }
  }
  return i;
}

function v0(t) { return t.k === "id" ? t.v : ""; }

// A token that ends a value: what follows it is an operator.
function valueEnd(p) {
  return p.k === "num" || p.k === "str" || p.k === "xml" || p.k === "re" ||
         (p.k === "id" && !kOperatorWords.has(p.v) && !kWordOperators.has(p.v) && p.v !== "not" &&
          !kDeclarations.has(p.v) && !kModifiers.has(p.v) && p.v !== "get" && p.v !== "set") ||
         (p.k === "p" && (p.v === ")" || p.v === "]"));
}

const kWordOperators = new Map([["add", "+"], ["eq", "=="], ["ne", "!="], ["lt", "<"], ["gt", ">"], ["le", "<="],
                                ["ge", ">="], ["and", "&&"], ["or", "||"]]);

// Rewrites the tokens in place (each token's `out`) to ECMAScript.
function rewrite(toks) {
  const sig = [];
  toks.forEach((t, n) => { if (t.k !== "ws") sig.push(n); });
  const T = (j) => (j >= 0 && j < sig.length ? toks[sig[j]] : {k: "eof", v: "", out: ""});
  const is = (j, v) => T(j).k !== "str" && T(j).v === v;
  const drop = (from, to) => {
    for (let j = from; j < to; j++) {
      T(j).out = "";
      T(j).gone = true;
    }
  };
  const dottedEnd = (j) => {  // a.b.c: the index past it, or -1
    if (T(j).k !== "id") return -1;
    j++;
    while (is(j, ".") && T(j + 1).k === "id") j += 2;
    return j;
  };
  // A type: *, void, a name (with its package) and its type parameters: the index past it, or -1.
  const typeEnd = (j) => {
    if (is(j, "*")) return j + 1;
    let e = dottedEnd(j);
    if (e < 0) return -1;
    return is(e, ".<") ? dropParameters(e) : e;
  };
  const statementStart = (j) => {
    do j--; while (j >= 0 && T(j).gone);
    return j < 0 || ([";", "{", "}", "]", ")"].includes(T(j).v) && T(j).k === "p");
  };
  // Drops the type parameters .<...> from j (at `.<`, or `<` after new): the index past them. A closing `>`
  // that shares its token (>=, >>) leaves the rest of it.
  const dropParameters = (j) => {
    let depth = 1;
    T(j).out = "";
    T(j).gone = true;
    let k = j + 1;
    for (; k < sig.length && depth > 0; k++) {
      const w = T(k).v;
      let c = 0;
      for (; c < w.length && depth > 0; c++) {
        if (w[c] === "<") depth++;
        if (w[c] === ">") depth--;
      }
      T(k).out = w.slice(c);
      T(k).gone = c === w.length;
      if (depth === 0 && c < w.length) return k;
    }
    return k;
  };
  // Drops `: type` at j; the index past what was looked at.
  const dropType = (j) => {
    if (!is(j, ":")) return j;
    if (is(j + 1, "*=")) {  // x:*=1
      T(j).out = "";
      T(j + 1).out = "=";
      return j + 2;
    }
    const e = typeEnd(j + 1);
    if (e < 0) return j;
    drop(j, e);
    return e;
  };
  // matching brackets, by index
  const match = new Map();
  const open = [];
  for (let j = 0; j < sig.length; j++) {
    if (T(j).k !== "p") continue;
    if ("([{".includes(T(j).v)) open.push(j);
    if (")]}".includes(T(j).v) && open.length) {
      const o = open.pop();
      match.set(o, j);
      match.set(j, o);
    }
  }
  // The catch clause whose block ends at j (a `}`): the index of its `catch`, or -1.
  const catchBefore = (j) => {
    if (!is(j, "}") || !match.has(j)) return -1;
    const o = match.get(j);
    if (!is(o - 1, ")") || !match.has(o - 1)) return -1;
    const c = match.get(o - 1) - 1;
    return is(c, "catch") ? c : -1;
  };
  for (let j = 0; j < sig.length; j++) {
    const t = T(j);
    if ((t.k !== "id" && t.k !== "p") || t.gone) continue;
    // A try with more than one catch clause: the second and later ones stand as if statements, and a finally
    // after them as a block.
    if ((v0(t) === "catch" || v0(t) === "finally") && catchBefore(j - 1) >= 0) {
      const c = catchBefore(j - 1);
      const later = catchBefore(c - 1) >= 0 || T(c).out === "if";
      if (v0(t) === "catch" || later) t.out = v0(t) === "catch" ? "if" : "";
      if (v0(t) === "catch") {
        if (is(j + 1, "(") && T(j + 2).k === "id") dropType(j + 3);
        continue;
      }
    }
    const v = t.v;
    if (t.k === "id" && statementStart(j) && !kDeclarations.has(v)) {
      // the attributes of a definition: the language's own and namespaces' names
      let e = j;
      while (e < j + 8 && T(e).k === "id" && !kDeclarations.has(T(e).v) && !kKeywords.has(T(e).v)) e++;
      if (e > j && kDeclarations.has(T(e).v) && (e > j + 1 || kModifiers.has(v) || T(e).v !== "namespace")) {
        drop(j, e);
        continue;
      }
    }
    if (v === "package" && t.k === "id" && statementStart(j)) {
      const e = is(j + 1, "{") ? j + 1 : dottedEnd(j + 1);
      if (e > 0 && is(e, "{")) {
        t.out = "function __package()";
        drop(j + 1, e);
      }
    } else if (v === "import" && t.k === "id" && statementStart(j)) {
      let e = dottedEnd(j + 1);
      if (e > 0 && is(e, ".") && is(e + 1, "*")) e += 2;
      if (e > 0 && is(e, ";")) drop(j, e);
    } else if ((v === "class" || v === "interface") && t.k === "id" && T(j + 1).k === "id") {
      let e = j + 2;
      for (const word of ["extends", "implements"]) {
        if (!is(e, word)) continue;
        do e = dottedEnd(e + 1); while (e > 0 && is(e, ","));
        if (e < 0) break;
      }
      if (e > 0 && is(e, "{")) {
        t.out = "function";
        T(j + 1).out = T(j + 1).v + "()";
        drop(j + 2, e);
      }
    } else if (v === "namespace" && t.k === "id" && statementStart(j) && T(j + 1).k === "id") {
      t.out = "var";
    } else if (v === "use" && t.k === "id" && is(j + 1, "namespace")) {
      let e = j + 2;
      while (e < sig.length && !is(e, ";")) e++;
      drop(j, e);
    } else if (v === "each" && is(j - 1, "for") && is(j + 1, "(")) {
      t.out = "";
    } else if (v === "default" && is(j + 1, "xml") && is(j + 2, "namespace") && is(j + 3, "=")) {
      t.out = "__dxns";
      drop(j + 1, j + 3);
    } else if ((v === "var" || v === "const") && t.k === "id") {
      t.out = "var";
      // each declarator's type, up to the end of the declaration
      let depth = 0;
      let k = j + 1;
      if (T(k).k === "id") k = dropType(k + 1);
      for (; k < sig.length; k++) {
        const w = T(k).v;
        if (T(k).k === "p" && "([{".includes(w)) depth++;
        else if (T(k).k === "p" && ")]}".includes(w)) { if (--depth < 0) break; }
        else if (depth === 0 && (w === ";" || (w === "in" && T(k).k === "id"))) break;
        else if (depth === 0 && w === "," && T(k + 1).k === "id") k = dropType(k + 2) - 1;
      }
    } else if (v === "function" && t.k === "id") {
      let k = j + 1;
      if ((is(k, "get") || is(k, "set")) && T(k + 1).k === "id") T(k++).out = "";
      if (T(k).k === "id") k++;
      if (!is(k, "(")) continue;
      let depth = 0;
      for (; k < sig.length; k++) {
        const w = T(k).v;
        if (T(k).k === "p" && "([{".includes(w)) depth++;
        else if (T(k).k === "p" && ")]}".includes(w)) { if (--depth === 0) break; }
        else if (depth === 1 && T(k).k === "id" && (is(k - 1, "(") || is(k - 1, ",") || is(k - 1, "..."))) {
          k = dropType(k + 1) - 1;
        }
      }
      if (!is(k, ")")) continue;
      const e = dropType(k + 1);
      if (is(e, ";")) T(e).out = "{}";
    } else if (v === "catch" && is(j + 1, "(") && T(j + 2).k === "id") {
      dropType(j + 3);
    } else if ((v === "as" || v === "is") && t.k === "id" && j > 0) {
      if (valueEnd(T(j - 1))) t.out = "instanceof";
    } else if (v === ".<" || (v === "<" && is(j - 1, "new"))) {
      dropParameters(j);  // Vector.<int>, new <int>[...]
    } else if (v === "::") {
      t.out = is(j + 1, "[") ? "" : ".";
    } else if (v === "@") {
      if (is(j - 1, ".") && is(j + 1, "[")) T(j - 1).out = "";
      if (is(j - 1, "..")) T(j - 1).out = is(j + 1, "[") ? "" : ".";
      t.out = "";
      if (is(j + 1, "*")) T(j + 1).out = "_";
    } else if (v === ".." && T(j + 1).k === "id") {
      t.out = ".";
    } else if ((v === "." || v === "..") && is(j + 1, "*")) {
      t.out = ".";
      T(j + 1).out = "_";
    } else if (v === "." && is(j + 1, "(")) {
      t.out = "._";
    } else if (v === "super" && t.k === "id") {
      t.out = "this";
    } else if ((v === "on" || v === "onClipEvent") && t.k === "id" && statementStart(j) && is(j + 1, "(") &&
               is(match.get(j + 1) + 1, "{")) {
      t.out = "function __on()";  // an event handler of a button or a placed clip
      drop(j + 1, match.get(j + 1) + 1);
    } else if (v === "tellTarget" && t.k === "id" && statementStart(j)) {
      t.out = "with";
    } else if (v === "ifFrameLoaded" && t.k === "id" && statementStart(j)) {
      t.out = "if";
    } else if (kWordOperators.has(v) && t.k === "id" && valueEnd(T(j - 1)) && !is(j + 1, "=")) {
      t.out = kWordOperators.get(v);  // the operators of Flash 4: a add b, a eq b
    } else if (v === "not" && t.k === "id" && !valueEnd(T(j - 1)) && !is(j - 1, ".") &&
               !kDeclarations.has(T(j - 1).v) && (T(j + 1).k !== "p" || is(j + 1, "(") || is(j + 1, "!"))) {
      t.out = "!";
    } else if (v === "enum" && t.k === "id") {
      t.out = "enum_";  // a word only ECMAScript reserves
    }
  }
  for (const t of toks) {
    if (t.k === "xml") t.out = "null" + t.v.replace(/[^\n]/g, "");
  }
}

// The braces a line opens and closes, in order, outside its strings and comments.
function bracesOf(line) {
  let out = "";
  for (const t of tokenize(line)) {
    if (t.k === "p" && (t.v === "{" || t.v === "}")) out += t.v;
  }
  return out;
}

// The numbers (from 0) of the lines of a unit that do not parse.
function failingLines(text) {
  const toks = tokenize(text);
  rewrite(toks);
  const lines = toks.map((t) => t.out).join("").split("\n");
  const bad = [];
  const emptied = new Set();
  for (let round = 0; round < 200; round++) {
    try {
      acorn.parse(lines.join("\n"), {ecmaVersion: 2017, sourceType: "script", allowReturnOutsideFunction: true});
      break;
    } catch (e) {
      if (!e.loc) break;
      const n = Math.min(e.loc.line - 1, lines.length - 1);
      if (!emptied.has(n)) {
        bad.push(n);
        emptied.add(n);
        lines[n] = bracesOf(lines[n]);
      } else if (lines[n] !== "") {
        lines[n] = "";
      } else {
        break;
      }
    }
  }
  return bad;
}

const files = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((l) => l);
for (const file of files) {
  const text = fs.readFileSync(file, "utf8");
  const lines = text.split("\n");
  let count = 0;
  let first = 0;
  for (const unit of text.split("\n\f\n")) {
    for (const n of failingLines(unit)) {
      count++;
      process.stdout.write(`line\t${file}\t${first + n + 1}\t${lines[first + n].trim()}\n`);
    }
    first += unit.split("\n").length + 1;
  }
  process.stdout.write(`done\t${file}\t${count}\n`);
}
