// The AVM1 actions, one row an action: its code, mnemonic, the operands its data holds, what it takes from and
// leaves on the stack, and the family of the decompiler's handler that executes it. No other place names an
// action by its byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class Avm1Op : uint8_t {
  End = 0x00,
  NextFrame = 0x04,
  PrevFrame = 0x05,
  Play = 0x06,
  Stop = 0x07,
  ToggleQuality = 0x08,
  StopSounds = 0x09,
  Add = 0x0A,
  Subtract = 0x0B,
  Multiply = 0x0C,
  Divide = 0x0D,
  Equals = 0x0E,
  Less = 0x0F,
  And = 0x10,
  Or = 0x11,
  Not = 0x12,
  StringEquals = 0x13,
  StringLength = 0x14,
  StringExtract = 0x15,
  Pop = 0x17,
  ToInteger = 0x18,
  GetVariable = 0x1C,
  SetVariable = 0x1D,
  SetTarget2 = 0x20,
  StringAdd = 0x21,
  GetProperty = 0x22,
  SetProperty = 0x23,
  CloneSprite = 0x24,
  RemoveSprite = 0x25,
  Trace = 0x26,
  StartDrag = 0x27,
  StopDrag = 0x28,
  StringLess = 0x29,
  Throw = 0x2A,
  CastOp = 0x2B,
  ImplementsOp = 0x2C,
  Random = 0x30,
  MBStringLength = 0x31,
  CharToAscii = 0x32,
  AsciiToChar = 0x33,
  GetTime = 0x34,
  MBStringExtract = 0x35,
  MBCharToAscii = 0x36,
  MBAsciiToChar = 0x37,
  Delete = 0x3A,
  Delete2 = 0x3B,
  DefineLocal = 0x3C,
  CallFunction = 0x3D,
  Return = 0x3E,
  Modulo = 0x3F,
  NewObject = 0x40,
  DefineLocal2 = 0x41,
  InitArray = 0x42,
  InitObject = 0x43,
  TypeOf = 0x44,
  TargetPath = 0x45,
  Enumerate = 0x46,
  Add2 = 0x47,
  Less2 = 0x48,
  Equals2 = 0x49,
  ToNumber = 0x4A,
  ToString = 0x4B,
  PushDuplicate = 0x4C,
  StackSwap = 0x4D,
  GetMember = 0x4E,
  SetMember = 0x4F,
  Increment = 0x50,
  Decrement = 0x51,
  CallMethod = 0x52,
  NewMethod = 0x53,
  InstanceOf = 0x54,
  Enumerate2 = 0x55,
  BitAnd = 0x60,
  BitOr = 0x61,
  BitXor = 0x62,
  BitLShift = 0x63,
  BitRShift = 0x64,
  BitURShift = 0x65,
  StrictEquals = 0x66,
  Greater = 0x67,
  StringGreater = 0x68,
  Extends = 0x69,
  GotoFrame = 0x81,
  GetUrl = 0x83,
  StoreRegister = 0x87,
  ConstantPool = 0x88,
  WaitForFrame = 0x8A,
  SetTarget = 0x8B,
  GotoLabel = 0x8C,
  WaitForFrame2 = 0x8D,
  DefineFunction2 = 0x8E,
  Try = 0x8F,
  With = 0x94,
  Push = 0x96,
  Jump = 0x99,
  GetUrl2 = 0x9A,
  DefineFunction = 0x9B,
  If = 0x9D,
  Call = 0x9E,
  GotoFrame2 = 0x9F,
};

// What an action's data holds (codes from kActionHasData on carry a length and data; the others none).
enum class Avm1Operands : uint8_t {
  None,
  Frame,          // U16 frame index
  UrlAndTarget,   // two strings
  Register,       // U8 register number
  Pool,           // U16 count, that many strings
  FrameAndSkip,   // U16 frame, U8 count of actions to skip
  Target,         // string
  Label,          // string
  Skip,           // U8 count of actions to skip
  Function2,      // name, U16 count, U8 registers, U16 flags, (U8 register, name) per parameter, U16 code size
  TryBlocks,      // U8 flags, U16 try / catch / finally sizes, catch register or name
  BlockSize,      // U16 code size
  PushItems,      // typed items to the end of the data
  Branch,         // S16 offset from the next action
  LoadFlags,      // U8 send method and target flags
  Function,       // name, U16 count, that many names, U16 code size
  PlayAndBias,    // U8 flags, U16 scene bias when flag 2 is set
};

// The decompiler's handler that executes an action.
enum class Avm1Family : uint8_t {
  Unknown,      // a code no player defines
  Arithmetic,   // numbers and bits
  Comparison,   // equality, order and the logical operators
  Functions,    // the actions that compile from a function of the language (int, random, length, chr...)
  Stack,        // push, pop, duplicate, swap, the constant pool
  Variables,    // variables and registers
  Members,      // members of objects and properties of clips
  Calls,        // function and method calls, constructors
  Objects,      // literals, enumeration, classes
  Control,      // branches, return, throw, the actions that carry blocks
  Timeline,     // frames, loads, clips, sounds, trace
  Count
};

// An operand count the stack decides (a count popped first, or the items of a Push).
inline constexpr int8_t kAvm1Varies = -1;

struct Avm1OpInfo {
  std::string_view name;  // empty for a code no player defines
  Avm1Operands operands = Avm1Operands::None;
  int8_t pops = 0, pushes = 0;  // kAvm1Varies where the stack decides
  Avm1Family family = Avm1Family::Unknown;
};

// The row of a code (an empty row for a code no player defines).
const Avm1OpInfo& Avm1Info(uint8_t code);
inline const Avm1OpInfo& Avm1Info(Avm1Op op) { return Avm1Info(static_cast<uint8_t>(op)); }
inline constexpr uint8_t Avm1Code(Avm1Op op) { return static_cast<uint8_t>(op); }
