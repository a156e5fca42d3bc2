/*
 * Builds, at compile time, the table that maps each of the 256 action codes to its mnemonic,
 * operand layout, stack effect and handler family, and serves it through Avm1Info. The rows below
 * name only the defined actions, in any order; MakeTable scatters them into a fixed array indexed
 * by the code byte, so a lookup is a single index with no search. A code that no row names keeps a
 * default row: empty name, no operands, zero pops and pushes, the Unknown family. Since the table
 * is a constant, it needs no setup call and is ready even while other files are being initialized.
 */
#include "engine/actionscript/as1/action_table.h"

namespace {

using O = Avm1Operands;
using F = Avm1Family;
// Short alias for kAvm1Varies (-1), used in the pops or pushes column where the count comes from
// the stack at run time, e.g. the argument count CallFunction pops first.
constexpr int8_t V = kAvm1Varies;

// Pairs an action with its row so that the list needs no particular order or gaps for undefined
// codes; the code is used only as the index in MakeTable.
struct Row {
  // Its underlying byte is the table index, e.g. Push (0x96) lands at entry 150.
  Avm1Op op;
  // Copied whole into the table entry.
  Avm1OpInfo info;
};

// name, operands, pops, pushes, family
constexpr Row kRows[] = {
    {Avm1Op::End, {"end", O::None, 0, 0, F::Control}},
    {Avm1Op::NextFrame, {"nextFrame", O::None, 0, 0, F::Timeline}},
    {Avm1Op::PrevFrame, {"prevFrame", O::None, 0, 0, F::Timeline}},
    {Avm1Op::Play, {"play", O::None, 0, 0, F::Timeline}},
    {Avm1Op::Stop, {"stop", O::None, 0, 0, F::Timeline}},
    {Avm1Op::ToggleQuality, {"toggleQuality", O::None, 0, 0, F::Timeline}},
    {Avm1Op::StopSounds, {"stopSounds", O::None, 0, 0, F::Timeline}},
    {Avm1Op::Add, {"add", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::Subtract, {"subtract", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::Multiply, {"multiply", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::Divide, {"divide", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::Equals, {"equals", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Less, {"less", O::None, 2, 1, F::Comparison}},
    {Avm1Op::And, {"and", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Or, {"or", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Not, {"not", O::None, 1, 1, F::Comparison}},
    {Avm1Op::StringEquals, {"stringEquals", O::None, 2, 1, F::Comparison}},
    {Avm1Op::StringLength, {"stringLength", O::None, 1, 1, F::Functions}},
    {Avm1Op::StringExtract, {"stringExtract", O::None, 3, 1, F::Functions}},
    {Avm1Op::Pop, {"pop", O::None, 1, 0, F::Stack}},
    {Avm1Op::ToInteger, {"toInteger", O::None, 1, 1, F::Functions}},
    {Avm1Op::GetVariable, {"getVariable", O::None, 1, 1, F::Variables}},
    {Avm1Op::SetVariable, {"setVariable", O::None, 2, 0, F::Variables}},
    {Avm1Op::SetTarget2, {"setTarget2", O::None, 1, 0, F::Control}},
    {Avm1Op::StringAdd, {"stringAdd", O::None, 2, 1, F::Functions}},
    {Avm1Op::GetProperty, {"getProperty", O::None, 2, 1, F::Members}},
    {Avm1Op::SetProperty, {"setProperty", O::None, 3, 0, F::Members}},
    {Avm1Op::CloneSprite, {"cloneSprite", O::None, 3, 0, F::Timeline}},
    {Avm1Op::RemoveSprite, {"removeSprite", O::None, 1, 0, F::Timeline}},
    {Avm1Op::Trace, {"trace", O::None, 1, 0, F::Timeline}},
    {Avm1Op::StartDrag, {"startDrag", O::None, V, 0, F::Timeline}},  // 3, or 7 with a rectangle
    {Avm1Op::StopDrag, {"stopDrag", O::None, 0, 0, F::Timeline}},
    {Avm1Op::StringLess, {"stringLess", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Throw, {"throw", O::None, 1, 0, F::Control}},
    {Avm1Op::CastOp, {"caseOp", O::None, 2, 1, F::Objects}},
    {Avm1Op::ImplementsOp, {"implementsOp", O::None, V, 0, F::Objects}},
    {Avm1Op::Random, {"random", O::None, 1, 1, F::Functions}},
    {Avm1Op::MBStringLength, {"mbStringLength", O::None, 1, 1, F::Functions}},
    {Avm1Op::CharToAscii, {"CHARToASCII", O::None, 1, 1, F::Functions}},
    {Avm1Op::AsciiToChar, {"ASCIIToCHAR", O::None, 1, 1, F::Functions}},
    {Avm1Op::GetTime, {"getTimer", O::None, 0, 1, F::Functions}},
    {Avm1Op::MBStringExtract, {"mbStringExtract", O::None, 3, 1, F::Functions}},
    {Avm1Op::MBCharToAscii, {"MBCHARToASCII", O::None, 1, 1, F::Functions}},
    {Avm1Op::MBAsciiToChar, {"MBASCIIToCHAR", O::None, 1, 1, F::Functions}},
    {Avm1Op::Delete, {"delete", O::None, 2, 1, F::Members}},
    {Avm1Op::Delete2, {"delete2", O::None, 1, 1, F::Variables}},
    {Avm1Op::DefineLocal, {"defineLocal", O::None, 2, 0, F::Variables}},
    {Avm1Op::CallFunction, {"callFunction", O::None, V, 1, F::Calls}},
    {Avm1Op::Return, {"return", O::None, 1, 0, F::Control}},
    {Avm1Op::Modulo, {"modulo", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::NewObject, {"newObject", O::None, V, 1, F::Calls}},
    {Avm1Op::DefineLocal2, {"defineLocal2", O::None, 1, 0, F::Variables}},
    {Avm1Op::InitArray, {"initArray", O::None, V, 1, F::Objects}},
    {Avm1Op::InitObject, {"initObject", O::None, V, 1, F::Objects}},
    {Avm1Op::TypeOf, {"typeOf", O::None, 1, 1, F::Functions}},
    {Avm1Op::TargetPath, {"targetPath", O::None, 1, 1, F::Functions}},
    {Avm1Op::Enumerate, {"enumerate", O::None, 1, V, F::Objects}},  // a marker, then the keys
    {Avm1Op::Add2, {"add2", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::Less2, {"less2", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Equals2, {"equals2", O::None, 2, 1, F::Comparison}},
    {Avm1Op::ToNumber, {"toNumber", O::None, 1, 1, F::Functions}},
    {Avm1Op::ToString, {"toString", O::None, 1, 1, F::Functions}},
    {Avm1Op::PushDuplicate, {"pushDuplicate", O::None, 1, 2, F::Stack}},
    {Avm1Op::StackSwap, {"stackSwap", O::None, 2, 2, F::Stack}},
    {Avm1Op::GetMember, {"getMember", O::None, 2, 1, F::Members}},
    {Avm1Op::SetMember, {"setMember", O::None, 3, 0, F::Members}},
    {Avm1Op::Increment, {"increment", O::None, 1, 1, F::Arithmetic}},
    {Avm1Op::Decrement, {"decrement", O::None, 1, 1, F::Arithmetic}},
    {Avm1Op::CallMethod, {"callMethod", O::None, V, 1, F::Calls}},
    {Avm1Op::NewMethod, {"newMethod", O::None, V, 1, F::Calls}},
    {Avm1Op::InstanceOf, {"instanceOf", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Enumerate2, {"enumerate2", O::None, 1, V, F::Objects}},
    {Avm1Op::BitAnd, {"bitAnd", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::BitOr, {"bitOr", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::BitXor, {"bitXor", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::BitLShift, {"bitLShift", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::BitRShift, {"bitRShift", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::BitURShift, {"bitURShift", O::None, 2, 1, F::Arithmetic}},
    {Avm1Op::StrictEquals, {"strictEquals", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Greater, {"greater", O::None, 2, 1, F::Comparison}},
    {Avm1Op::StringGreater, {"stringGreater", O::None, 2, 1, F::Comparison}},
    {Avm1Op::Extends, {"extends", O::None, 2, 0, F::Objects}},
    {Avm1Op::GotoFrame, {"gotoFrame", O::Frame, 0, 0, F::Timeline}},
    {Avm1Op::GetUrl, {"getURL", O::UrlAndTarget, 0, 0, F::Timeline}},
    {Avm1Op::StoreRegister, {"storeRegister", O::Register, 1, 1, F::Variables}},
    {Avm1Op::ConstantPool, {"constantPool", O::Pool, 0, 0, F::Stack}},
    {Avm1Op::WaitForFrame, {"waitForFrame", O::FrameAndSkip, 0, 0, F::Control}},
    {Avm1Op::SetTarget, {"setTarget", O::Target, 0, 0, F::Control}},
    {Avm1Op::GotoLabel, {"gotoLabel", O::Label, 0, 0, F::Timeline}},
    {Avm1Op::WaitForFrame2, {"waitForFrame2", O::Skip, 1, 0, F::Control}},
    {Avm1Op::DefineFunction2, {"defineFunction2", O::Function2, 0, V, F::Control}},  // a value when unnamed
    {Avm1Op::Try, {"try", O::TryBlocks, 0, 0, F::Control}},
    {Avm1Op::With, {"with", O::BlockSize, 1, 0, F::Control}},
    {Avm1Op::Push, {"push", O::PushItems, 0, V, F::Stack}},
    {Avm1Op::Jump, {"jump", O::Branch, 0, 0, F::Control}},
    {Avm1Op::GetUrl2, {"getURL2", O::LoadFlags, 2, 0, F::Timeline}},
    {Avm1Op::DefineFunction, {"defineFunction", O::Function, 0, V, F::Control}},
    {Avm1Op::If, {"if", O::Branch, 1, 0, F::Control}},
    {Avm1Op::Call, {"call", O::None, 1, 0, F::Timeline}},
    {Avm1Op::GotoFrame2, {"gotoFrame2", O::PlayAndBias, 1, 0, F::Timeline}},
};

// Fills a 256-entry array from the rows; evaluated by the compiler, so any row that is not a
// constant expression fails the build.
constexpr std::array<Avm1OpInfo, 256> MakeTable() {
  // Value-initialized: every entry starts as the empty row that marks a code with no definition.
  std::array<Avm1OpInfo, 256> table{};
  // Each row overwrites the entry at its code, so if two rows named the same code, the later one
  // would win.
  for (const Row& row : kRows) table[static_cast<uint8_t>(row.op)] = row.info;
  return table;
}

// Constant-initialized, so no run-time order of initialization applies to it.
constexpr std::array<Avm1OpInfo, 256> kAvm1Ops = MakeTable();

}  // namespace

// A uint8_t can only be 0 to 255, so the index always falls inside the 256 entries. The reference
// points into static storage and stays valid for the whole program. For an undefined code such as
// 0x01 it yields the empty row, whose empty name GetActionName turns into "0x01".
const Avm1OpInfo& Avm1Info(uint8_t code) { return kAvm1Ops[code]; }
