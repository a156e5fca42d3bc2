// Compares the document a rebuild's scripts build in the model (jsfl_model.js) with the movie it was made of, read
// by swf_display_list.js: every frame of the main timeline, of every sprite and of every button's four states.
//
// A frame is equal when its display lists are: the same characters in the same stacking order, each with the same
// matrix (translation within 1/20 px, scale and skew within 1/65536), colour transform, morph ratio, instance
// name, mask role, filters, blend mode, text and clip script; and the frame has the same label, frame script and
// sounds. README.md beside this file says how the model's document is read as a display list.
"use strict";

const swf = require("./swf_display_list.js");

const kTwip = 1 + 1e-6;       // translation, twips
const kPixel = 20 + 1e-6;     // translation with a pixel forgiven
const kScale = 1 / 65536 + 1e-9;
const kColour = 1 / 256 + 1e-6;
const kRatio = 1 / 256;

const kFilterNames = {dropShadowFilter: "dropShadow", blurFilter: "blur", glowFilter: "glow", bevelFilter: "bevel",
                      gradientGlowFilter: "gradientGlow", gradientBevelFilter: "gradientBevel",
                      adjustColorFilter: "colorMatrix"};
const kQuality = {low: 1, medium: 2, high: 3};
// What a filter holds before a script sets it.
const kFilterDefaults = {blurX: 5, blurY: 5, strength: 100, quality: "low", angle: 45, distance: 5, color: "#000000",
                         highlightColor: "#FFFFFF", shadowColor: "#000000", inner: false, knockout: false,
                         hideObject: false};

// The character an item stands for: its name ends in the character's id ("sprite12", "shape3.swf" renamed
// "shape3"); null for an item of no character.
function itemCharacter(item) {
  const m = /(\d+)(\.swf)?$/.exec(item.name);
  return m ? Number(m[1]) : null;
}

