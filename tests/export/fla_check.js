#!/usr/bin/env node
// Runs the scripts of FLA rebuilds in the model of the authoring tool's object model (jsfl_model.js), from each
// rebuild's rebuildcommand.jsfl through every script it runs, and checks every script run with jsfl_check.js
// (ECMAScript 5, ASCII, no name read before it is made).
//
// Usage: fla_check.js LISTFILE, where LISTFILE names one rebuild's output folder a line, optionally followed by a tab
// and the movie it was rebuilt from; the document the scripts build is then compared with the movie frame by frame
// (fla_compare.js). For each folder it prints, tab-separated:
//   fault FOLDER WHERE MESSAGE     what the model faulted, WHERE the script and line ("jsfl/rebuildpart2.jsfl:17")
//   problem FOLDER FILE MESSAGE    a script that jsfl_check.js finds fault with
//   items FOLDER NAME...           the library items of the rebuilt document
//   frames FOLDER EQUAL EQUAL1PX FRAMES FRAMESEQUAL FRAMESEQUAL1PX FIRST
//                                  with a movie: whether every frame is equal ("equal" or "differs"), also with a
//                                  pixel forgiven, the frames of the movie's timelines, how many are equal (also with
//                                  a pixel forgiven), and the first mismatch ("-" for none)
//   classes FOLDER FIRST CLASS=FRAMES...
//                                  with a movie: the kind of the first mismatch ("-" for none), and the kinds of
//                                  mismatch, each with the frames it is the first difference in
//   document FOLDER TIMELINE FRAME ENTRIES
//                                  with --document after LISTFILE: each frame of each timeline of the rebuilt
//                                  document, its display list bottom first (fla_compare.js describeDocument)
//   ok FOLDER SCRIPTS FAULTS       after a folder: the scripts run and the number of faults (only the first ones
//                                  are printed)
"use strict";

const fs = require("fs");
const path = require("path");
const {check} = require("./jsfl_check.js");
const {runRebuild} = require("./jsfl_model.js");
const {compareRebuild, describeDocument} = require("./fla_compare.js");
const {readSwf} = require("./swf_display_list.js");

function compareFolder(result, folder, moviePath) {
  let movie;
  try {
    movie = readSwf(moviePath);
  } catch (e) {
    const why = ("the movie does not read: " + e.message).replace(/[\t\n]/g, " ");
    return [["frames", folder, "unread", "unread", 0, 0, 0, why]];
  }
  let c;
  try {
    c = compareRebuild(result.model, result.document, movie);
  } catch (e) {
    // A fault of the comparison itself: the movie counts as differing, and the line says why.
    const why = ("the comparison failed: " + (e && e.stack || e)).replace(/[\t\n]/g, " ");
    return [["frames", folder, "differs", "differs", 0, 0, 0, why]];
  }
  const classes = Object.entries(c.classes).map(([k, v]) => k + "=" + v);
  return [["frames", folder, c.equal ? "equal" : "differs", c.equal1px ? "equal" : "differs", c.frames, c.framesEqual,
           c.framesEqual1px, (c.first || "-").replace(/[\t\n]/g, " ")],
          ["classes", folder, c.firstClass || "-", ...classes]];
}

function checkFolder(folder, moviePath) {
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
  if (moviePath) out.push(...compareFolder(result, folder, moviePath));
  if (showDocument) {
    for (const line of describeDocument(result.model, result.document)) out.push(["document", folder, ...line]);
  }
  out.push(["ok", folder, result.scripts.length, result.faultCount]);
  return out.map((fields) => fields.join("\t") + "\n").join("");
}

const showDocument = process.argv[3] === "--document";
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((line) => line.length > 0);
for (const line of lines) {
  const [folder, movie] = line.split("\t");
  process.stdout.write(checkFolder(folder, movie));
}
