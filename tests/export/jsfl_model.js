// A model of the authoring tool's JSFL object model, written from its API reference, that runs an FLA rebuild's
// scripts the way the tool would: from rebuildcommand.jsfl on, each fl.runScript target in turn.
//
// The model holds what the rebuild scripts touch: fl (with fl.scriptURI, runScript, createDocument, openDocument,
// saveDocument, outputPanel), the document (size, frame rate, colour, imports, the selection and what acts on it,
// text fields, filters, blend modes, edit mode), the library (its items, their names and kinds, new symbols, items
// put on the Stage), timelines with their layers, keyframe spans and frames, the elements of a frame (symbol,
// video and bitmap instances, text fields, shapes), filters, and FLfile. A script that reads or writes a member
// the model does not hold, passes a wrong number or kind of arguments or a value outside its documented set or
// range, names an item or a file that does not exist yet, selects what is no element (an element taken from an
// empty frame), sets a frame property through a frame that is not a keyframe, or throws, is faulted.
//
// As the scripts run, the model builds the document the tool would hold: every element keeps its matrix (pixels,
// [a, b, c, d, tx, ty]) as addItemToDocument, moveSelectionBy, setTransformationPoint, transformSelection and
// breakApart leave it, an imported SWF item knows the asset movie it was made of (its first frame's placements and
// bounds), and fla_compare.js reads the document frame by frame. README.md beside this file says where the model
// had to choose because the reference is silent.
"use strict";

const fs = require("fs");
const path = require("path");
const vm = require("vm");
const swf = require("./swf_display_list.js");

const kFaultLimit = 40;  // faults kept per rebuild; the count goes on

// --- value checks: each gives null for a good value, else what was expected ----------------------------------------

