#include "tools/swfprobe/probe.h"

const std::vector<ProbeCommand>& ProbeCommands() {
  static const std::vector<ProbeCommand> commands = {
      {"info", "FILE [--exe]", CmdInfo},
      {"tags", "FILE [--exe] [--progress] [--cancel-after N]", CmdTags},
      {"save", "IN OUT [--exe]", CmdSave},
      {"dump", "FILE [--exe]", CmdDump},
      {"items", "FILE [--exe]", CmdItems},
      {"as2", "FILE [--exe]", CmdAs2},
      {"as3", "FILE [--exe]", CmdAs3},
      {"timeline", "FILE ID OUT [--exe] [--progress]", CmdTimeline},
  };
  return commands;
}
