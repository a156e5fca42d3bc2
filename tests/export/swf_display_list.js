// A small reader of SWF movies for the tests, independent of the engine: what each frame of each timeline shows.
// It reads the header, the characters' bounds and kinds, and the control tags of the main timeline, of every
// sprite and of every button (its four states as four frames), and plays the placements through: each frame's
// display list by depth, with the placement's character, matrix, colour transform, ratio, name, clip depth,
// filters and blend mode, and the frame's label, actions, init actions and sounds.
//
// Every read is bounds-checked: a movie that runs short throws a SwfError, and a tag that runs short is read as
// far as it goes (its timeline is marked `short`).
"use strict";

const fs = require("fs");
const zlib = require("zlib");

class SwfError extends Error {}

class Reader {
  constructor(bytes, start, end) {
    this.bytes = bytes;
    this.pos = start;
    this.end = end;
    this.bit = 0;  // bits of the byte at pos already read
  }

  need(n) {
    if (this.pos + n > this.end) throw new SwfError("short read at " + this.pos);
  }
  align() {
    if (this.bit) {
      this.bit = 0;
      ++this.pos;
    }
  }
  u8() {
    this.align();
    this.need(1);
    return this.bytes[this.pos++];
  }
  u16() {
    this.align();
    this.need(2);
    const v = this.bytes[this.pos] | (this.bytes[this.pos + 1] << 8);
    this.pos += 2;
    return v;
  }
  s16() {
    const v = this.u16();
    return v >= 0x8000 ? v - 0x10000 : v;
  }
  u32() {
    this.align();
    this.need(4);
    const v = this.bytes.readUInt32LE(this.pos);
    this.pos += 4;
    return v;
  }
  fixed16() {  // 16.16
    this.align();
    this.need(4);
    const v = this.bytes.readInt32LE(this.pos);
    this.pos += 4;
    return v / 65536;
  }
  fixed8() {  // 8.8
    return this.s16() / 256;
  }
  float() {
    this.align();
    this.need(4);
    const v = this.bytes.readFloatLE(this.pos);
    this.pos += 4;
    return v;
  }
  ubits(n) {
    let v = 0;
    for (let i = 0; i < n; ++i) {
      this.need(1);
      v = v * 2 + ((this.bytes[this.pos] >> (7 - this.bit)) & 1);
      if (++this.bit === 8) {
        this.bit = 0;
        ++this.pos;
      }
    }
    return v;
  }
  sbits(n) {
    if (n === 0) return 0;
    const v = this.ubits(n);
    return v >= 2 ** (n - 1) ? v - 2 ** n : v;
  }
  string() {
    this.align();
    const start = this.pos;
    while (true) {
      this.need(1);
      if (this.bytes[this.pos++] === 0) break;
    }
    return this.bytes.slice(start, this.pos - 1);
  }
  rect() {
    this.align();
    const n = this.ubits(5);
    const r = {xmin: this.sbits(n), xmax: this.sbits(n), ymin: this.sbits(n), ymax: this.sbits(n)};
    this.align();
    return r;
  }
  // A matrix as [a, b, c, d, tx, ty]: x' = a x + c y + tx, y' = b x + d y + ty, translation in twips.
  matrix() {
    this.align();
    let a = 1, b = 0, c = 0, d = 1;
    if (this.ubits(1)) {
      const n = this.ubits(5);
      a = this.sbits(n) / 65536;
      d = this.sbits(n) / 65536;
    }
    if (this.ubits(1)) {
      const n = this.ubits(5);
      b = this.sbits(n) / 65536;
      c = this.sbits(n) / 65536;
    }
    const n = this.ubits(5);
    const tx = this.sbits(n), ty = this.sbits(n);
    this.align();
    return [a, b, c, d, tx, ty];
  }
  // A colour transform as [rm, gm, bm, am, ra, ga, ba, aa]: multipliers as fractions, additions in 0-255 units.
  cxform(alpha) {
    this.align();
    const hasAdd = this.ubits(1), hasMult = this.ubits(1), n = this.ubits(4);
    const cx = [1, 1, 1, 1, 0, 0, 0, 0];
    const channels = alpha ? 4 : 3;
    if (hasMult) for (let i = 0; i < channels; ++i) cx[i] = this.sbits(n) / 256;
    if (hasAdd) for (let i = 0; i < channels; ++i) cx[4 + i] = this.sbits(n);
    this.align();
    return cx;
  }
  skip(n) {
    this.align();
    this.need(n);
    this.pos += n;
  }
}

