// Saving a document as a plain SWF file, and the parse log.
#include <cstdio>

#include "engine/document/document.h"
#include "engine/document/engine_failure.h"
#include "engine/document/tag_loop.h"
#include "platform/sys/file_io.h"

std::vector<uint8_t> CInputScript::BuildSwf() {
  // A compressed movie is always saved plain; the length is patched in once everything is written.
  std::vector<uint8_t> out = {'F', m_FileHeader[1], m_FileHeader[2], m_FileHeader[3], 0, 0, 0, 0};
  WriteMovieHeader(m_MovieHeader, out);
  WriteTags(*this, m_vecTags, out);
  const uint32_t length = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

bool CInputScript::SaveSwf(const char* outputPath) {
  if (!outputPath || !*outputPath) return false;
  bool written = false;
  const EngineFailure failure =
      GuardEngineWork([&] { written = sys::WriteFileAtomically(outputPath, BuildSwf()); });
  return failure == EngineFailure::kNone && written;
}

bool CInputScript::OpenParseLog() {
  CloseParseLog();
  const std::string folder = GetModuleFolder();
  if (folder.empty()) return false;
  m_pParseLog = std::fopen((folder + "swf_script.txt").c_str(), "w");
  return m_pParseLog != nullptr;
}

void CInputScript::CloseParseLog() {
  if (m_pParseLog) std::fclose(m_pParseLog);
  m_pParseLog = nullptr;
}
