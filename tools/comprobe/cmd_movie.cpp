// comprobe parse, header, export, convert and save: the members that work on a whole movie.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/comprobe/commands.h"

namespace {

// Closes the document (which waits for its threads) and lets the last events arrive.
void Finish(CProbeSession& session) {
  session.Call("CloseFile", session.Main()->CloseFile());
  session.Drain();
}

// Waits for the export started by a call that answered S_OK: progress 100, or an error and no 100.
bool WaitForExport(CProbeSession& session, HRESULT started, size_t errorsBefore) {
  if (started != S_OK) return false;
  const bool ended = session.WaitUntil(
      [&] { return session.Seen().lastExport == 100 || session.Seen().errors.size() > errorsBefore; });
  return ended && session.Seen().lastExport == 100;
}

}  // namespace

int CmdParse(CProbeSession& session, const ProbeOptions& options) {
  if (options.positional.size() != 1) return kUsage;
  const bool parsed = session.OpenAndParse(options.positional[0]);
  Finish(session);
  return parsed ? 0 : 1;
}

int CmdHeader(CProbeSession& session, const ProbeOptions& options) {
  if (options.positional.size() != 1) return kUsage;
  IFlashMain* main = session.Main();
  const comrt::Bstr path(options.positional[0]);
  if (session.Call("ReadHeaderInfo", main->ReadHeaderInfo(path.Get())) != S_OK) {
    session.Drain();
    return 1;
  }
  ULONG size = 0, width = 0, height = 0;
  BYTE version = 0;
  BOOL compressed = 0;
  USHORT frames = 0;
  FLOAT rate = 0;
  OLE_COLOR color = 0;
  session.Call("SWFDataSize", main->get_SWFDataSize(&size));
  session.Call("SWFVersion", main->get_SWFVersion(&version));
  session.Call("IsCompressed", main->get_IsCompressed(&compressed));
  session.Call("FrameCount", main->get_FrameCount(&frames));
  session.Call("FrameRate", main->get_FrameRate(&rate));
  session.Call("MovieWidth", main->get_MovieWidth(&width));
  session.Call("MovieHeight", main->get_MovieHeight(&height));
  session.Call("BackgroundColor", main->get_BackgroundColor(&color));
  std::printf("size %u\nversion %u\ncompressed %d\nframes %u\nrate %.4f\nwidth %u\nheight %u\nbackground %06X\n", size,
              version, compressed, frames, static_cast<double>(rate), width, height, color);
  session.Drain();
  return 0;
}

// export all|group K|batch ID:KIND...|fla FILE DIR
int CmdExport(CProbeSession& session, const ProbeOptions& options) {
  const auto& args = options.positional;
  if (args.size() < 3) return kUsage;
  const std::string& form = args[0];
  size_t next = 1;
  BYTE group = 0;
  std::vector<std::pair<ULONG, BYTE>> batch;
  if (form == "group") {
    group = static_cast<BYTE>(std::strtoul(args[next++].c_str(), nullptr, 10));
  } else if (form == "batch") {
    for (; next < args.size() && args[next].find(':') != std::string::npos; ++next) {
      const std::string& entry = args[next];
      batch.emplace_back(std::strtoul(entry.c_str(), nullptr, 10),
                         static_cast<BYTE>(std::strtoul(entry.c_str() + entry.find(':') + 1, nullptr, 10)));
    }
  } else if (form != "all" && form != "fla") {
    return kUsage;
  }
  if (args.size() != next + 2) return kUsage;
  const std::string& file = args[next];
  const comrt::Bstr folder(args[next + 1]);
  IFlashMain* main = session.Main();
  bool done = false;
  size_t errorsBefore = 0;
  if (session.OpenAndParse(file)) {
    errorsBefore = session.Seen().errors.size();
    HRESULT hr = S_FALSE;
    if (form == "all") {
      hr = session.Call("ExportAllRes", main->ExportAllRes(folder.Get()));
    } else if (form == "group") {
      hr = session.Call("ExportGroup", main->ExportGroup(folder.Get(), group));
    } else if (form == "fla") {
      hr = session.Call("ExportFLA", main->ExportFLA(folder.Get(), 0));
    } else {
      for (const auto& [id, kind] : batch) session.Call("AddExport", main->AddExport(id, kind));
      hr = session.Call("ExportBatch", main->ExportBatch(folder.Get()));
    }
    done = WaitForExport(session, hr, errorsBefore);
  }
  Finish(session);
  // An export that reached 100 with an error on the way (a file not written, an item left out) is no success.
  return done && session.Seen().errors.size() == errorsBefore ? 0 : 1;
}

// convert swf2exe|exe2swf IN OUT
int CmdConvert(CProbeSession& session, const ProbeOptions& options) {
  const auto& args = options.positional;
  if (args.size() != 3) return kUsage;
  const comrt::Bstr in(args[1]), out(args[2]);
  IFlashMain* main = session.Main();
  const size_t errorsBefore = session.Seen().errors.size();
  HRESULT hr;
  if (args[0] == "swf2exe") {
    hr = session.Call("SWF2EXE", main->SWF2EXE(in.Get(), out.Get()));
  } else if (args[0] == "exe2swf") {
    hr = session.Call("EXE2SWF", main->EXE2SWF(in.Get(), out.Get()));
  } else {
    return kUsage;
  }
  // A failed conversion posts its error: wait for it, however slow the notification is, before the quiet drain.
  if (hr == S_FALSE) session.WaitUntil([&] { return session.Seen().errors.size() > errorsBefore; });
  session.Drain();
  return hr == S_OK ? 0 : 1;
}

// save FILE OUT [--exe]: the save reports nothing; closing the document waits for it.
int CmdSave(CProbeSession& session, const ProbeOptions& options) {
  const auto& args = options.positional;
  const bool exe = args.size() == 3 && args[2] == "--exe";
  if (args.size() != 2 && !exe) return kUsage;
  IFlashMain* main = session.Main();
  const comrt::Bstr out(args[1]);
  HRESULT hr = S_FALSE;
  if (session.OpenAndParse(args[0])) {
    hr = exe ? session.Call("SaveFileAsEXE", main->SaveFileAsEXE(out.Get(), 0))
             : session.Call("SaveFileAsSWF", main->SaveFileAsSWF(out.Get(), 0));
  }
  const size_t errorsBefore = session.Seen().errors.size();
  Finish(session);
  return hr == S_OK && session.Seen().errors.size() == errorsBefore ? 0 : 1;
}
