#!/usr/bin/env node
// Runs the scripts of FLA rebuilds in the model of the authoring tool's object model (jsfl_model.js), from each
// rebuild's rebuildcommand.jsfl through every script it runs, and checks every script run with jsfl_check.js
// (ECMAScript 5, ASCII, no name read before it is made).
//
// Usage: fla_check.js LISTFILE, where LISTFILE names one rebuild's output folder a line. For each folder it prints,
// tab-separated:
//   fault FOLDER WHERE MESSAGE     what the model faulted, WHERE the script and line ("jsfl/rebuildpart2.jsfl:17")
//   problem FOLDER FILE MESSAGE    a script that jsfl_check.js finds fault with
//   items FOLDER NAME...           the library items of the rebuilt document
//   ok FOLDER SCRIPTS FAULTS       after a folder: the scripts run and the number of faults (only the first ones
//                                  are printed)
"use strict";

const fs = require("fs");
const path = require("path");
const {check} = require("./jsfl_check.js");
const {runRebuild} = require("./jsfl_model.js");

function checkFolder(folder) {
  const out = [];
  const result = runRebuild(folder);
  for (const fault of result.faults) out.push(["fault", folder, fault.where, fault.message]);
  if (result.faultCount > result.faults.length) {
    out.push(["fault", folder, "-", (result.faultCount - result.faults.length) + " more faults"]);
  }
  for (const script of new Set(result.scripts)) {
    for (const line of check(path.join(folder, script))) {
      const fields = line.split("\t");
      if (fields[0] === "error" || fields[0] === "nonascii" || fields[0] === "free") {
        out.push(["problem", folder, script, fields[0] + " " + fields.slice(2).join(" ")]);
      }
    }
  }
  out.push(["items", folder, ...result.items]);
  out.push(["ok", folder, result.scripts.length, result.faultCount]);
  return out.map((fields) => fields.join("\t") + "\n").join("");
}

const folders = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((line) => line.length > 0);
for (const folder of folders) process.stdout.write(checkFolder(folder));
