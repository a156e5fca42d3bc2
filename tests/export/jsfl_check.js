#!/usr/bin/env node
// Checks JSFL scripts with the acorn parser (Debian node-acorn) and lists the texts their statements set.
//
// Usage: jsfl_check.js LISTFILE, where LISTFILE names one script a line. For every script it prints, tab-separated:
//   error FILE MESSAGE       the script does not parse as ECMAScript 5
//   nonascii FILE OFFSET     a byte outside printable ASCII, CR, LF and tab
//   free FILE NAME           an identifier read before any var or assignment made it, other than fl, undefined
//                            and Array
//   text FILE LAYER FRAME TARGET PROPERTY HEX
//                            a string literal assigned to PROPERTY (name, characters, variableName, face,
//                            actionScript, linkageIdentifier) of TARGET (frame, newSel, tx, r0, ta, li ...), in
//                            the layer whose name was set last and the frame the statement addresses or whose element was selected last;
//                            HEX is the literal's value as UTF-16 code units, four hex digits each
//   ok FILE                  after a script that parsed
"use strict";

const fs = require("fs");
const acorn = require("/usr/share/nodejs/acorn");

const kGlobals = new Set(["fl", "undefined", "Array"]);
const kTexts = new Set(["name", "characters", "variableName", "face", "actionScript", "linkageIdentifier"]);

function hex16(text) {
  let out = "";
  for (let i = 0; i < text.length; i++) out += text.charCodeAt(i).toString(16).padStart(4, "0");
  return out;
}

// The frame index of `tl.layers[0].frames[N]` inside an expression, or null.
function frameOf(node) {
  while (node && node.type === "MemberExpression") {
    if (node.computed && node.property.type === "Literal" && node.object.type === "MemberExpression" &&
        !node.object.computed && node.object.property.name === "frames") {
      return node.property.value;
    }
    node = node.object;
  }
  return null;
}

// Every identifier read and every name declared or assigned, with its position, in one walk.
function collectNames(node, events) {
  if (!node || typeof node.type !== "string") return;
  switch (node.type) {
    case "VariableDeclarator":
      events.push({pos: node.id.start, kind: "declare", name: node.id.name});
      collectNames(node.init, events);
      return;
    case "AssignmentExpression":
      if (node.left.type === "Identifier") {
        collectNames(node.right, events);
        if (node.operator !== "=") events.push({pos: node.left.start, kind: "read", name: node.left.name});
        events.push({pos: node.end, kind: "declare", name: node.left.name});
      } else {
        collectNames(node.left, events);
        collectNames(node.right, events);
      }
      return;
    case "MemberExpression":
      collectNames(node.object, events);
      if (node.computed) collectNames(node.property, events);
      return;
    case "Property":
      if (node.computed) collectNames(node.key, events);
      collectNames(node.value, events);
      return;
    case "Identifier":
      events.push({pos: node.start, kind: "read", name: node.name});
      return;
    default:
      for (const key of Object.keys(node)) {
        const value = node[key];
        if (Array.isArray(value)) value.forEach((child) => collectNames(child, events));
        else if (value && typeof value.type === "string") collectNames(value, events);
      }
  }
}

// The assignments of the script in source order, with the layer and frame they act on.
function collectTexts(file, ast, out) {
  let layer = "", element = null;
  const assignments = [];
  (function walk(node) {
    if (!node || typeof node.type !== "string") return;
    if (node.type === "AssignmentExpression") assignments.push(node);
    for (const key of Object.keys(node)) {
      const value = node[key];
      if (Array.isArray(value)) value.forEach(walk);
      else if (value && typeof value.type === "string") walk(value);
    }
  })(ast);
  assignments.sort((a, b) => a.start - b.start);
  for (const node of assignments) {
    const left = node.left, right = node.right;
    // The element selected: newSel[0]=tl.layers[0].frames[N].elements[0]; tx=... likewise.
    const selected = frameOf(right);
    if (selected !== null) element = selected;
    if (left.type !== "MemberExpression" || left.computed) continue;
    const property = left.property.name;
    if (property === "name" && frameOf(left) === null && left.object.type === "MemberExpression" &&
        left.object.computed && left.object.object.type === "MemberExpression" &&
        left.object.object.property.name === "layers" && right.type === "Literal") {
      layer = right.value;  // tl.layers[0].name='d3'
      continue;
    }
    if (!kTexts.has(property) || right.type !== "Literal" || typeof right.value !== "string") continue;
    const frame = frameOf(left);
    let target = "frame";
    if (frame === null) {
      let base = left.object;
      while (base.type === "MemberExpression") base = base.object;
      target = base.type === "Identifier" ? base.name : "?";
    }
    out.push(["text", file, layer, frame !== null ? frame : element, target, property, hex16(right.value)].join("\t"));
  }
}

function check(file) {
  const out = [];
  const bytes = fs.readFileSync(file);
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    if ((b < 0x20 && b !== 0x0a && b !== 0x0d && b !== 0x09) || b > 0x7e) {
      out.push(["nonascii", file, i].join("\t"));
      break;
    }
  }
  let ast;
  try {
    ast = acorn.parse(bytes.toString("latin1"), {ecmaVersion: 5, sourceType: "script"});
  } catch (e) {
    out.push(["error", file, String(e.message)].join("\t"));
    return out;
  }
  const events = [];
  collectNames(ast, events);
  events.sort((a, b) => a.pos - b.pos || (a.kind === "read" ? -1 : 1));
  const known = new Set(kGlobals);
  const reported = new Set();
  for (const event of events) {
    if (event.kind === "declare") known.add(event.name);
    else if (!known.has(event.name) && !reported.has(event.name)) {
      reported.add(event.name);
      out.push(["free", file, event.name].join("\t"));
    }
  }
  collectTexts(file, ast, out);
  out.push(["ok", file].join("\t"));
  return out;
}

function main() {
  const files = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((line) => line.length > 0);
  const lines = [];
  for (const file of files) {
    for (const line of check(file)) lines.push(line);
    if (lines.length > 5000) {
      process.stdout.write(lines.join("\n") + "\n");
      lines.length = 0;
    }
  }
  if (lines.length) process.stdout.write(lines.join("\n") + "\n");
}

module.exports = {check};
if (require.main === module) main();
