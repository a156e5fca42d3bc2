/*
 * Builds the table of swfprobe subcommands that main searches by argv[1] and lists, in this order,
 * in its usage text; each entry pairs a name with its usage line and runner.
 */
#include "tools/swfprobe/probe.h"

const std::vector<ProbeCommand>& ProbeCommands() {
  // The function-local static is built on the first call, so the table exists whenever it is first
  // asked for. Only parse sets printsProgress, which makes main print its progress events even
  // without --progress. A name that appears twice would only ever run its first entry, since main
  // stops at the first match.
  static const std::vector<ProbeCommand> commands = {
      {"info", "FILE [--exe]", CmdInfo},
      {"tags", "FILE [--exe] [--progress] [--cancel-after N]", CmdTags},
      {"save", "IN OUT [--exe]", CmdSave},
      {"dump", "FILE [--exe]", CmdDump},
      {"items", "FILE [--exe]", CmdItems},
      {"as2", "FILE [--exe]", CmdAs2},
      {"as3", "FILE [--exe]", CmdAs3},
      {"export", "FILE FORM ID|all OUT [--exe]", CmdExport},
      {"frame", "FILE TIMELINE N OUT [--exe]", CmdFrame},
      {"parse", "FILE [--exe] [--cancel-after N]", CmdParse, true},
      {"kind", "FILE", CmdKind},
      {"swf2exe", "SWF EXE (the stub is player.dll beside swfprobe)", CmdSwf2Exe},
      {"exe2swf", "EXE SWF", CmdExe2Swf},
      {"save-as", "FILE OUT [--exe: write a projector]", CmdSaveAs},
      {"name", "FILE ID [--exe]", CmdName},
      {"bounds", "FILE ID [--exe]", CmdBounds},
      {"script", "FILE ID [TAG] [--exe] (TAG: a record's index in tags; ID 0)", CmdScript},
      {"edit-text", "FILE ID TEXT RRGGBBAA OUT [--exe]", CmdEditText},
      {"timeline", "FILE ID OUT [--exe] [--progress]", CmdTimeline},
      {"export-all", "FILE DIR [--format KIND=CODE]... [--progress]", CmdExportAll},
      {"export-group", "FILE KIND DIR [--format KIND=CODE]... [--progress]", CmdExportGroup},
      {"export-list", "FILE DIR ID:KIND... [--format KIND=CODE]... [--progress]", CmdExportList},
      {"replace-image", "FILE ID PICTURE OUT", CmdReplaceImage},
  };
  return commands;
}
