#include "tests/support/hostile_movies.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "tests/actionscript/action_asm.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/support/abc_writer.h"
#include "tests/support/shape_builder.h"

namespace testing_support {

namespace {

using as3_test::U30;

// trace(<the string at index s>) as AVM2 code.
Bytes TraceString(uint32_t s) {
  Bytes out = {0x5D};
  U30(out, as3_test::kMnTrace);
  out.push_back(0x2C);
  U30(out, s);
  out.push_back(0x4F);
  U30(out, as3_test::kMnTrace);
  out.push_back(1);
  return out;
}

// push "a", then dup and add 34 times: a text of 2^34 operands; trace it, then trace("after").
HostileMovie As1DupAddChain() {
  as_test::CAsm a;
  a.Str("a");
  for (int k = 0; k < 34; ++k) a.Op(0x4C).Op(0x0A);
  a.Op(0x26).Trace("after");
  return {"as1_dup_add_chain", ActionMovie(a.Build())};
}

// trace(getProperty("", f)) for floats no integer holds: each names no property.
HostileMovie As1FloatPropertyIndexes() {
  as_test::CAsm a;
  for (const float f : {1e21f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    a.Str("").Flt(f).Op(0x22).Op(0x26);
  return {"as1_float_property_index", ActionMovie(a.Build())};
}

// The same in AVM2: pushstring, then dup and add 34 times.
HostileMovie As3DupAddChain() {
  as3_test::AbcFixture f;
  f.extraStrings = {"a", "after"};
  f.methods.push_back({"run", {}});
  const uint32_t a = as3_test::FirstExtraString(f);
  Bytes code = {0x5D};
  U30(code, as3_test::kMnTrace);
  code.push_back(0x2C);
  U30(code, a);
  for (int k = 0; k < 34; ++k) code.insert(code.end(), {0x2A, 0xA0});
  code.push_back(0x4F);
  U30(code, as3_test::kMnTrace);
  code.push_back(1);
  const Bytes after = TraceString(a + 1);
  code.insert(code.end(), after.begin(), after.end());
  code.push_back(0x47);
  f.methods[0].code = code;
  return {"as3_dup_add_chain", AbcMovie(as3_test::BuildAbc(f))};
}

// Calls, arrays, objects and vector types whose counts reach far past the bottom of an empty stack, 200 of each:
// what is missing reads as undefined, and costs nothing to take (once 2^16 operands each).
HostileMovie As3CountsPastTheStack() {
  as3_test::AbcFixture f;
  f.methods.push_back({"run", {}});
  Bytes code;
  for (int k = 0; k < 200; ++k) {
    code.push_back(0x4F);  // callpropvoid trace
    U30(code, as3_test::kMnTrace);
    U30(code, 0xFFFF);
    for (const uint8_t op : {0x56, 0x55, 0x53}) {  // newarray, newobject, applytype; then pop
      code.push_back(op);
      U30(code, 0xFFFF);
      code.push_back(0x29);
    }
  }
  code.push_back(0x47);
  f.methods[0].code = code;
  return {"as3_counts_past_the_stack", AbcMovie(as3_test::BuildAbc(f))};
}

// n methods, each creating the next twice (newfunction) and dropping it or keeping it in a local.
HostileMovie NestedFunctionChain(const std::string& name, int n, bool keep) {
  as3_test::AbcFixture f;
  for (int k = 0; k < n; ++k) {
    Bytes code;
    for (int twice = 0; k + 1 < n && twice < 2; ++twice) {
      code.push_back(0x40);
      U30(code, static_cast<uint32_t>(k + 2));  // method 0 is the constructor
      code.push_back(keep ? 0xD6 : 0x29);       // setlocal2 or pop
    }
    code.push_back(0x47);
    f.methods.push_back({"f" + std::to_string(k), code});
  }
  return {name, AbcMovie(as3_test::BuildAbc(f))};
}

// Classes whose static traits hold class traits: the first class names itself; each later one names the one
// before it twice (2^n class texts, were each written where it is named).
HostileMovie NestedClasses(const std::string& name, int n) {
  CAbcWriter abc;
  const uint32_t object = abc.Name("Object");
  uint32_t last = 0;
  for (int k = 0; k < n; ++k) {
    const uint32_t className = abc.Name("C" + std::to_string(k));
    const uint32_t iinit = abc.Method(), cinit = abc.Method();
    abc.Body(iinit, {0xD0, 0x30, 0x47});
    abc.Body(cinit, {0x47});
    const CAbcWriter::Trait named{abc.Name(k == 0 ? "Self" : "Inner"), CAbcWriter::kClass, k == 0 ? 0u : last};
    std::vector<CAbcWriter::Trait> statics = {named};
    if (k > 0) statics.push_back({abc.Name("Again"), CAbcWriter::kClass, last});
    last = abc.Class(className, object, 0x01, iinit, {}, cinit, statics);
    if (k + 1 == n) {
      const uint32_t init = abc.Method();
      abc.Body(init, {0x47});
      abc.Script(init, {{className, CAbcWriter::kClass, last}});
    }
  }
  return {name, AbcMovie(abc.Build())};
}

// DoABC tags whose bodies the loader refuses (none, and one byte: no room for the flags), kept as their bytes under
// the DoABC code.
HostileMovie AbcRefusedBodies() {
  return {"abc_refused_bodies", Movie({Tag(69, {0x08, 0, 0, 0}), Tag(82, {}), Tag(82, {1}), Tag(1, {}), Tag(0, {})})};
}

// A DefineBitsLossless2 announcing 4433 x 53517 pixels (905 MB) whose data inflates to one row, drawn by a shape
// on the stage.
HostileMovie LosslessRowsBeyondItsData() {
  Bytes bits = LosslessTag(1, 4433, 1);
  const size_t height = ((bits[0] & 0x3F) == 0x3F ? 6 : 2) + 5;  // after the tag header, id, format and width
  bits[height] = 53517 & 0xFF, bits[height + 1] = 53517 >> 8;
  FillStyleRecord fill;
  fill.m_nType = FillClippedBitmap;
  fill.m_nBitmapID = 1;
  const Bytes shape = Shape(2, Rect(0, 2000, 0, 2000), {fill}, {}, {Box(0, 0, 2000, 2000, 1)});
  return {"lossless_rows_beyond_its_data", Movie({bits, shape, Tag(26, {0x02, 1, 0, 2, 0}), Tag(1, {}), Tag(0, {})})};
}

// A DefineFont2 of 8 bytes, kept as its bytes, announcing 65 535 glyphs: its SWF once showed each in a frame.
HostileMovie FontGlyphsBeyondItsBody() {
  return {"font_glyphs_beyond_its_body", Movie({Tag(48, {1, 0, 0, 0, 1, 'F', 0xFF, 0xFF}), Tag(1, {}), Tag(0, {})})};
}

}  // namespace

Bytes ActionMovie(const Bytes& actions) {
  return Movie({Tag(12, actions), Tag(1, {}), Tag(0, {})}, 8);
}

Bytes AbcMovie(const Bytes& abc) {
  Bytes body = {1, 0, 0, 0};  // lazy initialisation
  const Bytes payload = as3_test::Payload(abc);
  body.insert(body.end(), payload.begin(), payload.end());
  return Movie({Tag(69, {0x08, 0, 0, 0}), Tag(82, body), Tag(1, {}), Tag(0, {})});
}

const std::vector<HostileMovie>& HostileMovies() {
  static const std::vector<HostileMovie> movies = {
      As1DupAddChain(),
      As1FloatPropertyIndexes(),
      As3DupAddChain(),
      As3CountsPastTheStack(),
      // 2^30 bodies to decompile; 2^12 and a text of 1 MB that the budget once cut as if it were many times larger
      NestedFunctionChain("as3_nested_function_chain", 30, false),
      NestedFunctionChain("as3_nested_function_chain_kept", 12, true),
      NestedClasses("as3_class_contains_itself", 1),
      NestedClasses("as3_nested_classes", 40),
      AbcRefusedBodies(),
      LosslessRowsBeyondItsData(),
      FontGlyphsBeyondItsBody(),
  };
  static const std::vector<HostileMovie> all = [] {
    std::vector<HostileMovie> list = movies;
    // the inputs the fuzz targets found, as files: found_NAME
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TARNWICK_TESTS_DIR "/support/found")) {
      if (entry.path().extension() == ".swf") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) list.push_back({"found_" + file.stem().string(), ReadFile(file.string())});
    return list;
  }();
  return all;
}

const Bytes& HostileMovieBytes(std::string_view name) {
  for (const HostileMovie& movie : HostileMovies()) {
    if (movie.name == name) return movie.bytes;
  }
  throw std::out_of_range("no hostile movie " + std::string(name));
}

}  // namespace testing_support
