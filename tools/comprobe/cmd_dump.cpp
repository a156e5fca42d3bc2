// comprobe dump FILE: every item of every collection (item_dump.h).
#include <cstdio>

#include "tools/comprobe/commands.h"
#include "tools/comprobe/item_dump.h"

int CmdDump(CProbeSession& session, const ProbeOptions& options) {
  if (options.positional.size() != 1) return kUsage;
  const bool parsed = session.OpenAndParse(options.positional[0]);
  if (parsed) {
    CItemDump dump;
    dump.Collections(session.Main());
    std::fputs(dump.Output().c_str(), stdout);
  }
  session.Call("CloseFile", session.Main()->CloseFile());
  session.Drain();
  return parsed ? 0 : 1;
}
