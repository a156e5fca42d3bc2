/*
 * Reads only the summary of a SWF or projector file, without a full parse, and prints it as
 * key=value lines. If the read fails, it prints the load reason and "load=0" and exits 1.
 */
#include <cstdio>

#include "tools/swfprobe/probe.h"

int CmdInfo(const ProbeArgs& args) {
  if (args.positional.empty()) return 2;
  CInputScript doc;
  LoadResult reason = LoadResult::Loaded;
  // --exe chooses whether the path is opened as a projector or as a plain SWF.
  const auto info = doc.ReadSwfInfo(args.positional[0].c_str(), args.exe ? OpenExe : OpenSwf, &reason);
  // Events posted during the read are flushed first, so they print before the summary lines.
  FlushEvents();
  if (!info) {
    std::printf("load failed: %s\nload=0\n", LoadResultText(reason));
    return 1;
  }
  std::printf("version=%u\ncompressed=%u\nfile_length=%u\nred=%u\ngreen=%u\nblue=%u\n", info->m_nVersion,
              info->m_bCompressed, info->m_nFileLength, info->m_nRed, info->m_nGreen, info->m_nBlue);
  std::printf("xmin=%d\nxmax=%d\nymin=%d\nymax=%d\nframe_rate=%g\nframe_count=%u\ntag_count=%d\n", info->m_nXMin,
              info->m_nXMax, info->m_nYMin, info->m_nYMax, static_cast<double>(info->m_fFrameRate),
              info->m_nFrameCount, info->m_nTagCount);
  return 0;
}
