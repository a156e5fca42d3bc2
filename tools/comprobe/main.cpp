// comprobe: a client of the engine built only on the COM runtime and TarnwickLib.h. It activates
// "Tarnwick.FlashMain" through the registry store (COMRT_REGISTRY), connects an event sink and drives the engine
// the way the GUI does, printing every call and every event.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/comprobe/commands.h"

namespace {

const std::vector<ProbeCommand>& Commands() {
  static const std::vector<ProbeCommand> commands = {
      {"parse", "FILE", CmdParse},
      {"header", "FILE", CmdHeader},
      {"dump", "FILE [--texts]", CmdDump},
      {"item-export", "FILE KIND INDEX MEMBER PATH", CmdItemExport},
      {"edit", "FILE replace-text INDEX TEXT RRGGBB ALPHA | replace-image INDEX PICTURE [--save-as OUT]", CmdEdit},
      {"export", "all|group K|batch ID:KIND...|fla FILE DIR", CmdExport},
      {"convert", "swf2exe|exe2swf IN OUT", CmdConvert},
      {"save", "FILE OUT [--exe]", CmdSave},
  };
  return commands;
}

int Usage() {
  std::fprintf(stderr, "usage: comprobe COMMAND [--timeout S] [--quiet MS] ARGS\ncommands:\n");
  for (const ProbeCommand& c : Commands()) std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  ProbeOptions options;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) {
      options.timeoutSeconds = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--quiet") && i + 1 < argc) {
      options.quietMs = std::atoi(argv[++i]);
    } else {
      options.positional.emplace_back(argv[i]);
    }
  }
  for (const ProbeCommand& command : Commands()) {
    if (std::strcmp(command.name, argv[1]) != 0) continue;
    int result = kUsage;
    {
      CProbeSession session(options);
      if (!session.Start()) return 3;
      result = command.run(session, options);
    }
    std::fflush(stdout);
    if (result == kUsage) return Usage();
    return result;
  }
  return Usage();
}
