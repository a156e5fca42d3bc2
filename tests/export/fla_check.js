#!/usr/bin/env node
// Checks the scripts of FLA rebuilds as the authoring tool would run them, with the acorn parser (node-acorn).
//
// Usage: fla_check.js LISTFILE, where LISTFILE names one rebuild's output folder a line. For each folder it starts
// at rebuildcommand.jsfl and follows its fl.runScript calls in order; every script must exist under that exact
// name and pass jsfl_check.js's checks (ECMAScript 5, ASCII, no name read before it is made). Then, in run order:
// every importFile target exists; an item is made by an import that a findItemIndex of its file name and a
// .name assignment rename, or by addNewItem; every item that addItemToDocument, editItem, soundName or a linkage
// lookup names was made before; editItem and exitEditMode balance in each file. Prints tab-separated:
//   problem FOLDER FILE MESSAGE    a fault of the rebuild
//   unmade FOLDER FILE NAME        an item named before anything made it
//   ok FOLDER SCRIPTS              after a folder, with the number of scripts it runs
"use strict";

const fs = require("fs");
const path = require("path");
const acorn = require("/usr/share/nodejs/acorn");
const {check} = require("./jsfl_check.js");

const kFilePrefix = "file:///";

function stringArgument(node, index) {
  const arg = node.arguments[index];
  return arg && arg.type === "Literal" && typeof arg.value === "string" ? arg.value : null;
}

function calleeName(node) {
  return node.callee.type === "MemberExpression" && !node.callee.computed ? node.callee.property.name : null;
}

// The calls and assignments of a script in source order.
function statementsOf(ast) {
  const nodes = [];
  (function walk(node) {
    if (!node || typeof node.type !== "string") return;
    if (node.type === "CallExpression" || node.type === "AssignmentExpression") nodes.push(node);
    for (const key of Object.keys(node)) {
      const value = node[key];
      if (Array.isArray(value)) value.forEach(walk);
      else if (value && typeof value.type === "string") walk(value);
    }
  })(ast);
  return nodes.sort((a, b) => a.start - b.start);
}

function exists(folder, address) {
  if (!address.startsWith(kFilePrefix)) return false;
  const parts = address.slice(kFilePrefix.length).split("/");
  // Each name as the folder lists it, so that a name differing in case is not found.
  let at = folder;
  for (const part of parts) {
    if (!fs.existsSync(at) || !fs.statSync(at).isDirectory() || !fs.readdirSync(at).includes(part)) return false;
    at = path.join(at, part);
  }
  return fs.statSync(at).isFile();
}

function checkFolder(folder, out) {
  const problem = (file, message) => out.push(["problem", folder, file, message].join("\t"));
  const command = path.join(folder, "rebuildcommand.jsfl");
  if (!fs.existsSync(command)) {
    problem("rebuildcommand.jsfl", "missing");
    return;
  }
  const scripts = ["rebuildcommand.jsfl"];
  const imported = new Set();  // file names imported so far
  const made = new Set();      // items made so far
  let pendingFile = null;      // the file name the last findItemIndex looked up
  for (let s = 0; s < scripts.length; s++) {
    const file = scripts[s];
    const full = path.join(folder, file);
    for (const line of check(full)) {
      const kind = line.split("\t")[0];
      if (kind === "error" || kind === "nonascii" || kind === "free") problem(file, line);
    }
    let ast;
    try {
      ast = acorn.parse(fs.readFileSync(full).toString("latin1"), {ecmaVersion: 5, sourceType: "script"});
    } catch (e) {
      continue;
    }
    let edits = 0;
    const use = (name) => {
      if (name !== null && !made.has(name)) out.push(["unmade", folder, file, name].join("\t"));
    };
    for (const node of statementsOf(ast)) {
      if (node.type === "AssignmentExpression") {
        if (node.left.type !== "MemberExpression" || node.left.computed) continue;
        const property = node.left.property.name;
        const value = node.right.type === "Literal" && typeof node.right.value === "string" ? node.right.value : null;
        const target = node.left.object;
        if (property === "soundName") use(value);
        // lib.items[si].name="shape3" names the item the last findItemIndex found.
        if (property === "name" && target.type === "MemberExpression" && target.computed &&
            target.object.type === "MemberExpression" && target.object.property.name === "items" && value !== null) {
          if (pendingFile !== null) made.add(value);
          pendingFile = null;
        }
        continue;
      }
      const callee = calleeName(node);
      if (callee === "runScript") {
        const target = stringArgument(node, 0);
        if (target === null || !exists(folder, target)) {
          problem(file, "runScript target missing: " + target);
        } else {
          scripts.push(target.slice(kFilePrefix.length));
        }
      } else if (callee === "importFile") {
        const target = stringArgument(node, 0);
        if (target === null || !exists(folder, target)) problem(file, "importFile target missing: " + target);
        else imported.add(target.slice(target.lastIndexOf("/") + 1));
      } else if (callee === "findItemIndex") {
        const name = stringArgument(node, 0);
        if (imported.has(name)) pendingFile = name;  // an imported file, about to be named
        else use(name);                              // a linkage lookup of an item
      } else if (callee === "addNewItem") {
        const name = stringArgument(node, 1);
        if (name !== null) made.add(name);
      } else if (callee === "addItemToDocument") {
        use(stringArgument(node, 1));
      } else if (callee === "editItem") {
        use(stringArgument(node, 0));
        ++edits;
      } else if (callee === "exitEditMode") {
        --edits;
      }
    }
    if (edits !== 0) problem(file, "editItem and exitEditMode do not balance: " + edits);
  }
  out.push(["ok", folder, scripts.length].join("\t"));
}

const folders = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((line) => line.length > 0);
for (const folder of folders) {
  const out = [];
  checkFolder(folder, out);
  process.stdout.write(out.map((line) => line + "\n").join(""));
}
