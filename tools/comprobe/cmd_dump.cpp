// comprobe dump FILE [--texts]: every item of every collection (item_dump.h); with --texts also the texts the
// members make (static and edit texts, scripts).
#include <cstdio>

#include "tools/comprobe/commands.h"
#include "tools/comprobe/item_dump.h"

int CmdDump(CProbeSession& session, const ProbeOptions& options) {
  const auto& args = options.positional;
  const bool texts = args.size() == 2 && args[1] == "--texts";
  if (args.size() != 1 && !texts) return kUsage;
  const bool parsed = session.OpenAndParse(options.positional[0]);
  if (parsed) {
    CItemDump dump;
    dump.ShowTexts(texts);
    dump.Collections(session.Main());
    std::fputs(dump.Output().c_str(), stdout);
  }
  session.Call("CloseFile", session.Main()->CloseFile());
  session.Drain();
  return parsed ? 0 : 1;
}