const kFilterNames = ["dropShadow", "blur", "glow", "bevel", "gradientGlow", "convolution", "colorMatrix",
                      "gradientBevel"];
const kBlendNames = ["normal", "normal", "layer", "multiply", "screen", "lighten", "darken", "difference", "add",
                     "subtract", "invert", "alpha", "erase", "overlay", "hardlight"];

function rgba(r) {
  const v = [r.u8(), r.u8(), r.u8(), r.u8()];
  return v.map((x) => x.toString(16).padStart(2, "0")).join("");
}

// A filter list as [{name, ...values}], blur and distance in pixels, angles in degrees, strength as a fraction.
function filterList(r) {
  const filters = [];
  const count = r.u8();
  for (let i = 0; i < count; ++i) {
    const id = r.u8();
    const f = {name: kFilterNames[id] || "filter" + id};
    if (id === 0 || id === 2 || id === 3) {  // drop shadow, glow, bevel
      f.color = rgba(r);
      if (id === 3) f.highlightColor = rgba(r);
      f.blurX = r.fixed16();
      f.blurY = r.fixed16();
      if (id !== 2) {
        f.angle = r.fixed16() * 180 / Math.PI;
        f.distance = r.fixed16();
      }
      f.strength = r.fixed8();
      const flags = r.u8();
      f.inner = !!(flags & 0x80);
      f.knockout = !!(flags & 0x40);
      if (id === 0) f.hideObject = !(flags & 0x20);
      if (id === 3) f.onTop = !!(flags & 0x10);
      f.passes = flags & (id === 3 ? 0x0f : 0x1f);
    } else if (id === 1) {
      f.blurX = r.fixed16();
      f.blurY = r.fixed16();
      f.passes = r.u8() >> 3;
    } else if (id === 4 || id === 7) {  // gradient glow, gradient bevel
      const n = r.u8();
      f.colors = [];
      for (let k = 0; k < n; ++k) f.colors.push(rgba(r));
      f.ratios = [];
      for (let k = 0; k < n; ++k) f.ratios.push(r.u8());
      f.blurX = r.fixed16();
      f.blurY = r.fixed16();
      f.angle = r.fixed16() * 180 / Math.PI;
      f.distance = r.fixed16();
      f.strength = r.fixed8();
      const flags = r.u8();
      f.inner = !!(flags & 0x80);
      f.knockout = !!(flags & 0x40);
      f.onTop = !!(flags & 0x10);
      f.passes = flags & 0x0f;
    } else if (id === 5) {  // convolution
      const x = r.u8(), y = r.u8();
      r.skip(8 + 4 * x * y + 4 + 1);
    } else if (id === 6) {  // colour matrix
      f.matrix = [];
      for (let k = 0; k < 20; ++k) f.matrix.push(r.float());
    } else {
      throw new SwfError("unknown filter " + id);
    }
    filters.push(f);
  }
  return filters;
}

// Skips a placement's clip actions (they are the movie's scripts of an instance, compared by presence).
function clipActions(r, version) {
  r.u16();
  if (version >= 6) r.u32(); else r.u16();
  let events = 0;
  while (true) {
    const flags = version >= 6 ? r.u32() : r.u16();
    if (flags === 0) break;
    const size = r.u32();
    r.skip(size);
    ++events;
  }
  return events;
}

const kDefinitions = {
  2: "shape", 22: "shape", 32: "shape", 83: "shape", 46: "morph", 84: "morph", 11: "text", 33: "text",
  37: "edittext", 39: "sprite", 7: "button", 34: "button", 14: "sound", 6: "bitmap", 21: "bitmap", 35: "bitmap",
  90: "bitmap", 20: "bitmap", 36: "bitmap", 60: "video", 10: "font", 48: "font", 75: "font",
};

// The tags of one timeline, each {code, start, end}.
function tagsOf(bytes, start, end) {
  const tags = [];
  const r = new Reader(bytes, start, end);
  while (r.pos < end) {
    const head = r.u16();
    const code = head >> 6;
    let length = head & 0x3f;
    if (length === 0x3f) length = r.u32();
    const at = r.pos;
    if (at + length > end) break;  // a tag that runs past its timeline ends it
    tags.push({code, start: at, end: at + length});
    r.pos = at + length;
    if (code === 0) break;
  }
  return tags;
}

