// Saving a document as a plain SWF file, and the parse log.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/document/document.h"
#include "engine/document/engine_failure.h"
#include "engine/document/tag_loop.h"
#include "platform/sys/file_io.h"

void CInputScript::WriteSwf(CBitstream& out) {
  // A compressed movie is always saved plain; the length is patched in once everything is written.
  const uint8_t fileHeader[8] = {'F', m_FileHeader[1], m_FileHeader[2], m_FileHeader[3], 0, 0, 0, 0};
  out.WriteBytes(fileHeader, sizeof fileHeader);
  WriteMovieHeader(m_MovieHeader, out);
  WriteTags(*this, m_vecTags, out);
  const size_t end = out.BytePosition();
  out.SetBytePosition(4);
  out.PutDWord(static_cast<uint32_t>(end));
  out.SetBytePosition(end);
}

std::vector<uint8_t> CInputScript::BuildSwf() {
  CBitstream stream;
  WriteSwf(stream);
  std::vector<uint8_t> out;
  stream.AppendTo(out);
  return out;
}

bool CInputScript::SaveSwf(const char* outputPath, bool exportOutput) {
  if (!outputPath || !*outputPath) return false;
  bool written = false;
  const EngineFailure failure = GuardEngineWork([&] {
    CBitstream stream;
    WriteSwf(stream);
    written = exportOutput ? sys::WriteExportFile(outputPath, stream.Written())
                           : sys::ReplaceUserFile(outputPath, {stream.Written()});
  });
  return failure == EngineFailure::kNone && written;
}

// The parse log goes where TARNWICK_PARSE_LOG names, else into the process's private temporary folder: the
// folders of the program and of the library need not be writable, and are shared by every user of the install.
bool CInputScript::OpenParseLog() {
  CloseParseLog();
  std::string path;
  if (const char* named = std::getenv("TARNWICK_PARSE_LOG"); named && *named) {
    path = named;
  } else {
    try {
      path = GetTempFolder() + "swf_script.txt";
    } catch (const std::exception&) {
      return false;  // no temporary folder: the load goes on without a log
    }
  }
  m_pParseLog = std::fopen(path.c_str(), "w");
  return m_pParseLog != nullptr;
}

void CInputScript::CloseParseLog() {
  if (m_pParseLog) std::fclose(m_pParseLog);
  m_pParseLog = nullptr;
}