const isString = (v) => (typeof v === "string" ? null : "a string");
const isBoolean = (v) => (typeof v === "boolean" ? null : "a Boolean value");
const isAny = () => null;
function isNumber(min, max) {
  return (v) => {
    const ok = typeof v === "number" && isFinite(v) && (min === undefined || v >= min) &&
               (max === undefined || v <= max);
    return ok ? null : "a number" + (min !== undefined ? " from " + min + " to " + max : "");
  };
}
function isInteger(min, max) {
  return (v) => {
    const ok = typeof v === "number" && Number.isInteger(v) && (min === undefined || v >= min) &&
               (max === undefined || v <= max);
    const range = min === undefined ? "" : " from " + min + (max !== undefined ? " to " + max : " up");
    return ok ? null : "an integer" + range;
  };
}
function oneOf(...values) {
  return (v) => (values.includes(v) ? null : "one of " + values.map((x) => JSON.stringify(x)).join(", "));
}
// A colour: "#RRGGBB", "#RRGGBBAA", or an integer.
const isColor = (v) =>
  (typeof v === "string" && /^#[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$/.test(v)) || Number.isInteger(v) ? null : "a colour";
const isPoint = (v) =>
  v !== null && typeof v === "object" && isNumber()(v.x) === null && isNumber()(v.y) === null ? null
                                                                                               : "a point {x, y}";
const isRect = (v) =>
  v !== null && typeof v === "object" && ["left", "top", "right", "bottom"].every((k) => isNumber()(v[k]) === null)
      ? null
      : "a rectangle {left, top, right, bottom}";
const isArray = (v) => (Array.isArray(v) ? null : "an array");

function describe(value) {
  if (value === undefined) return "undefined";
  if (typeof value === "string") return JSON.stringify(value.length > 60 ? value.slice(0, 60) + "..." : value);
  if (typeof value === "object" && value !== null) return Array.isArray(value) ? "an array" : "an object";
  return String(value);
}

// --- strict objects ------------------------------------------------------------------------------------------------

// Members of a model type: {name: {get, set, check} | {call, args}}. `args` lists the checks of the parameters, a
// parameter marked optional by a trailing "?" in its name.
function argumentSpec(spec) {
  return spec.map(([name, check]) => ({name: name.replace(/\?$/, ""), optional: name.endsWith("?"), check}));
}

// Real JS members every object answers (conversions, so a model object can be printed or compared).
const kIntrinsic = new Set(["toString", "valueOf", "constructor", "toJSON", "inspect", "then"]);

class Model {
  constructor(folder) {
    this.folder = path.resolve(folder);
    this.faults = [];
    this.faultCount = 0;
    this.scripts = [];       // in run order, as paths inside the folder
    this.scriptStack = [];   // {uri, file}
    this.documents = [];
    this.document = null;
    this.saved = null;
    this.proxies = new WeakMap();  // model state -> its proxy
    this.states = new WeakMap();   // proxy -> model state
    this.tables = new Map();       // member tables by type
    this.outputPanelState = {};
    this.context = vm.createContext({});
    const globals = {
      fl: this.wrap("fl", this.flMembers(), {}),
      FLfile: this.wrap("FLfile", this.flfileMembers(), {}),
      alert: () => {},
      confirm: () => true,
      prompt: () => null,
    };
    Object.assign(this.context, globals);
  }

  // --- faults ------------------------------------------------------------------------------------------------------

  where(stack) {
    for (const line of String(stack || "").split("\n")) {
      const m = /([^\s(]+\.jsfl):(\d+|end)(:\d+)?/.exec(line);
      if (m) return path.relative(this.folder, m[1]) + ":" + m[2];
    }
    const top = this.scriptStack[this.scriptStack.length - 1];
    return top ? top.file : "-";
  }

  fault(message, stack) {
    ++this.faultCount;
    if (this.faults.length < kFaultLimit) {
      this.faults.push({where: this.where(stack || new Error().stack), message});
    }
  }

  check(what, value, checker) {
    const expected = checker(value);
    if (expected !== null) this.fault(what + " is " + describe(value) + ", not " + expected);
    return expected === null;
  }

  // --- proxies -----------------------------------------------------------------------------------------------------

  // The script's view of a model object: every member read, written or called goes through its member table.
  wrap(type, members, state) {
    if (this.proxies.has(state)) return this.proxies.get(state);
    const model = this;
    const proxy = new Proxy(state, {
      get(target, key) {
        if (typeof key === "symbol") return undefined;
        const member = members[key];
        if (member === undefined) {
          if (kIntrinsic.has(key)) return key === "toString" ? () => "[object " + type + "]" : undefined;
          model.fault("unknown member " + type + "." + key);
          return undefined;
        }
        if (member.call) {
          const args = argumentSpec(member.args || []);
          return function (...given) {
            while (given.length > 0 && given[given.length - 1] === undefined) given.pop();
            const required = args.filter((a) => !a.optional).length;
            if (given.length > args.length || given.length < required) {
              model.fault(type + "." + key + "() takes " +
                          (required === args.length ? args.length : required + " to " + args.length) +
                          " arguments, not " + given.length);
            }
            for (let i = 0; i < Math.min(given.length, args.length); ++i) {
              if (given[i] === undefined && args[i].optional) continue;
              model.check(type + "." + key + "() argument " + args[i].name, given[i], args[i].check);
            }
            return member.call(target, ...given);
          };
        }
        return member.get ? member.get(target) : target[key];
      },
      set(target, key, value) {
        const member = typeof key === "symbol" ? undefined : members[key];
        if (member === undefined || member.call) {
          model.fault("unknown member " + type + "." + String(key) + " set");
          return true;
        }
        if (!member.set && !member.check) {
          model.fault(type + "." + key + " is read-only");
          return true;
        }
        if (member.check && !model.check(type + "." + key, value, member.check)) return true;
        if (member.set) member.set(target, value);
        else target[key] = value;
        return true;
      },
      has(target, key) {
        return typeof key === "string" && members[key] !== undefined;
      },
    });
    this.proxies.set(state, proxy);
    this.states.set(proxy, state);
    return proxy;
  }

  // The member table of a type, made once.
  table(key, make) {
    if (!this.tables.has(key)) this.tables.set(key, make());
    return this.tables.get(key);
  }

  stateOf(value) {
    return value !== null && (typeof value === "object" || typeof value === "function") ? this.states.get(value)
                                                                                          : undefined;
  }

  // An array of model objects as the script sees it: a read-only list indexed from 0.
  list(type, length, at) {
    const model = this;
    return new Proxy([], {
      get(target, key) {
        if (key === "length") return length();
        if (typeof key === "string" && /^\d+$/.test(key)) {
          const i = Number(key);
          return i < length() ? at(i) : undefined;
        }
        if (typeof key === "string" && typeof Array.prototype[key] === "function") {
          const items = [];
          for (let i = 0; i < length(); ++i) items.push(at(i));
          return Array.prototype[key].bind(items);
        }
        if (typeof key === "string" && !kIntrinsic.has(key)) model.fault("unknown member of " + type + ": " + key);
        return undefined;
      },
      set(target, key) {
        model.fault(type + " is read-only (" + String(key) + " set)");
        return true;
      },
    });
  }

  // --- files and addresses -----------------------------------------------------------------------------------------

  uriOf(file) {
    return "file://" + encodeURI(path.resolve(file));
  }

  // The path an address names: only an absolute file:/// URI names a file.
  pathOf(what, uri) {
    if (typeof uri !== "string" || !uri.startsWith("file:///")) {
      this.fault(what + " " + describe(uri) + " is no file:/// URI");
      return null;
    }
    let decoded;
    try {
      decoded = decodeURI(uri.slice("file://".length));
    } catch (e) {
      this.fault(what + " " + describe(uri) + " is not a well-formed URI");
      return null;
    }
    return path.normalize(decoded);
  }

  existingFile(what, uri) {
    const file = this.pathOf(what, uri);
    if (file === null) return null;
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) {
      this.fault(what + " " + uri + ": no such file");
      return null;
    }
    return file;
  }

  // --- running scripts ---------------------------------------------------------------------------------------------

  runFile(file) {
    const source = fs.readFileSync(file).toString("latin1");
    // An address passed as a literal (a movie's own script text inside a literal is no address: its quotes are
    // escaped).
    const literalAddress = /[(,]\s*["']file:\/\/\//;
    if (literalAddress.test(source)) {
      const line = source.slice(0, source.search(literalAddress)).split("\n").length;
      this.fault("an address written as a literal: it names the root of the disk, not the rebuild's folder",
                 path.resolve(file) + ":" + line + ":1");
    }
    this.scripts.push(path.relative(this.folder, file));
    this.scriptStack.push({uri: this.uriOf(file), file: path.relative(this.folder, file)});
    const editDepth = this.document ? this.document.edits.length : 0;
    try {
      vm.runInContext(source, this.context, {filename: path.resolve(file)});
    } catch (e) {
      this.fault("exception: " + (e && e.message ? e.message : String(e)), e && e.stack);
    }
    this.scriptStack.pop();
    if (this.document && this.document.edits.length > editDepth) {
      this.fault("the script ends with a symbol's edit mode still open (" +
                 this.document.edits[this.document.edits.length - 1].name + ")",
                 path.resolve(file) + ":" + "end");
    }
  }

  run() {
    const command = path.join(this.folder, "rebuildcommand.jsfl");
    if (!fs.existsSync(command)) {
      this.fault("no rebuildcommand.jsfl");
      return this;
    }
    this.runFile(command);
    for (const doc of this.documents) this.finishDocument(doc);
    return this;
  }

  // What the reference requires of the document as it is saved.
  finishDocument(doc) {
    for (const item of doc.items) {
      const linked = item.linkage.exportForAS || item.linkage.exportForRS || item.linkage.importForRS;
      if (linked && !item.linkage.identifier) {
        this.fault("item " + item.name +
                   " is exported for ActionScript or run-time sharing without a linkage identifier");
      }
      if (item.linkage.exportForRS && item.linkage.importForRS) {
        this.fault("item " + item.name + " is both exported and imported for run-time sharing");
      }
    }
  }

  // --- fl -------------------------------------------------------------------------------------------------------

  flMembers() {
    const model = this;
    return {
      scriptURI: {
        get() {
          const top = model.scriptStack[model.scriptStack.length - 1];
          return top ? top.uri : undefined;
        },
      },
      version: {get: () => "WIN 13,0,0,0"},
      documents: {get: () => model.documents.map((d) => model.documentProxy(d))},
      outputPanel: {get: () => model.wrap("outputPanel", model.table("outputPanel", () => model.outputPanelMembers()),
                                          model.outputPanelState)},
      runScript: {
        args: [["fileURI", isString], ["funcName?", isString], ["args?", isAny]],
        call(target, uri) {
          const file = model.existingFile("fl.runScript()", uri);
          if (file !== null) model.runFile(file);
        },
      },
      createDocument: {
        args: [["documentType?", oneOf("timeline", "presentation", "application")]],
        call: () => model.documentProxy(model.newDocument()),
      },
      openDocument: {
        args: [["fileURI", isString]],
        call(target, uri) {
          // The template's content is the installer's: it opens as a document of one empty layer.
          return model.existingFile("fl.openDocument()", uri) === null ? null
                                                                        : model.documentProxy(model.newDocument());
        },
      },
      getDocumentDOM: {call: () => (model.document ? model.documentProxy(model.document) : null)},
      saveDocument: {
        args: [["document", isAny], ["fileURI?", isString]],
        call(target, doc, uri) {
          if (!model.stateOf(doc) || !model.documents.includes(model.stateOf(doc))) {
            model.fault("fl.saveDocument() is given no document");
            return false;
          }
          if (uri !== undefined) {
            const file = model.pathOf("fl.saveDocument()", uri);
            if (file === null) return false;
            if (!fs.existsSync(path.dirname(file))) {
              model.fault("fl.saveDocument() " + uri + ": no such folder");
              return false;
            }
            model.saved = file;
          }
          return true;
        },
      },
      trace: {args: [["message", isAny]], call: () => {}},
      fileExists: {
        args: [["fileURI", isString]],
        call(target, uri) {
          const file = model.pathOf("fl.fileExists()", uri);
          return file !== null && fs.existsSync(file);
        },
      },
    };
  }

  outputPanelMembers() {
    return {
      clear: {call: () => {}},
      trace: {args: [["message", isAny]], call: () => {}},
      save: {args: [["fileURI", isString], ["bAppendToFile?", isBoolean], ["bUseSystemEncoding?", isBoolean]],
             call: () => {}},
    };
  }

  flfileMembers() {
    const model = this;
    const file = (what, uri) => model.pathOf("FLfile." + what + "()", uri);
    return {
      exists: {
        args: [["fileURI", isString]],
        call: (t, uri) => {
          const f = file("exists", uri);
          return f !== null && fs.existsSync(f);
        },
      },
      read: {
        args: [["fileOrFolderURI", isString]],
        call: (t, uri) => {
          const f = model.existingFile("FLfile.read()", uri);
          return f === null ? undefined : fs.readFileSync(f, "latin1");
        },
      },
      getSize: {
        args: [["fileURI", isString]],
        call: (t, uri) => {
          const f = file("getSize", uri);
          return f !== null && fs.existsSync(f) ? fs.statSync(f).size : 0;
        },
      },
      listFolder: {
        args: [["folderURI", isString], ["filesOrDirectories?", isString]],
        call: (t, uri) => {
          const f = file("listFolder", uri);
          return f !== null && fs.existsSync(f) ? fs.readdirSync(f) : [];
        },
      },
      platformPathToURI: {args: [["fileName", isString]], call: (t, name) => model.uriOf(name)},
      uriToPlatformPath: {args: [["fileURI", isString]], call: (t, uri) => file("uriToPlatformPath", uri)},
    };
  }

  // --- documents ---------------------------------------------------------------------------------------------------

  newDocument() {
    const doc = {
      width: 550, height: 400, frameRate: 24, backgroundColor: "#FFFFFF",
      items: [], selection: [], edits: [],  // edits: the symbols open in edit mode, innermost last
      stage: null,
    };
    doc.stage = this.newTimeline("Scene 1", null);
    this.documents.push(doc);
    this.document = doc;
    return doc;
  }

  timelineOf(doc) {
    return doc.edits.length ? doc.edits[doc.edits.length - 1].timeline : doc.stage;
  }

  documentProxy(doc) {
    return this.wrap("document", this.table("document", () => this.documentMembers()), doc);
  }

  documentMembers() {
    const model = this;
    const selected = (doc, what) => {
      doc.selection = doc.selection.filter((el) => !el.removed);
      if (doc.selection.length === 0) model.fault("document." + what + "() with nothing selected");
      return doc.selection;
    };
    return {
      width: {check: isInteger(1)},
      height: {check: isInteger(1)},
      frameRate: {check: isNumber(0.01, 120)},
      backgroundColor: {check: isColor},
      name: {get: () => "untitled"},
      library: {get: (doc) => model.wrap("library", model.table("library", () => model.libraryMembers()),
                                         doc.libraryState || (doc.libraryState = {doc}))},
      timelines: {get: (doc) => [model.timelineProxy(doc.stage)]},
      selection: {
        get: (doc) => doc.selection.filter((el) => !el.removed).map((el) => model.elementProxy(el)),
        set(doc, value) {
          if (!model.check("document.selection", value, isArray)) return;
          const elements = [];
          for (let i = 0; i < value.length; ++i) {
            const el = model.stateOf(value[i]);
            if (!el || !el.isElement) {
              model.fault("document.selection is given " + describe(value[i]) +
                          " for an element (an element taken from an empty frame?)");
            } else if (el.removed) {
              model.fault("document.selection is given an element no longer on the Stage");
            } else {
              elements.push(el);
            }
          }
          doc.selection = elements;
        },
      },
      getTimeline: {call: (doc) => model.timelineProxy(model.timelineOf(doc))},
      importFile: {
        args: [["fileURI", isString], ["importToLibrary?", isBoolean], ["showDialog?", isBoolean],
               ["showImporterUI?", isBoolean]],
        call(doc, uri, toLibrary) {
          const file = model.existingFile("document.importFile()", uri);
          if (file === null) return;
          const name = path.basename(file);
          const item = model.importedItem(name);
          if (item === null) return;
          item.file = file;
          if (doc.items.some((it) => it.name === name)) {
            model.fault("document.importFile() " + name + ": the library already holds an item of that name");
            return;
          }
          doc.items.push(item);
          if (toLibrary !== true) model.placeItem(doc, item, {x: 0, y: 0});
        },
      },
      selectNone: {call: (doc) => { doc.selection = []; }},
      selectAll: {call: (doc) => {
        const tl = model.timelineOf(doc);
        doc.selection = [];
        for (const layer of tl.layers) {
          const kf = model.spanAt(layer, tl.currentFrame);
          if (kf) doc.selection.push(...kf.elements);
        }
      }},
      moveSelectionBy: {
        args: [["distanceToMove", isPoint]],
        call(doc, d) {
          for (const el of selected(doc, "moveSelectionBy")) {
            el.matrix = [el.matrix[0], el.matrix[1], el.matrix[2], el.matrix[3], el.matrix[4] + d.x,
                         el.matrix[5] + d.y];
            if (el.pivot) el.pivot = {x: el.pivot.x + d.x, y: el.pivot.y + d.y};
          }
        },
      },
      setTransformationPoint: {
        args: [["transformationPoint", isPoint]],
        call(doc, p) {
          for (const el of selected(doc, "setTransformationPoint")) el.pivot = model.pivotOf(el, p);
        },
      },
      transformSelection: {
        args: [["a", isNumber()], ["b", isNumber()], ["c", isNumber()], ["d", isNumber()]],
        call(doc, a, b, c, d) {
          for (const el of selected(doc, "transformSelection")) {
            const p = el.pivot || model.elementCentre(el);
            const about = swf.multiply([1, 0, 0, 1, p.x, p.y],
                                       swf.multiply([a, b, c, d, 0, 0], [1, 0, 0, 1, -p.x, -p.y]));
            el.matrix = swf.multiply(about, el.matrix);
          }
        },
      },
      breakApart: {
        call(doc) {
          const shapes = [];
          for (const el of selected(doc, "breakApart")) {
            if (el.kind === "shape") {
              shapes.push(el);
              continue;
            }
            // An instance or a text breaks into the shapes it is drawn with, where they were drawn: an instance
            // into what it shows on its keyframe.
            const shown = el.kind === "instance" ? model.instanceFrame(el, 0, 0) : 0;
            const shape = model.newElement("shape", el.keyframe, {
              matrix: el.kind === "instance" ? swf.multiply(el.matrix, model.itemPlacement(el.item, shown).matrix)
                                             : el.matrix,
              source: el.kind === "instance" ? el.item : null,
              ratio: el.kind === "instance" ? model.itemPlacement(el.item, shown).ratio : null,
              localBounds: el.kind === "instance" ? model.itemPlacement(el.item).bounds || model.itemBounds(el.item)
                           : el.rect && {xmin: el.rect.left, xmax: el.rect.right, ymin: el.rect.top,
                                         ymax: el.rect.bottom},
              text: el.kind === "text" ? el : null});
            const at = el.keyframe.elements.indexOf(el);
            el.keyframe.elements.splice(at, 1, shape);
            el.removed = true;
            shapes.push(shape);
          }
          doc.selection = shapes;
        },
      },
      addNewText: {
        args: [["boundingRectangle", isRect], ["text?", isString]],
        call(doc, rect, text) {
          const kf = model.currentKeyframe(doc, "document.addNewText()");
          if (!kf) return;
          const el = model.newElement("text", kf, {text: text || "", rect,
                                                  textRuns: [model.newTextRun(text || "")]});
          kf.elements.push(el);
          doc.selection = [el];
        },
      },
      setTextString: {
        args: [["text", isString], ["startIndex?", isInteger(0)], ["endIndex?", isInteger(0)]],
        call(doc, text, start, end) {
          const texts = selected(doc, "setTextString").filter((el) => el.kind === "text");
          if (texts.length === 0) model.fault("document.setTextString() with no text field selected");
          for (const el of texts) el.textRuns = model.replaceText(el.textRuns, text, start, end);
          return texts.length > 0;
        },
      },
      setTextRectangle: {
        args: [["boundingRectangle", isRect]],
        call(doc, rect) {
          const texts = selected(doc, "setTextRectangle").filter((el) => el.kind === "text");
          for (const el of texts) el.rect = rect;
          if (texts.length === 0) model.fault("document.setTextRectangle() with no text field selected");
          return texts.length > 0;
        },
      },
      addFilter: {
        args: [["filterName", oneOf(...Object.keys(kFilterMembers))]],
        call(doc, name) {
          for (const el of model.filterable(selected(doc, "addFilter"), "addFilter")) {
            el.filters.push(model.newFilter(name));
          }
        },
      },
      getFilters: {
        call(doc) {
          const elements = model.filterable(selected(doc, "getFilters"), "getFilters");
          const filters = elements.length ? elements[0].filters : [];
          return filters.map((f) => model.filterProxy(Object.assign({}, f, {values: Object.assign({}, f.values)})));
        },
      },
      setFilters: {
        args: [["filterArray", isArray]],
        call(doc, array) {
          const filters = [];
          for (let i = 0; i < array.length; ++i) {
            const f = model.stateOf(array[i]);
            if (!f || !f.isFilter) {
              model.fault("document.setFilters() is given " + describe(array[i]) + " for a filter");
            } else {
              filters.push(f);
            }
          }
          for (const el of model.filterable(selected(doc, "setFilters"), "setFilters")) {
            el.filters = filters.map((f) => Object.assign({}, f, {values: Object.assign({}, f.values)}));
          }
        },
      },
      removeAllFilters: {
        call(doc) {
          for (const el of model.filterable(selected(doc, "removeAllFilters"), "removeAllFilters")) el.filters = [];
        },
      },
      setBlendMode: {
        args: [["mode", oneOf("normal", "layer", "multiply", "screen", "overlay", "hardlight", "lighten", "darken",
                              "difference", "add", "subtract", "invert", "alpha", "erase")]],
        call(doc, mode) {
          for (const el of selected(doc, "setBlendMode")) el.blendMode = mode;
        },
      },
      exitEditMode: {
        call(doc) {
          if (doc.edits.length) doc.edits.pop();
          doc.selection = [];
        },
      },
    };
  }

  // The selected elements that hold filters: symbol instances and text fields.
  filterable(elements, what) {
    const able = elements.filter((el) => el.kind === "text" ||
                                         (el.kind === "instance" && el.instanceType === "symbol"));
    if (able.length < elements.length) this.fault("document." + what + "() on a selection that holds no filters");
    return able;
  }

  // --- library -----------------------------------------------------------------------------------------------------

  // The item an imported file makes, named after the file: a SWF file a graphic symbol, a sound file a sound, an
  // FLV file a video, a picture a bitmap.
  importedItem(name) {
    const extension = path.extname(name).toLowerCase();
    if (extension === ".swf") return this.newSymbol(name, "graphic");
    if (extension === ".mp3" || extension === ".wav") return this.newItem(name, "sound");
    if (extension === ".flv") return this.newItem(name, "video");
    if ([".png", ".jpg", ".jpeg", ".gif", ".bmp"].includes(extension)) return this.newItem(name, "bitmap");
    this.fault("document.importFile() " + name + ": the tool imports no " + (extension || "extensionless") + " file");
    return null;
  }

  newItem(name, itemType) {
    return {name, itemType, linkage: {}, isItem: true};
  }

  newSymbol(name, symbolType) {
    const item = this.newItem(name, symbolType);
    item.symbolType = symbolType;
    item.timeline = this.newTimeline(name, item);
    return item;
  }

  findItem(doc, name) {
    return doc.items.find((it) => it.name === name);
  }

  libraryMembers() {
    const model = this;
    const itemNamed = (lib, what, name) => {
      const item = model.findItem(lib.doc, name);
      if (!item) model.fault("library." + what + "() names " + describe(name) + ", which the library does not hold");
      return item;
    };
    return {
      items: {get: (lib) => model.list("library.items", () => lib.doc.items.length,
                                       (i) => model.itemProxy(lib.doc.items[i]))},
      findItemIndex: {
        args: [["namePath", isString]],
        call(lib, name) {
          const index = lib.doc.items.findIndex((it) => it.name === name);
          if (index < 0) {
            model.fault("library.findItemIndex() names " + describe(name) + ", which the library does not hold");
          }
          return index;
        },
      },
      itemExists: {args: [["namePath", isString]], call: (lib, name) => model.findItem(lib.doc, name) !== undefined},
      addNewItem: {
        args: [["type", oneOf("video", "movie clip", "button", "graphic", "bitmap", "screen", "folder")],
               ["namePath?", isString]],
        call(lib, type, name) {
          if (name === undefined) name = "Symbol " + (lib.doc.items.length + 1);
          if (model.findItem(lib.doc, name)) return false;
          lib.doc.items.push(["movie clip", "button", "graphic"].includes(type) ? model.newSymbol(name, type)
                                                                                : model.newItem(name, type));
          return true;
        },
      },
      editItem: {
        args: [["namePath?", isString]],
        call(lib, name) {
          const item = itemNamed(lib, "editItem", name);
          if (!item) return false;
          if (!item.timeline) {
            model.fault("library.editItem() names " + name + ", which is no symbol");
            return false;
          }
          lib.doc.edits.push(item);
          lib.doc.selection = [];
          item.timeline.currentLayer = 0;
          item.timeline.currentFrame = 0;
          return true;
        },
      },
      addItemToDocument: {
        args: [["position", isPoint], ["namePath?", isString]],
        call(lib, position, name) {
          const item = itemNamed(lib, "addItemToDocument", name);
          if (!item) return false;
          return model.placeItem(lib.doc, item, position);
        },
      },
    };
  }

  // Puts an instance of a library item in the current frame of the current layer and selects it.
  placeItem(doc, item, position) {
    if (item.itemType === "sound" || item.itemType === "folder") {
      this.fault("an instance of the " + item.itemType + " " + item.name + " cannot be put on the Stage");
      return false;
    }
    if (doc.edits.includes(item)) {
      this.fault("symbol " + item.name + " is placed inside itself");
      return false;
    }
    const kf = this.currentKeyframe(doc, "library.addItemToDocument()");
    if (!kf) return false;
    const instanceType = item.timeline ? "symbol" : item.itemType;
    // The item's centre lands on the point.
    const bounds = this.itemBounds(item);
    const cx = bounds ? (bounds.xmin + bounds.xmax) / 2 : 0, cy = bounds ? (bounds.ymin + bounds.ymax) / 2 : 0;
    const el = this.newElement("instance", kf, {item, instanceType,
                                                matrix: [1, 0, 0, 1, position.x - cx, position.y - cy]});
    kf.elements.push(el);
    doc.selection = [el];
    return true;
  }

  // --- geometry (pixels) -------------------------------------------------------------------------------------------

  // The movie an imported SWF item was made of, read once; null for none or one that does not read.
  asset(item) {
    if (!item.file || path.extname(item.file).toLowerCase() !== ".swf") return null;
    if (item.assetMovie === undefined) {
      try {
        item.assetMovie = swf.readSwf(item.file);
      } catch (e) {
        if (!(e instanceof swf.SwfError)) throw e;
        item.assetMovie = null;
      }
    }
    return item.assetMovie;
  }

  // How an imported SWF item shows its character: the asset's first placement of its first frame (pixels), and
  // the bounds of that character in its own coordinates.
  itemPlacement(item, index) {
    const movie = this.asset(item);
    const frames = movie ? movie.timelines.get(0).frames : [];
    const frame = frames.length ? frames[(index || 0) % frames.length] : null;
    const entry = frame && frame.list[0];
    if (!entry) return {matrix: [1, 0, 0, 1, 0, 0], ratio: null, bounds: null};
    const b = swf.characterBounds(movie, entry.id);
    const m = entry.matrix;
    return {matrix: [m[0], m[1], m[2], m[3], m[4] / 20, m[5] / 20], ratio: entry.ratio,
            bounds: b && {xmin: b.xmin / 20, xmax: b.xmax / 20, ymin: b.ymin / 20, ymax: b.ymax / 20}};
  }

  // The frame of its symbol an instance shows at frame f of a span that starts at `start`: a graphic symbol's
  // follows the timeline that holds it from its first frame (looping, played once, or held), a movie clip's plays
  // on from its first frame, looping.
  instanceFrame(el, f, start) {
    const item = el.item;
    const movie = this.asset(item);
    const count = movie ? movie.timelines.get(0).frames.length : item.timeline ? this.frameCount(item.timeline) : 1;
    if (count <= 1) return 0;
    const elapsed = Math.max(0, f - start);
    if (item.symbolType !== "graphic") return elapsed % count;
    const first = Math.min(el.firstFrame || 0, count - 1);
    const loop = el.loop || "loop";
    if (loop === "single frame") return first;
    if (loop === "play once") return Math.min(first + elapsed, count - 1);
    return (first + elapsed) % count;
  }

  // The bounds of what an item's first frame shows, in its own coordinates: for an imported SWF asset what its
  // first frame shows through the asset's own placements, for a symbol the content of its first frame.
  itemBounds(item) {
    const movie = this.asset(item);
    if (movie) {
      let bounds = null;
      for (const e of (movie.timelines.get(0).frames[0] || {list: []}).list) {
        const b = swf.characterBounds(movie, e.id);
        if (b) bounds = swf.unionRect(bounds, swf.transformRect(e.matrix, b));
      }
      return bounds && {xmin: bounds.xmin / 20, xmax: bounds.xmax / 20, ymin: bounds.ymin / 20,
                        ymax: bounds.ymax / 20};
    }
    if (!item.timeline || item.measuring) return null;
    item.measuring = true;
    let bounds = null;
    for (const layer of item.timeline.layers) {
      if (layer.layerType === "guide") continue;
      const kf = this.spanAt(layer, 0);
      for (const el of kf ? kf.elements : []) bounds = swf.unionRect(bounds, this.elementBounds(el));
    }
    item.measuring = false;
    return bounds;
  }

  // An element's bounds in the coordinates of the timeline that holds it.
  elementBounds(el) {
    if (el.kind === "instance") {
      const b = this.itemBounds(el.item);
      return b && swf.transformRect(el.matrix, b);
    }
    if (el.kind === "text") {
      const r = el.rect;
      return r && swf.transformRect(el.matrix, {xmin: r.left, xmax: r.right, ymin: r.top, ymax: r.bottom});
    }
    return el.localBounds ? swf.transformRect(el.matrix, el.localBounds) : null;
  }

  elementCentre(el) {
    const b = this.elementBounds(el);
    return b ? {x: (b.xmin + b.xmax) / 2, y: (b.ymin + b.ymax) / 2} : {x: el.matrix[4], y: el.matrix[5]};
  }

  // The transformation point a script gives, where it stands in the timeline: for a symbol instance relative to its
  // registration point, for a text field to its top left corner, for a shape to the Stage's.
  pivotOf(el, p) {
    if (el.kind === "instance") return {x: el.matrix[4] + p.x, y: el.matrix[5] + p.y};
    if (el.kind === "text" && el.rect) {
      const m = el.matrix;
      return {x: m[0] * el.rect.left + m[2] * el.rect.top + m[4] + p.x,
              y: m[1] * el.rect.left + m[3] * el.rect.top + m[5] + p.y};
    }
    return {x: p.x, y: p.y};
  }

  itemProxy(item) {
    const type = item.timeline ? "SymbolItem" : item.itemType === "sound" ? "SoundItem"
                 : item.itemType === "video" ? "VideoItem" : "Item";
    return this.wrap(type, this.table(type, () => this.itemMembers(item)), item);
  }

  itemMembers(item) {
    const model = this;
    const linkage = (key, check) => ({
      get: (it) => it.linkage[key],
      set: (it, v) => { it.linkage[key] = v; },
      check,
    });
    const members = {
      name: {check: isString, set: (it, v) => { it.name = v; }},
      itemType: {get: (it) => it.itemType},
      linkageExportForAS: linkage("exportForAS", isBoolean),
      linkageExportForRS: linkage("exportForRS", isBoolean),
      linkageImportForRS: linkage("importForRS", isBoolean),
      linkageExportInFirstFrame: {
        get: (it) => it.linkage.exportInFirstFrame,
        set(it, v) {
          if (v && !it.linkage.exportForAS && !it.linkage.exportForRS) {
            model.fault("item " + it.name + ": linkageExportInFirstFrame set before it is exported for " +
                        "ActionScript or run-time sharing");
          }
          it.linkage.exportInFirstFrame = v;
        },
        check: isBoolean,
      },
      linkageIdentifier: linkage("identifier", isString),
      linkageURL: linkage("url", isString),
      linkageClassName: linkage("className", isString),
      linkageBaseClass: linkage("baseClass", isString),
    };
    if (item.timeline) {
      members.symbolType = {check: oneOf("movie clip", "button", "graphic"),
                            set: (it, v) => { it.symbolType = v; it.itemType = v; }};
      members.timeline = {get: (it) => model.timelineProxy(it.timeline)};
    }
    if (item.itemType === "sound") {
      members.compressionType = {check: oneOf("Default", "ADPCM", "MP3", "Raw", "Speech")};
    }
    return members;
  }

  // --- timelines ---------------------------------------------------------------------------------------------------

  newTimeline(name, item) {
    const tl = {name, item, layers: [], currentLayer: 0, currentFrame: 0, layerNumber: 0};
    tl.layers.push(this.newLayer(tl, undefined, "normal", 1));
    return tl;
  }

  // A new layer holds one empty keyframe spanning `length` frames.
  newLayer(tl, name, layerType, length) {
    ++tl.layerNumber;
    return {name: name === undefined ? "Layer " + tl.layerNumber : name, layerType, parentLayer: null, length,
            keyframes: [this.newKeyframe(0)], timeline: tl};
  }

  newKeyframe(start) {
    return {start, elements: [], props: {name: "", labelType: "none", actionScript: "", soundName: "",
                                         soundSync: "event", soundLoopMode: "repeat", soundLoop: 1,
                                         soundEffect: "none", tweenType: "none", tweenEasing: 0}};
  }

  frameCount(tl) {
    return Math.max(1, ...tl.layers.map((l) => l.length));
  }

  // The keyframe whose span holds frame f, or null past the layer's end.
  spanAt(layer, f) {
    if (f < 0 || f >= layer.length) return null;
    let found = null;
    for (const kf of layer.keyframes) {
      if (kf.start > f) break;
      found = kf;
    }
    return found;
  }

  currentLayer(tl, what) {
    const layer = tl.layers[tl.currentLayer];
    if (!layer) this.fault(what + " with no current layer");
    return layer;
  }

  // The keyframe of the current frame of the current layer, where new elements go.
  currentKeyframe(doc, what) {
    const tl = this.timelineOf(doc);
    const layer = this.currentLayer(tl, what);
    if (!layer) return null;
    const kf = this.spanAt(layer, tl.currentFrame);
    if (!kf) this.fault(what + ": layer " + layer.name + " has no frame " + tl.currentFrame);
    return kf;
  }

  // Makes frame f of a layer a keyframe: blank, or holding copies of the span's elements. Frames past the layer's
  // end are added.
  makeKeyframe(layer, f, blank) {
    if (f >= layer.length) layer.length = f + 1;
    const span = this.spanAt(layer, f);
    if (span.start === f) {
      if (blank) {
        for (const el of span.elements) el.removed = true;
        span.elements = [];
      }
      return span;
    }
    const kf = this.newKeyframe(f);
    if (!blank) kf.elements = span.elements.map((el) => this.copyElement(el, kf));
    layer.keyframes.splice(layer.keyframes.indexOf(span) + 1, 0, kf);
    return kf;
  }

  frameRange(tl, what, start, end) {
    if (start === undefined) start = tl.currentFrame;
    if (end === undefined) end = start + 1;
    if (end <= start) this.fault(what + " of the empty range " + start + " to " + end);
    return [start, end];
  }

  timelineProxy(tl) {
    return this.wrap("timeline", this.table("timeline", () => this.timelineMembers()), tl);
  }

  timelineMembers() {
    const model = this;
    const frameArgs = [["startFrameIndex?", isInteger(0)], ["endFrameIndex?", isInteger(0)]];
    const convert = (blank, what) => ({
      args: frameArgs,
      call(tl, start, end) {
        const layer = model.currentLayer(tl, "timeline." + what + "()");
        if (!layer) return;
        [start, end] = model.frameRange(tl, "timeline." + what + "()", start, end);
        for (let f = start; f < end; ++f) model.makeKeyframe(layer, f, blank);
        tl.currentFrame = start;
      },
    });
    return {
      layers: {get: (tl) => model.list("timeline.layers", () => tl.layers.length,
                                       (i) => model.layerProxy(tl.layers[i]))},
      layerCount: {get: (tl) => tl.layers.length},
      frameCount: {get: (tl) => model.frameCount(tl)},
      name: {check: isString},
      libraryItem: {get: (tl) => (tl.item ? model.itemProxy(tl.item) : null)},
      currentLayer: {check: isInteger(0), set(tl, v) {
        if (v >= tl.layers.length) model.fault("timeline.currentLayer is " + v + ", past the last layer");
        else tl.currentLayer = v;
      }},
      currentFrame: {check: isInteger(0), set: (tl, v) => { tl.currentFrame = v; }},
      addNewLayer: {
        args: [["name?", isString], ["layerType?", oneOf("normal", "guide", "guided", "mask", "masked", "folder")],
               ["bAddAbove?", isBoolean]],
        call(tl, name, layerType, above) {
          const at = above === false ? tl.currentLayer + 1 : tl.currentLayer;
          tl.layers.splice(at, 0, model.newLayer(tl, name, layerType || "normal", model.frameCount(tl)));
          tl.currentLayer = at;
          tl.currentFrame = 0;
          return at;
        },
      },
      setSelectedLayers: {
        args: [["index", isInteger(0)], ["bReplaceCurrentSelection?", isBoolean]],
        call(tl, index) {
          if (index >= tl.layers.length) {
            model.fault("timeline.setSelectedLayers() of layer " + index + " of " + tl.layers.length);
            return;
          }
          tl.currentLayer = index;
          tl.currentFrame = 0;
        },
      },
      findLayerIndex: {
        args: [["name", isString]],
        call(tl, name) {
          const found = [];
          tl.layers.forEach((layer, i) => { if (layer.name === name) found.push(i); });
          return found.length ? found : undefined;
        },
      },
      convertToBlankKeyframes: convert(true, "convertToBlankKeyframes"),
      convertToKeyframes: convert(false, "convertToKeyframes"),
      clearKeyframes: {
        args: frameArgs,
        call(tl, start, end) {
          const layer = model.currentLayer(tl, "timeline.clearKeyframes()");
          if (!layer) return;
          [start, end] = model.frameRange(tl, "timeline.clearKeyframes()", start, end);
          layer.keyframes = layer.keyframes.filter((kf) => {
            const cleared = kf.start >= start && kf.start < end;
            if (cleared) for (const el of kf.elements) el.removed = true;
            if (cleared && kf.start === 0) kf.elements = [];
            return !cleared || kf.start === 0;
          });
          tl.currentFrame = start;
        },
      },
      createMotionTween: {
        args: frameArgs,
        call(tl, start, end) {
          const layer = model.currentLayer(tl, "timeline.createMotionTween()");
          if (!layer) return;
          [start, end] = model.frameRange(tl, "timeline.createMotionTween()", start, end);
          for (const kf of layer.keyframes) if (kf.start >= start && kf.start < end) kf.props.tweenType = "motion";
        },
      },
      insertFrames: {
        args: [["numFrames?", isInteger(0)], ["bAllLayers?", isBoolean], ["frameNumIndex?", isInteger(0)]],
        call(tl, count, allLayers, at) {
          if (count === undefined) count = 1;
          if (at === undefined) at = tl.currentFrame;
          const layers = allLayers ? tl.layers : [model.currentLayer(tl, "timeline.insertFrames()")].filter(Boolean);
          for (const layer of layers) {
            for (const kf of layer.keyframes) if (kf.start > at) kf.start += count;
            layer.length = Math.max(layer.length, at + 1) + count;
          }
        },
      },
      setSelectedFrames: {
        args: [["startFrameIndex", isAny], ["endFrameIndex?", isAny], ["bReplaceCurrentSelection?", isBoolean]],
        call(tl, first, second) {
          if (Array.isArray(first)) {
            if (first.length !== 3 || !first.every((v) => Number.isInteger(v) && v >= 0)) {
              model.fault("timeline.setSelectedFrames() selection list is not three frame indexes");
              return;
            }
            if (second !== undefined) {
              model.check("timeline.setSelectedFrames() bReplaceCurrentSelection", second, isBoolean);
            }
            if (first[2] <= first[1]) {
              model.fault("timeline.setSelectedFrames() of the empty range " + first[1] + " to " + first[2]);
            }
            if (first[0] >= tl.layers.length) model.fault("timeline.setSelectedFrames() of layer " + first[0]);
            else tl.currentLayer = first[0];
            tl.currentFrame = first[1];
            return;
          }
          if (!model.check("timeline.setSelectedFrames() startFrameIndex", first, isInteger(0)) ||
              !model.check("timeline.setSelectedFrames() endFrameIndex", second, isInteger(0))) {
            return;
          }
          if (second <= first) {
            model.fault("timeline.setSelectedFrames() of the empty range " + first + " to " + second);
          }
          tl.currentFrame = first;
        },
      },
    };
  }

  layerProxy(layer) {
    return this.wrap("layer", this.table("layer", () => this.layerMembers()), layer);
  }

  layerMembers() {
    const model = this;
    return {
      name: {check: isString},
      frameCount: {get: (layer) => layer.length},
      locked: {check: isBoolean},
      visible: {check: isBoolean},
      layerType: {check: oneOf("normal", "guide", "guided", "mask", "masked", "folder"),
                  set(layer, v) {
                    if (v === "masked" && (!layer.parentLayer || layer.parentLayer.layerType !== "mask")) {
                      model.fault("layer " + layer.name + " made masked without a mask layer as its parent");
                    }
                    layer.layerType = v;
                  }},
      parentLayer: {
        get: (layer) => (layer.parentLayer ? model.layerProxy(layer.parentLayer) : null),
        set(layer, v) {
          const parent = v === null ? null : model.stateOf(v);
          if (v !== null && (!parent || !parent.keyframes)) {
            model.fault("layer.parentLayer is given " + describe(v) + " for a layer");
            return;
          }
          if (parent) {
            const layers = layer.timeline.layers;
            if (parent.timeline !== layer.timeline || layers.indexOf(parent) > layers.indexOf(layer)) {
              model.fault("layer " + layer.name + ": its parent " + parent.name + " does not precede it");
              return;
            }
            if (!["mask", "guide", "folder"].includes(parent.layerType)) {
              model.fault("layer " + layer.name + ": its parent " + parent.name + " is a " + parent.layerType +
                          " layer, not a mask, guide or folder");
              return;
            }
          }
          layer.parentLayer = parent;
        },
      },
      frames: {get: (layer) => model.list("layer.frames", () => layer.length, (i) => model.frameProxy(layer, i))},
    };
  }

  // --- frames ------------------------------------------------------------------------------------------------------

  frameProxy(layer, index) {
    // A frame is seen through the keyframe whose span holds it; a view is made a read.
    return this.wrap("frame", this.table("frame", () => this.frameMembers()), {layer, index});
  }

  frameMembers() {
    const model = this;
    const span = (frame) => model.spanAt(frame.layer, frame.index);
    const keyed = (key, check, extra) => ({
      get: (frame) => span(frame).props[key],
      set(frame, v) {
        const kf = span(frame);
        if (kf.start !== frame.index) {
          model.fault("frame " + frame.index + " of layer " + frame.layer.name + " is not a keyframe: its " + key +
                      " would be set on the keyframe at " + kf.start);
        }
        if (extra && !extra(kf, v)) return;
        kf.props[key] = v;
      },
      check,
    });
    return {
      startFrame: {get: (frame) => span(frame).start},
      duration: {get: (frame) => {
        const layer = frame.layer, kf = span(frame), next = layer.keyframes[layer.keyframes.indexOf(kf) + 1];
        return (next ? next.start : layer.length) - kf.start;
      }},
      elements: {get: (frame) => span(frame).elements.map((el) => model.elementProxy(el))},
      isEmpty: {call: (frame) => span(frame).elements.length === 0},
      name: keyed("name", isString),
      labelType: keyed("labelType", oneOf("none", "name", "comment", "anchor")),
      actionScript: keyed("actionScript", isString),
      soundName: keyed("soundName", isString, (kf, v) => {
        const doc = model.document;
        const item = doc && model.findItem(doc, v);
        if (v !== "" && (!item || item.itemType !== "sound")) {
          model.fault("frame.soundName names " + describe(v) + ", which is no sound item of the library");
          return false;
        }
        return true;
      }),
      soundSync: keyed("soundSync", oneOf("event", "stop", "start", "stream")),
      soundLoopMode: keyed("soundLoopMode", oneOf("repeat", "loop")),
      soundLoop: keyed("soundLoop", isInteger(0)),
      soundEffect: keyed("soundEffect", oneOf("none", "left channel", "right channel", "fade left to right",
                                              "fade right to left", "fade in", "fade out", "custom")),
      tweenEasing: keyed("tweenEasing", isInteger(-100, 100)),
      tweenType: keyed("tweenType", oneOf("motion", "shape", "none"), (kf, v) => {
        if (v === "shape" && (kf.elements.length === 0 || kf.elements.some((el) => el.kind !== "shape"))) {
          const other = kf.elements.find((el) => el.kind !== "shape");
          model.fault("frame.tweenType 'shape' on a keyframe that holds " +
                      (other ? (/^[aeiou]/.test(other.kind) ? "an " : "a ") + other.kind + " (break it apart first)"
                             : "nothing"));
        }
        return true;
      }),
    };
  }

  // --- elements ----------------------------------------------------------------------------------------------------

  newElement(kind, keyframe, fields) {
    return Object.assign({isElement: true, kind, keyframe, removed: false, name: "", filters: [],
                          color: {}, textRuns: [], props: {}, matrix: [1, 0, 0, 1, 0, 0], pivot: null}, fields);
  }

  copyElement(el, keyframe) {
    const filters = el.filters.map((f) => Object.assign({}, f, {values: Object.assign({}, f.values)}));
    return Object.assign({}, el, {keyframe, removed: false, filters, color: Object.assign({}, el.color),
                                  props: Object.assign({}, el.props), matrix: el.matrix.slice(),
                                  textRuns: el.textRuns.map((r) => ({characters: r.characters,
                                                                     attrs: Object.assign({}, r.attrs)}))});
  }

  newTextRun(text, attrs) {
    return {characters: text, attrs: Object.assign({}, attrs || {})};
  }

  // The runs of a text once the characters from `start` to `end` (the whole text by default) are replaced: the new
  // characters take the format of the first one they replace (of the one before them where they replace none), and
  // a field left empty keeps the format of its first run.
  replaceText(runs, text, start, end) {
    const length = runs.reduce((n, r) => n + r.characters.length, 0);
    start = start === undefined ? 0 : Math.min(start, length);
    end = end === undefined ? length : Math.max(start, Math.min(end, length));
    const before = [], after = [];
    let at = 0, format = runs.length ? runs[0].attrs : {};
    for (const run of runs) {
      const from = at, to = at + run.characters.length;
      at = to;
      if (from < start) before.push(this.newTextRun(run.characters.slice(0, start - from), run.attrs));
      if (to > end) after.push(this.newTextRun(run.characters.slice(Math.max(0, end - from)), run.attrs));
      if (from <= start && (start < to || (start === to && start === end))) format = run.attrs;
    }
    const out = before.filter((r) => r.characters.length > 0);
    if (text.length > 0) out.push(this.newTextRun(text, format));
    out.push(...after.filter((r) => r.characters.length > 0));
    return out.length ? out : [this.newTextRun("", format)];
  }

  elementProxy(el) {
    const type = el.kind === "text" ? "Text" : el.kind === "shape" ? "Shape"
                 : el.instanceType === "symbol" ? "SymbolInstance" : "Instance";
    return this.wrap(type, this.table(type, () => this.elementMembers(el)), el);
  }

  elementMembers(el) {
    const model = this;
    const members = {
      elementType: {get: (e) => e.kind},
      name: {check: isString, set(e, v) {
        if (e.kind === "shape") model.fault("element.name set on a shape, which has none");
        e.name = v;
      }},
      // An element's position: its registration point, where its matrix puts its origin.
      x: {check: isNumber(), set: (e, v) => { e.matrix = e.matrix.slice(); e.matrix[4] = v; }, get: (e) => e.matrix[4]},
      y: {check: isNumber(), set: (e, v) => { e.matrix = e.matrix.slice(); e.matrix[5] = v; }, get: (e) => e.matrix[5]},
      locked: {check: isBoolean},
    };
    if (el.kind === "instance") {
      members.instanceType = {get: (e) => e.instanceType};
      members.libraryItem = {get: (e) => model.itemProxy(e.item)};
    }
    if (el.kind === "instance" && el.instanceType === "symbol") {
      const colorPart = (key, check) => ({get: (e) => e.color[key], set: (e, v) => { e.color[key] = v; }, check});
      for (const channel of ["Red", "Green", "Blue", "Alpha"]) {
        members["color" + channel + "Percent"] = colorPart(channel + "Percent", isNumber(-100, 100));
        members["color" + channel + "Amount"] = colorPart(channel + "Amount", isInteger(-255, 255));
      }
      members.colorMode = {check: oneOf("none", "brightness", "tint", "alpha", "advanced")};
      members.actionScript = {check: isString, set(e, v) {
        if (e.item.symbolType === "graphic") model.fault("symbolInstance.actionScript set on a graphic instance");
        e.actionScript = v;
      }};
      members.buttonTracking = {check: oneOf("button", "menu"), set(e, v) {
        if (e.item.symbolType !== "button") {
          model.fault("symbolInstance.buttonTracking set on an instance of the " + e.item.symbolType + " " +
                      e.item.name);
        }
        e.buttonTracking = v;
      }};
      members.symbolType = {check: oneOf("movie clip", "button", "graphic")};
      members.blendMode = {check: oneOf("normal", "layer", "multiply", "screen", "overlay", "hardlight", "lighten",
                                        "darken", "difference", "add", "subtract", "invert", "alpha", "erase")};
      members.cacheAsBitmap = {check: isBoolean};
      members.firstFrame = {check: isInteger(0)};
      members.loop = {check: oneOf("loop", "play once", "single frame")};
      members.visible = {check: isBoolean};
    }
    if (el.kind === "text") {
      const staticText = (what) => (e, v) => {
        if (e.textType === "static") model.fault("text." + what + " set on static text");
        e[what] = v;
      };
      Object.assign(members, {
        textType: {check: oneOf("static", "dynamic", "input"), get: (e) => e.textType || "static"},
        border: {check: isBoolean, set: staticText("border")},
        lineType: {check: oneOf("single line", "multiline", "multiline no wrap", "password"), set(e, v) {
          if ((e.textType || "static") === "static") model.fault("text.lineType set on static text");
          if (v === "password" && e.textType !== "input") {
            model.fault("text.lineType 'password' on text that is not input text");
          }
          e.lineType = v;
        }},
        autoExpand: {check: isBoolean},
        fontRenderingMode: {check: oneOf("device", "bitmap", "standard", "advanced", "customThicknessSharpness")},
        antiAliasThickness: {check: isNumber(-200, 200)},
        antiAliasSharpness: {check: isNumber(-400, 400)},
        renderAsHTML: {check: isBoolean},
        variableName: {check: isString, set: staticText("variableName")},
        selectable: {check: isBoolean},
        scrollable: {check: isBoolean},
        maxCharacters: {check: isInteger(0)},
        length: {get: (e) => e.textRuns.reduce((n, r) => n + r.characters.length, 0)},
        textRuns: {get: (e) => e.textRuns.map((run) => model.textRunProxy(run))},
      });
    }
    return members;
  }

  textRunProxy(run) {
    const model = this;
    return this.wrap("textRun", this.table("textRun", () => ({
      characters: {check: isString},
      textAttrs: {get: (r) => model.wrap("textAttrs", model.table("textAttrs", () => model.textAttrsMembers()),
                                         r.attrs)},
    })), run);
  }

  textAttrsMembers() {
    return {
      size: {check: isNumber(0)},
      face: {check: isString},
      bold: {check: isBoolean},
      italic: {check: isBoolean},
      lineSpacing: {check: isNumber()},
      indent: {check: isNumber()},
      leftMargin: {check: isNumber(0)},
      rightMargin: {check: isNumber(0)},
      alignment: {check: oneOf("left", "center", "right", "justify")},
      fillColor: {check: isColor},
      letterSpacing: {check: isNumber()},
      autoKern: {check: isBoolean},
      characterPosition: {check: oneOf("normal", "subscript", "superscript")},
      url: {check: isString},
      target: {check: isString},
    };
  }

  // --- filters -----------------------------------------------------------------------------------------------------

  newFilter(name) {
    return {isFilter: true, name, values: {enabled: true}};
  }

  filterProxy(filter) {
    return this.wrap(filter.name, this.table("filter " + filter.name, () => {
      const members = {name: {get: (f) => f.name}, enabled: {get: (f) => f.values.enabled, check: isBoolean,
                                                              set: (f, v) => { f.values.enabled = v; }}};
      for (const key of kFilterMembers[filter.name] || []) {
        members[key] = {get: (f) => f.values[key], set: (f, v) => { f.values[key] = v; }, check: kFilterChecks[key]};
      }
      return members;
    }), filter);
  }
}

// The properties of each kind of filter, and their values.
const kFilterMembers = {
  adjustColorFilter: ["brightness", "contrast", "saturation", "hue"],
  bevelFilter: ["angle", "blurX", "blurY", "distance", "highlightColor", "knockout", "quality", "shadowColor",
                "strength", "type"],
  blurFilter: ["blurX", "blurY", "quality"],
  dropShadowFilter: ["angle", "blurX", "blurY", "color", "distance", "hideObject", "inner", "knockout", "quality",
                     "strength"],
  glowFilter: ["blurX", "blurY", "color", "inner", "knockout", "quality", "strength"],
  gradientBevelFilter: ["angle", "blurX", "blurY", "distance", "knockout", "quality", "strength", "type",
                        "colorArray", "posArray"],
  gradientGlowFilter: ["angle", "blurX", "blurY", "distance", "knockout", "quality", "strength", "type",
                       "colorArray", "posArray"],
};
const kFilterChecks = {
  angle: isNumber(0, 360),
  blurX: isNumber(0, 255),
  blurY: isNumber(0, 255),
  brightness: isNumber(-100, 100),
  color: isColor,
  contrast: isNumber(-100, 100),
  distance: isNumber(-255, 255),
  highlightColor: isColor,
  hideObject: isBoolean,
  hue: isNumber(-180, 180),
  inner: isBoolean,
  knockout: isBoolean,
  quality: oneOf("low", "medium", "high"),
  saturation: isNumber(-100, 100),
  shadowColor: isColor,
  strength: isInteger(0, 25500),
  type: oneOf("inner", "outer", "full"),
  colorArray: (v) => (Array.isArray(v) && v.every((c) => isColor(c) === null) ? null : "an array of colours"),
  posArray: (v) => (Array.isArray(v) && v.every((p) => isInteger(0, 255)(p) === null)
                        ? null
                        : "an array of positions 0 to 255"),
};

// Runs the rebuild in `folder` from its command script. The result: the faults (the first ones, each with the
// script and line), how many there were, the scripts run, the library items of the document and the file saved.
function runRebuild(folder) {
  const model = new Model(folder).run();
  const doc = model.document;
  return {
    faults: model.faults,
    faultCount: model.faultCount,
    scripts: model.scripts,
    items: doc ? doc.items.map((it) => it.name) : [],
    saved: model.saved,
    document: doc,
    model,
  };
}

module.exports = {runRebuild};