function decodeText(buffer, version) {
  return version >= 6 ? buffer.toString("utf8") : buffer.toString("latin1");
}

// One timeline's frames played through: `frames[f]` = {list: [entry by depth], label, actions, sounds}.
function playTimeline(movie, tags, frameCount) {
  const frames = [];
  const list = new Map();  // depth -> entry
  let frame = {label: null, actions: 0, sounds: [], stream: false};
  let shortTag = false, streaming = false;
  const bytes = movie.bytes, version = movie.version;
  const snapshot = () => {
    const entries = [...list.entries()].sort((x, y) => x[0] - y[0]).map(([depth, e]) => Object.assign({depth}, e));
    frames.push(Object.assign({list: entries}, frame));
    frame = {label: null, actions: 0, sounds: [], stream: false};
  };
  for (const tag of tags) {
    const r = new Reader(bytes, tag.start, tag.end);
    try {
      switch (tag.code) {
        case 1:
          snapshot();
          break;
        case 4: {  // PlaceObject
          const id = r.u16(), depth = r.u16();
          const matrix = r.matrix();
          const cxform = r.pos < tag.end ? r.cxform(false) : null;
          list.set(depth, {id, matrix, cxform, ratio: null, name: "", clipDepth: 0, filters: [], blend: "normal",
                           clipActions: 0});
          break;
        }
        case 26:
        case 70: {  // PlaceObject2, PlaceObject3
          const flags = r.u8();
          const flags2 = tag.code === 70 ? r.u8() : 0;
          const depth = r.u16();
          if (flags2 & 0x08) r.string();  // class name
          const old = list.get(depth);
          const move = flags & 0x01;
          let e;
          if (flags & 0x02) {
            const id = r.u16();
            e = {id, matrix: [1, 0, 0, 1, 0, 0], cxform: null, ratio: null, name: "", clipDepth: 0, filters: [],
                 blend: "normal", clipActions: 0};
            // A replacing placement keeps what it does not set of the character it replaces.
            if (move && old) e = Object.assign({}, old, {id, ratio: null});
          } else {
            if (!old) break;  // a move of an empty depth places nothing
            e = Object.assign({}, old);
          }
          if (flags & 0x04) e.matrix = r.matrix();
          if (flags & 0x08) e.cxform = r.cxform(true);
          if (flags & 0x10) e.ratio = r.u16() / 65535;
          if (flags & 0x20) e.name = decodeText(r.string(), version);
          if (flags & 0x40) e.clipDepth = r.u16();
          if (flags2 & 0x01) e.filters = filterList(r);
          if (flags2 & 0x02) e.blend = kBlendNames[r.u8()] || "normal";
          if (flags2 & 0x04) r.u8();  // cache as bitmap
          if (flags2 & 0x20) e.visible = r.u8() !== 0;
          if (flags2 & 0x40) r.skip(4);  // opaque background
          if (flags & 0x80) e.clipActions = clipActions(r, version);
          list.set(depth, e);
          break;
        }
        case 5:  // RemoveObject
          r.u16();
          list.delete(r.u16());
          break;
        case 28:
          list.delete(r.u16());
          break;
        case 43: {
          const text = decodeText(r.string(), version);
          const anchor = r.pos < tag.end && r.u8() === 1;
          frame.label = {text, anchor};
          break;
        }
        case 12:
          if (tag.end > tag.start + 1) ++frame.actions;
          break;
        case 15: {  // StartSound
          const id = r.u16();
          const info = r.u8();
          if (info & 0x01) r.u32();
          if (info & 0x02) r.u32();
          const loops = info & 0x04 ? r.u16() : 1;
          frame.sounds.push({id, sync: info & 0x20 ? "stop" : info & 0x10 ? "start" : "event", loops});
          break;
        }
        case 19:  // SoundStreamBlock: the stream plays from the first frame that carries one
          if (!streaming) frame.stream = true;
          streaming = true;
          break;
        default:
          break;
      }
    } catch (e) {
      if (!(e instanceof SwfError)) throw e;
      shortTag = true;
    }
  }
  if (frame.label || frame.actions || frame.sounds.length || list.size || frames.length === 0) {
    // Tags after the last ShowFrame: a frame the player never shows, unless the header counts it.
    if (frames.length < frameCount) snapshot();
  }
  // A timeline of no frames shows one empty frame, and a header count longer than the frames holds the last frame
  // on.
  if (frames.length === 0) frames.push({list: [], label: null, actions: 0, sounds: [], stream: false});
  while (frames.length < frameCount) {
    const last = frames[frames.length - 1];
    frames.push({list: last.list, label: null, actions: 0, sounds: [], stream: false});
  }
  return {frames, short: shortTag};
}