function colourOf(v) {
  if (typeof v === "number") return v.toString(16).padStart(6, "0") + "ff";
  const hex = String(v).replace(/^#/, "").toLowerCase();
  return hex.length === 6 ? hex + "ff" : hex;
}

// --- the movie's side -------------------------------------------------------------------------------------------

function decodeEntities(text) {
  return text.replace(/&(lt|gt|amp|quot|apos|nbsp|#x[0-9a-fA-F]+|#\d+);/g, (all, e) => {
    const named = {lt: "<", gt: ">", amp: "&", quot: "\"", apos: "'", nbsp: "\u00a0"};
    if (named[e]) return named[e];
    return String.fromCodePoint(e[1] === "x" ? parseInt(e.slice(2), 16) : Number(e.slice(1)));
  });
}

// A text as a reader sees it: HTML markup dropped, paragraph and line breaks as "\r", no trailing break.
function plainText(text, html) {
  let t = text || "";
  if (html) {
    t = t.replace(/<\/p\s*>|<br\s*\/?>/gi, "\r").replace(/<[^>]*>/g, "");
    t = decodeEntities(t);
  }
  return t.replace(/\r\n|\n/g, "\r").replace(/\r+$/, "");
}

// A text field is where its box is: its translation is taken to the box's top left corner, and its box's size
// is compared, so that a field whose box starts elsewhere than its origin compares by what it shows.
function atFieldCorner(entry, box) {
  const m = entry.matrix;
  entry.matrix = [m[0], m[1], m[2], m[3], m[0] * box.xmin + m[2] * box.ymin + m[4],
                  m[1] * box.xmin + m[3] * box.ymin + m[5]];
  entry.box = [box.xmax - box.xmin, box.ymax - box.ymin];
}

function movieEntry(movie, e) {
  const character = movie.characters.get(e.id) || {};
  const out = {what: character.kind === "edittext" ? "text" : e.id, kind: character.kind || "?",
               matrix: e.matrix, cxform: e.cxform || [1, 1, 1, 1, 0, 0, 0, 0],
               ratio: character.kind === "morph" ? e.ratio || 0 : null, name: e.name, filters: e.filters,
               blend: e.blend || "normal", script: e.clipActions > 0};
  // A button's actions are the script of its instance in the tool.
  if (character.kind === "button") out.script = !!(movie.timelines.get(e.id) || {}).actions;
  if (character.kind === "edittext") {
    out.text = plainText(character.text, character.html);
    const c = character;
    if (c.bounds) atFieldCorner(out, c.bounds);
    out.field = {textType: c.readOnly ? "dynamic" : "input",
                 lineType: c.password ? "password" : c.multiline ? (c.wordWrap ? "multiline" : "multiline no wrap")
                                                                 : "single line",
                 border: c.border, variableName: c.variable, renderAsHTML: c.html, selectable: c.selectable};
    if (c.maxLength !== null) out.field.maxCharacters = c.maxLength;
    if (c.size !== null) out.field.size = c.size / 20;
    if (c.color !== null) out.field.fillColor = c.color;
    if (c.align !== null) {
      Object.assign(out.field, {alignment: c.align, leftMargin: c.leftMargin / 20, rightMargin: c.rightMargin / 20,
                                indent: c.indent / 20, lineSpacing: c.leading / 20});
    }
  }
  return out;
}

// The display list of a movie's frame with each entry's mask: `mask` for a clip, `maskedBy` the index of the clip
// that clips it.
function movieFrame(movie, frame) {
  const entries = [];
  const clips = [];  // {index, until}
  for (const e of frame.list) {
    if (movie.imported.has(e.id)) continue;  // not in the file: the rebuild cannot hold it
    while (clips.length && clips[clips.length - 1].until < e.depth) clips.pop();
    const entry = movieEntry(movie, e);
    entry.mask = e.clipDepth > 0;
    entry.maskedBy = clips.length ? clips[clips.length - 1].index : -1;
    entries.push(entry);
    if (e.clipDepth > 0) clips.push({index: entries.length - 1, until: e.clipDepth});
  }
  return entries;
}

// --- the rebuilt document's side --------------------------------------------------------------------------------

function keyframeIndex(layer, f) {
  let found = -1;
  for (let i = 0; i < layer.keyframes.length && layer.keyframes[i].start <= f; ++i) found = i;
  return f < layer.length ? found : -1;
}

// The tool's easing: -100 (in) to 100 (out), a blend of the straight line and a quadratic.
function eased(t, easing) {
  const e = (easing || 0) / 100;
  return e >= 0 ? t + e * (t - t * t) : t + e * (t - t * t);
}

// A matrix taken apart as the tool tweens it: scale, skew angles and the translation.
function decompose(m) {
  const [a, b, c, d, tx, ty] = m;
  return {sx: Math.hypot(a, b), sy: Math.hypot(c, d), rx: Math.atan2(b, a), ry: Math.atan2(-c, d), tx, ty};
}
function compose(p) {
  return [p.sx * Math.cos(p.rx), p.sx * Math.sin(p.rx), -p.sy * Math.sin(p.ry), p.sy * Math.cos(p.ry), p.tx, p.ty];
}
function lerpAngle(a, b, t) {
  let d = b - a;
  while (d > Math.PI) d -= 2 * Math.PI;
  while (d < -Math.PI) d += 2 * Math.PI;
  return a + d * t;
}
function tweenMatrix(m1, m2, t) {
  const p = decompose(m1), q = decompose(m2);
  return compose({sx: p.sx + (q.sx - p.sx) * t, sy: p.sy + (q.sy - p.sy) * t, rx: lerpAngle(p.rx, q.rx, t),
                  ry: lerpAngle(p.ry, q.ry, t), tx: p.tx + (q.tx - p.tx) * t, ty: p.ty + (q.ty - p.ty) * t});
}

function elementCxform(el) {
  const c = el.color || {};
  const pct = (k) => (c[k + "Percent"] === undefined ? 1 : c[k + "Percent"] / 100);
  const amt = (k) => (c[k + "Amount"] === undefined ? 0 : c[k + "Amount"]);
  if (el.props && el.props.colorMode === "none") return [1, 1, 1, 1, 0, 0, 0, 0];
  return [pct("Red"), pct("Green"), pct("Blue"), pct("Alpha"), amt("Red"), amt("Green"), amt("Blue"), amt("Alpha")];
}

function elementFilters(el) {
  return (el.filters || []).filter((f) => f.values.enabled !== false).map((f) => {
    const v = Object.assign({}, kFilterDefaults, f.name === "glowFilter" ? {color: "#FF0000"} : {}, f.values);
    return Object.assign({name: kFilterNames[f.name] || f.name}, v);
  });
}

function modelEntry(model, el, f, kf, next) {
  let matrix, ratio = null, what, kind;
  let own = el.matrix, cxform = elementCxform(el);
  // A motion tween between this keyframe and the next, at frame f: the element's own matrix and colour tweened.
  const t = next && f > kf.start ? eased((f - kf.start) / (next.start - kf.start), kf.props.tweenEasing) : 0;
  if (t > 0 && kf.props.tweenType === "motion") {
    const to = next.elements[kf.elements.indexOf(el)];
    if (to && to.kind === el.kind && to.item === el.item) {
      own = tweenMatrix(el.matrix, to.matrix, t);
      const c2 = elementCxform(to);
      cxform = cxform.map((v, i) => v + (c2[i] - v) * t);
    }
  }
  if (el.kind === "instance") {
    const placement = model.itemPlacement(el.item, model.instanceFrame(el, f, kf.start));
    matrix = swf.multiply(own, placement.matrix);
    ratio = placement.ratio;
    what = itemCharacter(el.item);
    kind = el.item.itemType;
  } else if (el.kind === "text") {
    matrix = own;
    what = "text";
    kind = "text";
  } else {
    matrix = own;
    // Between the keyframes of a shape tween the start's character shows at the tween's ratio.
    ratio = t > 0 && kf.props.tweenType === "shape" ? t : el.ratio;
    what = el.source ? itemCharacter(el.source) : el.text ? "text" : "shape";
    kind = "shape";
  }
  const entry = {what, kind, matrix: [matrix[0], matrix[1], matrix[2], matrix[3], matrix[4] * 20, matrix[5] * 20],
                 cxform, ratio, name: el.name || "", filters: elementFilters(el), blend: el.blendMode || "normal",
                 script: !!el.actionScript};
  if (el.kind === "text") {
    entry.text = plainText(el.textRuns.map((r) => r.characters).join(""), false);
    if (el.rect) {
      atFieldCorner(entry, {xmin: el.rect.left * 20, xmax: el.rect.right * 20, ymin: el.rect.top * 20,
                            ymax: el.rect.bottom * 20});
    }
    // What the field is and how its first run is set, as the tool would start a field the script does not set.
    const a = el.textRuns.length ? el.textRuns[0].attrs : {};
    entry.field = {textType: el.textType || "static", lineType: el.lineType || "single line", border: !!el.border,
                   variableName: el.variableName || "", renderAsHTML: !!el.renderAsHTML,
                   selectable: el.selectable === undefined ? true : el.selectable,
                   maxCharacters: el.maxCharacters || 0, size: a.size, fillColor: a.fillColor,
                   alignment: a.alignment || "left", leftMargin: a.leftMargin || 0, rightMargin: a.rightMargin || 0,
                   indent: a.indent || 0, lineSpacing: a.lineSpacing || 0};
  }
  return entry;
}

// The display list frame f of a model timeline shows, bottom first: the layers from the last to the first, a
// mask layer's elements before the layers it masks, and nothing of a guide layer. Masked layers whose mask shows
// nothing in the frame show nothing.
function modelFrame(model, tl, f) {
  const entries = [];
  const layerEntries = (layer) => {
    const k = keyframeIndex(layer, f);
    if (k < 0) return [];
    const kf = layer.keyframes[k], next = layer.keyframes[k + 1];
    return kf.elements.filter((el) => !el.removed).map((el) => modelEntry(model, el, f, kf, next));
  };
  const layers = tl.layers;
  for (let i = layers.length - 1; i >= 0; --i) {
    const layer = layers[i];
    if (layer.layerType === "guide" || layer.layerType === "folder") continue;
    if (layer.layerType === "masked" && layer.parentLayer && layer.parentLayer.layerType === "mask") continue;
    if (layer.layerType === "mask") {
      const masks = layerEntries(layer);
      const first = entries.length;
      for (const e of masks) entries.push(Object.assign(e, {mask: true, maskedBy: -1}));
      for (let j = layers.length - 1; j > i; --j) {
        const under = layers[j];
        if (under.parentLayer !== layer || under.layerType !== "masked" || masks.length === 0) continue;
        for (const e of layerEntries(under)) entries.push(Object.assign(e, {mask: false, maskedBy: first}));
      }
      continue;
    }
    for (const e of layerEntries(layer)) entries.push(Object.assign(e, {mask: false, maskedBy: -1}));
  }
  return entries;
}

// The frame's label, whether it has a frame script, and its sounds, from the keyframes that start at f.
function modelFrameFacts(tl, f, initOnly) {
  let label = null, actions = false, init = false;
  const sounds = [];
  let stream = false;
  for (const layer of tl.layers) {
    const k = keyframeIndex(layer, f);
    if (k < 0 || layer.keyframes[k].start !== f) continue;
    const p = layer.keyframes[k].props;
    if (p.name && (p.labelType === "name" || p.labelType === "anchor")) label = p.name;
    const script = p.actionScript || "";
    if (/#initclip/.test(script)) init = true;
    if (script.replace(/#initclip[\s\S]*?#endinitclip/g, "").trim().length > 0) actions = true;
    if (p.soundName) {
      const m = /^soundstream/.test(p.soundName);
      if (m || p.soundSync === "stream") stream = true;
      else {
        const sync = p.soundSync || "event";
        const loops = sync === "stop" ? 1 : p.soundLoopMode === "loop" ? 65535 : p.soundLoop || 1;
        sounds.push((itemCharacter({name: p.soundName}) || p.soundName) + " " + sync + " x" + loops);
      }
    }
  }
  void initOnly;
  return {label, actions, init, stream, sounds: sounds.sort()};
}

// --- comparing --------------------------------------------------------------------------------------------------

function fmt(v) {
  if (Array.isArray(v)) return "[" + v.map((x) => (typeof x === "number" ? +x.toFixed(5) : x)).join(",") + "]";
  if (typeof v === "number") return String(+v.toFixed(5));
  return JSON.stringify(v);
}

function filterDifference(mf, ef) {
  if (mf.length !== ef.length) return "filters: " + mf.length + " in the movie, " + ef.length + " rebuilt";
  for (let i = 0; i < mf.length; ++i) {
    const m = mf[i], e = ef[i];
    if (m.name !== e.name) return "filter " + i + ": " + m.name + " in the movie, " + e.name + " rebuilt";
    const near = (key, want, got, tol) => (Math.abs(want - got) <= tol ? null
        : "filter " + m.name + " " + key + ": " + fmt(want) + " in the movie, " + fmt(got) + " rebuilt");
    const checks = [];
    if (m.blurX !== undefined) {
      checks.push(near("blurX", m.blurX, e.blurX, 0.05), near("blurY", m.blurY, e.blurY, 0.05));
    }
    if (m.passes !== undefined && kQuality[e.quality]) {
      checks.push(near("quality", Math.min(3, Math.max(1, m.passes)), kQuality[e.quality], 0));
    }
    if (m.strength !== undefined) checks.push(near("strength", m.strength * 100, e.strength, 0.5));
    if (m.distance !== undefined) checks.push(near("distance", m.distance, e.distance, 0.05));
    if (m.angle !== undefined && Math.abs(m.distance || 0) > 0) {
      const d = (((m.angle - e.angle) % 360) + 540) % 360 - 180;
      checks.push(Math.abs(d) <= 0.05 ? null : "filter " + m.name + " angle: " + fmt(m.angle) + " in the movie, " +
                  fmt(e.angle) + " rebuilt");
    }
    if (m.color !== undefined && m.name !== "bevel" && colourOf(e.color) !== m.color) {
      checks.push("filter " + m.name + " color: " + m.color + " in the movie, " + colourOf(e.color) + " rebuilt");
    }
    const typed = ["bevel", "gradientBevel", "gradientGlow"].includes(m.name);
    if (typed) {
      const type = m.onTop ? "full" : m.inner ? "inner" : "outer";
      const got = e.type || "inner";
      if (type !== got) checks.push("filter " + m.name + " type: " + type + " in the movie, " + got + " rebuilt");
    }
    for (const key of typed ? ["knockout"] : ["inner", "knockout"]) {
      if (m[key] !== undefined && m[key] !== !!e[key]) {
        checks.push("filter " + m.name + " " + key + ": " + m[key] + " in the movie, " + !!e[key] + " rebuilt");
      }
    }
    const found = checks.find((c) => c);
    if (found) return found;
  }
  return null;
}

// What differs between two entries (null for nothing), with the translation tolerance `tol` in twips.
function entryDifference(m, e, tol) {
  if (m.what !== e.what) return "character: " + fmt(m.what) + " (" + m.kind + ") in the movie, " + fmt(e.what) +
                                " (" + e.kind + ") rebuilt";
  for (let i = 0; i < 4; ++i) {
    if (Math.abs(m.matrix[i] - e.matrix[i]) > kScale) return "matrix: " + fmt(m.matrix) + " in the movie, " +
                                                              fmt(e.matrix) + " rebuilt";
  }
  for (let i = 4; i < 6; ++i) {
    if (Math.abs(m.matrix[i] - e.matrix[i]) > tol) {
      const far = Math.abs(m.matrix[i] - e.matrix[i]) > kPixel;
      return (far ? "placement" : "placement within a pixel") + ": " + fmt(m.matrix) + " in the movie, " +
             fmt(e.matrix) + " rebuilt";
    }
  }
  for (let i = 0; i < 8; ++i) {
    const tolc = i < 4 ? kColour : 1 + 1e-6;
    if (Math.abs(m.cxform[i] - e.cxform[i]) > tolc) return "colour: " + fmt(m.cxform) + " in the movie, " +
                                                           fmt(e.cxform) + " rebuilt";
  }
  if (m.ratio !== null && Math.abs(m.ratio - (e.ratio || 0)) > kRatio) {
    return "ratio: " + fmt(m.ratio) + " in the movie, " + fmt(e.ratio || 0) + " rebuilt";
  }
  const symbolType = {sprite: "movie clip", button: "button"}[m.kind];
  if (symbolType && e.kind !== symbolType) {
    return "symbol type: " + m.kind + " in the movie, " + e.kind + " rebuilt";
  }
  const named = ["sprite", "button", "edittext", "video"].includes(m.kind);
  if (named && m.name !== e.name) return "name: " + fmt(m.name) + " in the movie, " + fmt(e.name) + " rebuilt";
  // The tool masks no mask layer: of a mask nested in another, only that it is a mask is compared.
  if (m.mask !== e.mask || (!m.mask && m.maskedBy !== e.maskedBy)) {
    return "mask: " + (m.mask ? "a mask" : m.maskedBy >= 0 ? "masked by " + m.maskedBy : "unmasked") +
           " in the movie, " + (e.mask ? "a mask" : e.maskedBy >= 0 ? "masked by " + e.maskedBy : "unmasked") +
           " rebuilt";
  }
  if (!m.mask) {
    const filters = filterDifference(m.filters, e.filters);
    if (filters) return filters;
    if (m.blend !== e.blend) return "blend: " + m.blend + " in the movie, " + e.blend + " rebuilt";
  }
  if (m.box && e.box && (Math.abs(m.box[0] - e.box[0]) > tol || Math.abs(m.box[1] - e.box[1]) > tol)) {
    const far = Math.abs(m.box[0] - e.box[0]) > kPixel || Math.abs(m.box[1] - e.box[1]) > kPixel;
    return (far ? "text box: " : "text box within a pixel: ") + fmt(m.box) + " in the movie, " + fmt(e.box) +
           " rebuilt";
  }
  if (m.text !== undefined && m.text !== e.text) return "text: " + fmt(m.text) + " in the movie, " + fmt(e.text) +
                                                        " rebuilt";
  if (m.field && e.field) {
    for (const [key, want] of Object.entries(m.field)) {
      let got = e.field[key];
      if (key === "fillColor") got = got === undefined ? "000000ff" : colourOf(got);
      const same = typeof want === "number" ? typeof got === "number" && Math.abs(want - got) <= 0.05 + 1e-9
                                            : want === got;
      if (!same) return "text " + key + ": " + fmt(want) + " in the movie, " + fmt(got) + " rebuilt";
    }
  }
  if ((m.kind === "sprite" || m.kind === "button") && m.script !== e.script) {
    return (m.kind === "sprite" ? "clip script: " : "button script: ") + m.script + " in the movie, " + e.script +
           " rebuilt";
  }
  return null;
}

function frameDifference(movieList, modelList, movieFacts, modelFacts, tol) {
  const n = Math.max(movieList.length, modelList.length);
  for (let i = 0; i < n; ++i) {
    const m = movieList[i], e = modelList[i];
    if (!m) return "entry " + i + ": none in the movie, " + fmt(e.what) + " (" + e.kind + ") rebuilt";
    if (!e) return "entry " + i + ": " + fmt(m.what) + " (" + m.kind + ") in the movie, none rebuilt";
    const d = entryDifference(m, e, tol);
    if (d) return "entry " + i + " " + d;
  }
  const movieLabel = movieFacts.label ? movieFacts.label.text : null;
  if (movieLabel !== modelFacts.label) return "label: " + fmt(movieLabel) + " in the movie, " + fmt(modelFacts.label) +
                                              " rebuilt";
  if ((movieFacts.actions > 0) !== modelFacts.actions) {
    return "frame script: " + (movieFacts.actions > 0) + " in the movie, " + modelFacts.actions + " rebuilt";
  }
  const movieSounds = movieFacts.sounds.map((s) => s.id + " " + s.sync + " x" + (s.sync === "stop" ? 1 : s.loops))
                                       .sort();
  if (movieSounds.join(",") !== modelFacts.sounds.join(",")) {
    return "sounds: " + fmt(movieSounds.join(",")) + " in the movie, " + fmt(modelFacts.sounds.join(",")) + " rebuilt";
  }
  if (!!movieFacts.stream !== modelFacts.stream) {
    return "stream sound start: " + !!movieFacts.stream + " in the movie, " + modelFacts.stream + " rebuilt";
  }
  return null;
}

// The class of a difference, for the counts: its first words.
function classOf(difference) {
  if (/^entry \d+: none in the movie/.test(difference)) return "element the movie does not show";
  if (/^entry \d+: .* none rebuilt$/.test(difference)) return "element not rebuilt";
  const d = difference.replace(/^entry \d+ /, "");
  if (/^placement: \[1,0,0,1,0,0\] in the movie/.test(d)) return "placement of an identity matrix";
  const m = /^(frames|timeline|empty timeline|entry|[a-z ]+?)(:| \d)/.exec(d);
  return m ? m[1] : d.split(":")[0];
}

// Compares the rebuilt document with the movie. The result: {equal, equal1px, frames, framesEqual,
// framesEqual1px, first: "TIMELINE FRAME: WHAT" of the first mismatch and firstClass its kind, classes: {kind:
// frames where it is the first difference}}.
function compareRebuild(model, doc, movie) {
  const result = {equal: true, equal1px: true, frames: 0, framesEqual: 0, framesEqual1px: 0, first: null,
                  firstClass: null, classes: {}};
  const symbols = new Map();
  if (doc) {
    for (const item of doc.items) {
      if (item.timeline && !item.file && itemCharacter(item) !== null) symbols.set(itemCharacter(item), item);
    }
  }
  const keys = [...movie.timelines.keys()].sort((a, b) => a - b);
  for (const key of keys) {
    const timeline = movie.timelines.get(key);
    const name = key === 0 ? "main" : (movie.characters.get(key) || {}).kind + " " + key;
    const tl = key === 0 ? (doc ? doc.stage : null) : symbols.has(key) ? symbols.get(key).timeline : null;
    const frames = timeline.frames;
    result.frames += frames.length;
    const note = (f, difference, counted) => {
      if (!result.first) {
        result.first = name + " frame " + f + ": " + difference;
        result.firstClass = classOf(difference);
      }
      const c = classOf(difference);
      result.classes[c] = (result.classes[c] || 0) + counted;
    };
    if (!tl) {
      result.equal = result.equal1px = false;
      const empty = frames.every((fr) => fr.list.length === 0);
      note(0, (empty ? "empty timeline" : "timeline") + ": not in the rebuilt document", frames.length);
      continue;
    }
    const button = (movie.characters.get(key) || {}).kind === "button";
    // A button symbol shows nothing in a state past its timeline's end.
    const modelCount = button ? Math.max(4, ...tl.layers.map((l) => l.length))
                              : Math.max(1, ...tl.layers.map((l) => l.length));
    if (modelCount > frames.length) {
      result.equal = result.equal1px = false;
      note(frames.length, "frames: " + frames.length + " in the movie, " + modelCount + " rebuilt", 0);
    }
    const inits = key !== 0 && movie.initActions.has(key);
    for (let f = 0; f < frames.length; ++f) {
      if (f >= modelCount) {
        result.equal = result.equal1px = false;
        note(f, "frames: " + frames.length + " in the movie, " + modelCount + " rebuilt", frames.length - f);
        break;
      }
      const movieList = movieFrame(movie, frames[f]);
      const modelList = modelFrame(model, tl, f);
      const facts = modelFrameFacts(tl, f);
      let d = frameDifference(movieList, modelList, frames[f], facts, kTwip);
      if (!d && f === 0 && inits !== facts.init) {
        d = "init actions: " + inits + " in the movie, " + facts.init + " rebuilt";
      }
      if (!d) {
        ++result.framesEqual;
        ++result.framesEqual1px;
        continue;
      }
      result.equal = false;
      note(f, d, 1);
      const d1 = frameDifference(movieList, modelList, frames[f], facts, kPixel) ||
                 (f === 0 && inits !== facts.init ? "init" : null);
      if (d1) result.equal1px = false;
      else ++result.framesEqual1px;
    }
  }
  return result;
}

// The rebuilt document as text, one line a frame of each timeline ("main" and each symbol by name): its display
// list bottom first, each entry "WHAT [a,b,c,d,tx,ty]" with the translation in pixels, and what else it holds.
function describeDocument(model, doc) {
  const lines = [];
  if (!doc) return lines;
  const timelines = [["main", doc.stage]];
  for (const item of doc.items) if (item.timeline && !item.file) timelines.push([item.name, item.timeline]);
  for (const [name, tl] of timelines) {
    const count = Math.max(1, ...tl.layers.map((l) => l.length));
    for (let f = 0; f < count; ++f) {
      const entries = modelFrame(model, tl, f).map((e) => {
        const m = e.matrix;
        let text = fmt(e.what).replace(/"/g, "") + " " + fmt([m[0], m[1], m[2], m[3], m[4] / 20, m[5] / 20]);
        if (e.mask) text += " mask";
        if (e.maskedBy >= 0) text += " masked by " + e.maskedBy;
        if (e.ratio !== null && e.ratio !== undefined) text += " ratio " + fmt(e.ratio);
        if (e.name) text += " name " + e.name;
        if (e.text !== undefined) text += " text " + JSON.stringify(e.text);
        return text;
      });
      lines.push([name, f, entries.join(" | ")]);
    }
  }
  return lines;
}

module.exports = {compareRebuild, describeDocument, plainText, itemCharacter, modelFrame, movieFrame};
