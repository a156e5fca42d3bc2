// comprobe's commands. Each returns 0 when what it asked of the engine succeeded, 1 when it did not, kUsage for
// wrong arguments.
#pragma once

#include "tools/comprobe/session.h"

inline constexpr int kUsage = 2;

struct ProbeCommand {
  const char* name;
  const char* usage;
  int (*run)(CProbeSession& session, const ProbeOptions& options);
};

int CmdParse(CProbeSession& session, const ProbeOptions& options);
int CmdHeader(CProbeSession& session, const ProbeOptions& options);
int CmdDump(CProbeSession& session, const ProbeOptions& options);
int CmdExport(CProbeSession& session, const ProbeOptions& options);
int CmdConvert(CProbeSession& session, const ProbeOptions& options);
int CmdSave(CProbeSession& session, const ProbeOptions& options);
int CmdItemExport(CProbeSession& session, const ProbeOptions& options);
int CmdEdit(CProbeSession& session, const ProbeOptions& options);