// A button's four states (up, over, down, hit) as frames.
function buttonStates(movie, tag, code) {
  const r = new Reader(movie.bytes, tag.start, tag.end);
  r.u16();
  let actions = false;
  if (code === 34) {
    r.u8();
    actions = r.u16() > 0;  // the offset of the first condition's actions
  }
  const states = [[], [], [], []];
  let shortTag = false;
  try {
    while (true) {
      const flags = r.u8();
      if (flags === 0) break;
      const id = r.u16(), depth = r.u16();
      const matrix = r.matrix();
      const e = {depth, id, matrix, cxform: null, ratio: null, name: "", clipDepth: 0, filters: [],
                 blend: "normal", clipActions: 0};
      if (code === 34) {
        e.cxform = r.cxform(true);
        if (flags & 0x10) e.filters = filterList(r);
        if (flags & 0x20) e.blend = kBlendNames[r.u8()] || "normal";
      }
      for (let s = 0; s < 4; ++s) if (flags & (1 << s)) states[s].push(e);
    }
  } catch (e) {
    if (!(e instanceof SwfError)) throw e;
    shortTag = true;
  }
  // A DefineButton's actions follow its records: anything but the lone ActionEnd.
  if (code === 7 && !shortTag) actions = tag.end - r.pos > 1;
  const frames = states.map((list) => ({list: list.slice().sort((x, y) => x.depth - y.depth), label: null,
                                         actions: 0, sounds: [], stream: false}));
  return {frames, short: shortTag, actions};
}

// The text a DefineEditText starts with (null when it has none).
function editText(movie, tag) {
  const r = new Reader(movie.bytes, tag.start, tag.end);
  r.u16();
  r.rect();
  const f1 = r.u8(), f2 = r.u8();
  const hasText = f1 & 0x80, hasColor = f1 & 0x04, hasMax = f1 & 0x02, hasFont = f1 & 0x01;
  const hasFontClass = f2 & 0x80, hasLayout = f2 & 0x20, html = !!(f2 & 0x02);
  const field = {html, wordWrap: !!(f1 & 0x40), multiline: !!(f1 & 0x20), password: !!(f1 & 0x10),
                 readOnly: !!(f1 & 0x08), selectable: !(f2 & 0x10), border: !!(f2 & 0x08), size: null,
                 color: null, maxLength: null, align: null};
  if (hasFont) r.u16();
  if (hasFontClass) r.string();
  if (hasFont || hasFontClass) field.size = r.u16();
  if (hasColor) field.color = rgba(r);
  if (hasMax) field.maxLength = r.u16();
  if (hasLayout) {
    field.align = ["left", "right", "center", "justify"][r.u8()] || "left";
    field.leftMargin = r.u16();
    field.rightMargin = r.u16();
    field.indent = r.u16();
    field.leading = r.s16();
  }
  field.variable = decodeText(r.string(), movie.version);
  field.text = hasText ? decodeText(r.string(), movie.version) : null;
  return field;
}

// Reads a movie: {version, frameCount, frameRate, width, height (twips), characters: Map id -> {kind, bounds,
// end (a morph's end bounds), text}, timelines: Map key -> {frames, short}} with key 0 for the main timeline, the
// sprite's or button's id for theirs, `initActions`: the ids of the sprites that DoInitAction tags initialise, and
// `imported`: the ids of the characters the movie imports from other movies.
function readSwf(file) {
  let bytes = fs.readFileSync(file);
  if (bytes.length < 8) throw new SwfError("no header");
  const signature = bytes.toString("latin1", 0, 3);
  const version = bytes[3];
  if (signature === "CWS") {
    // A truncated stream gives what it holds.
    const body = zlib.inflateSync(bytes.slice(8), {finishFlush: zlib.constants.Z_SYNC_FLUSH});
    bytes = Buffer.concat([bytes.slice(0, 8), body]);
  } else if (signature !== "FWS") {
    throw new SwfError("signature " + signature + " is not read here");
  }
  const r = new Reader(bytes, 8, bytes.length);
  const frameSize = r.rect();
  r.u16();  // frame rate
  const frameCount = r.u16();
  const movie = {bytes, version, frameCount, width: frameSize.xmax - frameSize.xmin,
                 height: frameSize.ymax - frameSize.ymin, characters: new Map(), timelines: new Map(),
                 initActions: new Set(), imported: new Set()};
  const top = tagsOf(bytes, r.pos, bytes.length);
  const define = (tags) => {
    for (const tag of tags) {
      if (tag.code === 57 || tag.code === 71) {  // ImportAssets: characters of another movie
        const t = new Reader(bytes, tag.start, tag.end);
        try {
          t.string();
          if (tag.code === 71) t.skip(2);
          const count = t.u16();
          for (let i = 0; i < count; ++i) {
            movie.imported.add(t.u16());
            t.string();
          }
        } catch (e) {
          if (!(e instanceof SwfError)) throw e;
        }
        continue;
      }
      const kind = kDefinitions[tag.code];
      if (!kind && tag.code !== 59) continue;
      const t = new Reader(bytes, tag.start, tag.end);
      try {
        const id = t.u16();
        if (tag.code === 59) {
          movie.initActions.add(id);
          continue;
        }
        const character = {kind};
        if (kind === "shape" || kind === "morph" || kind === "text" || kind === "edittext") character.bounds = t.rect();
        if (kind === "morph") character.end = t.rect();
        if (kind === "edittext") Object.assign(character, editText(movie, tag));
        movie.characters.set(id, character);
        if (kind === "sprite") {
          const spriteFrames = t.u16();
          const inner = tagsOf(bytes, t.pos, tag.end);
          define(inner);
          movie.timelines.set(id, playTimeline(movie, inner, spriteFrames));
        } else if (kind === "button") {
          movie.timelines.set(id, buttonStates(movie, tag, tag.code));
        }
      } catch (e) {
        if (!(e instanceof SwfError)) throw e;
      }
    }
  };
  define(top);
  movie.timelines.set(0, playTimeline(movie, top, frameCount));
  return movie;
}

// --- matrices ---------------------------------------------------------------------------------------------------

// m1 · m2: m2 applied first.
function multiply(m1, m2) {
  const [a1, b1, c1, d1, x1, y1] = m1, [a2, b2, c2, d2, x2, y2] = m2;
  return [a1 * a2 + c1 * b2, b1 * a2 + d1 * b2, a1 * c2 + c1 * d2, b1 * c2 + d1 * d2, a1 * x2 + c1 * y2 + x1,
          b1 * x2 + d1 * y2 + y1];
}

// The bounds of a rectangle through a matrix.
function transformRect(m, rect) {
  const xs = [], ys = [];
  for (const [x, y] of [[rect.xmin, rect.ymin], [rect.xmax, rect.ymin], [rect.xmin, rect.ymax],
                        [rect.xmax, rect.ymax]]) {
    xs.push(m[0] * x + m[2] * y + m[4]);
    ys.push(m[1] * x + m[3] * y + m[5]);
  }
  return {xmin: Math.min(...xs), xmax: Math.max(...xs), ymin: Math.min(...ys), ymax: Math.max(...ys)};
}

function unionRect(a, b) {
  if (!a) return b;
  if (!b) return a;
  return {xmin: Math.min(a.xmin, b.xmin), xmax: Math.max(a.xmax, b.xmax), ymin: Math.min(a.ymin, b.ymin),
          ymax: Math.max(a.ymax, b.ymax)};
}

// What a character shows in its first frame, in its own coordinates (twips); null for nothing.
function characterBounds(movie, id, depth) {
  const character = movie.characters.get(id);
  if (!character || (depth || 0) > 16) return null;
  if (character.bounds) return character.bounds;
  const timeline = movie.timelines.get(id);
  if (!timeline || timeline.frames.length === 0) return null;
  let bounds = null;
  for (const e of timeline.frames[0].list) {
    const inner = characterBounds(movie, e.id, (depth || 0) + 1);
    if (inner) bounds = unionRect(bounds, transformRect(e.matrix, inner));
  }
  return bounds;
}

module.exports = {readSwf, SwfError, multiply, transformRect, unionRect, characterBounds};
