/*
 * Manages the lifetime and header of one SWF document: making, resetting and tearing down its
 * parsed records, character dictionary and models, and converting the stored file and movie
 * headers to and from SwfInfo. FreeRecords replaces the models and clears the labels, ABC models
 * and tag table together. FreeDocument adds a fresh 65 536-slot dictionary on top of that.
 * EmptyBuiltDocument empties only the slots a scratch document's own records fill. Header sizes
 * are kept in twips and the rate in 8.8 fixed point; GetMovieInfo and SetMovieInfo convert them to
 * pixels and float.
 */
#include "engine/document/document.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>

#include "engine/document/document_model.h"
#include "engine/document/engine_status.h"
#include "engine/document/records/control_tags.h"
#include "engine/document/records/sprite.h"
#include "engine/document/tag_class.h"
#include "engine/document/tag_codes.h"
#include "platform/sys/paths.h"

CInputScript::CInputScript() {
  InitFields();
  // FreeDocument right after InitFields gives every new document a model for Models() to
  // dereference and a full-size dictionary before any load.
  FreeDocument();
}

CInputScript::~CInputScript() {
  FreeTagList();
  FreeItemLists();
  // As FreeDocument, without making an empty dictionary and model again.
  m_pModels.reset();
  m_vecFrameLabels.clear();
  m_vecAbcModels.clear();
  m_vecTags.clear();
  CloseParseLog();
  m_pAbcModel = nullptr;
}

void CInputScript::InitFields() {
  m_pBackground = nullptr;
  m_pJpegTables = nullptr;
  m_pSoundStreamHead = nullptr;
  m_pFileAttributes = nullptr;
  m_pAbcModel = nullptr;
  m_strLastOutputFile.clear();
  m_strOutputPath.clear();
  // With a zeroed header, FileLength returns 0 and GetMovieInfo reports version 0, uncompressed.
  std::fill(std::begin(m_FileHeader), std::end(m_FileHeader), 0);
  m_MovieHeader = {};
  m_CurrentTag = {};
  m_nCurrentSpriteID = 0;
  m_nFillBits = m_nLineBits = m_nGlyphBits = m_nAdvanceBits = 0;
  m_bLoaded = 0;
  m_nShapeExport = m_nImageExport = m_nTextExport = m_nFrameExport = 0;
  m_bClosing = 0;
  m_nMainScriptFlag = 1;
  m_bTruncated = false;
  m_nTagLoopDepth = 0;
  // The parse percentage is not reset here: scratch documents are made while another parse may run.
}

void CInputScript::FreeDocument() {
  FreeRecords();
  // 65 536 slots mean any 16-bit character id indexes in range.
  m_vecDictionary.assign(65536, nullptr);
}

void CInputScript::EmptyBuiltDocument() {
  // At full size, only slots that still point at this document's own top-level definitions are
  // nulled. A slot another record has since taken is left as it is. Any other size is rebuilt
  // whole.
  if (m_vecDictionary.size() == 65536) {
    for (const TagPtr& tag : m_vecTags) {
      if (!tag || !IsDefiningTag(tag->Code())) continue;
      TagRecord*& slot = m_vecDictionary[GetCharacterId(*tag)];
      if (slot == tag.get()) slot = nullptr;
    }
  } else {
    m_vecDictionary.assign(65536, nullptr);
  }
  InitFields();
  // FreeRecords runs after InitFields, so the document ends with a new empty model and no records.
  FreeRecords();
}

void CInputScript::FreeRecords() {
  // The models and labels point into the records: they go first.
  m_pModels = std::make_unique<CDocumentModel>();
  m_vecFrameLabels.clear();
  m_vecAbcModels.clear();
  m_vecTags.clear();
  // Swapping with an empty buffer releases the capacity, which clear() would keep.
  ByteBuffer().swap(m_vecFileCopy);
  m_pBackground = nullptr;
  m_pJpegTables = nullptr;
  m_pSoundStreamHead = nullptr;
  m_pFileAttributes = nullptr;
  m_bLoaded = 0;
  m_nMainFrameCount = 0;
  m_bTruncated = false;
}

// The display lists the catalogue tracks live in the timeline models, which go with the records.
void CInputScript::FreeTagList() {}

void CInputScript::FreeItemLists() { m_Items.Free(); }

void CInputScript::ResetScript(CDocumentHandle* owner, const char* path) {
  InitFields();
  FreeDocument();
  FreeItemLists();
  // A null owner keeps the one already bound.
  if (owner) m_pOwner = owner;
  m_strInputPath = path ? path : "";
}

// Bytes 4 to 7 are read little-endian: 10 27 00 00 gives 10 000. Byte 7 is widened before the
// 24-bit shift so a high byte does not shift into the sign of an int.
uint32_t CInputScript::FileLength() const {
  return m_FileHeader[4] | (m_FileHeader[5] << 8) | (m_FileHeader[6] << 16) |
         (static_cast<uint32_t>(m_FileHeader[7]) << 24);
}

// Documents given no status share the process-wide default.
EngineStatus& CInputScript::Status() const { return m_pStatus ? *m_pStatus : DefaultEngineStatus(); }

int CInputScript::GetMovieInfo(SwfInfo& info) const {
  info.m_nVersion = m_FileHeader[3];
  // Only a leading 'C' counts as compressed; every other signature reads as 0.
  info.m_bCompressed = m_FileHeader[0] == 'C' ? 1 : 0;
  info.m_nFileLength = FileLength();
  // Without a SetBackgroundColor record the caller's colour fields are left untouched.
  if (m_pBackground) {
    info.m_nRed = m_pBackground->m_Color.m_nRed;
    info.m_nGreen = m_pBackground->m_Color.m_nGreen;
    info.m_nBlue = m_pBackground->m_Color.m_nBlue;
  }
  // Twips to pixels by integer division, truncating toward zero: 11 000 becomes 550 and -30
  // becomes -1.
  info.m_nXMin = m_MovieHeader.m_FrameSize.m_nXMin / 20;
  info.m_nXMax = m_MovieHeader.m_FrameSize.m_nXMax / 20;
  info.m_nYMin = m_MovieHeader.m_FrameSize.m_nYMin / 20;
  info.m_nYMax = m_MovieHeader.m_FrameSize.m_nYMax / 20;
  // 8.8 fixed point: 0x1800 gives 24.0.
  info.m_fFrameRate = Fixed8ToFloat(m_MovieHeader.m_nFrameRate);
  info.m_nFrameCount = m_MovieHeader.m_nFrameCount;
  info.m_nTagCount = static_cast<int32_t>(m_vecTags.size());
  return 0;
}

bool CInputScript::SetMovieInfo(const SwfInfo& info) {
  // A RECT field holds at most 31 bits, the rate is 8.8 fixed point: refuse what the header cannot hold.
  constexpr int32_t kMaxPixels = (1 << 30) / 20 - 1;
  for (int32_t v : {info.m_nXMin, info.m_nXMax, info.m_nYMin, info.m_nYMax}) {
    if (v > kMaxPixels || v < -kMaxPixels) return false;
  }
  // Written as a negated range test so that NaN fails it too.
  if (!(info.m_fFrameRate >= 0.0f && info.m_fFrameRate < 256.0f)) return false;
  // Every check comes before the first write, so a refusal leaves the document unchanged.
  if (m_pBackground) {
    m_pBackground->m_Color.m_nRed = info.m_nRed;
    m_pBackground->m_Color.m_nGreen = info.m_nGreen;
    m_pBackground->m_Color.m_nBlue = info.m_nBlue;
  }
  m_MovieHeader.m_FrameSize.m_nXMin = info.m_nXMin * 20;
  m_MovieHeader.m_FrameSize.m_nXMax = info.m_nXMax * 20;
  m_MovieHeader.m_FrameSize.m_nYMin = info.m_nYMin * 20;
  m_MovieHeader.m_FrameSize.m_nYMax = info.m_nYMax * 20;
  // Truncates: 29.97 × 256 = 7672.32 is stored as 7672. Rates just under 256 still fit in 16 bits.
  m_MovieHeader.m_nFrameRate = static_cast<uint16_t>(static_cast<int32_t>(info.m_fFrameRate * 256.0f));
  return true;
}

int CInputScript::SetFileHeader(const uint8_t header[8]) {
  std::copy(header, header + 8, m_FileHeader);
  return 1;
}

uint32_t CInputScript::GetTagCount(uint32_t id) const {
  // Id 0 asks for the top-level table, End tag included. Other ids count a sprite's own tags; an
  // empty or non-sprite slot gives 0.
  if (id == 0) return static_cast<uint32_t>(m_vecTags.size());
  if (id > 0xFFFF) return 0;
  const auto* sprite = dynamic_cast<const DefineSpriteTag*>(m_vecDictionary[id]);
  return sprite ? static_cast<uint32_t>(sprite->m_vecTags.size()) : 0;
}

size_t CInputScript::ReadMovieHeader(MovieHeader& header) {
  // The size is measured from the stream position, so a RECT of any bit width is counted.
  const size_t start = m_InputStream.BytePosition();
  ReadRect(m_InputStream, header.m_FrameSize);
  header.m_nFrameRate = m_InputStream.ReadU16();
  header.m_nFrameCount = m_InputStream.ReadU16();
  m_InputStream.Align();
  return m_InputStream.BytePosition() - start;
}

void CInputScript::WriteMovieHeader(const MovieHeader& header, CBitstream& out) {
  WriteRect(out, header.m_FrameSize);
  out.PutWord(header.m_nFrameRate);
  out.PutWord(header.m_nFrameCount);
}

size_t CInputScript::SetOutputPath(const char* path) {
  // Cleared first, so a refused or null path leaves no earlier path behind.
  m_strOutputPath.clear();
  if (!path) return 0;
  const size_t length = std::strlen(path);
  if (length >= PATH_MAX) return 0;  // refused: a cut path would name another file
  m_strOutputPath = path;
  return length;
}

// Name, number and extension are ignored: the stored path is returned as is, after its folders are
// made.
std::string CInputScript::MakeOutputFileName(const char*, uint32_t, const char*) {
  CreateFolders(m_strOutputPath.c_str());
  return m_strOutputPath;
}

uint8_t CInputScript::GetExportType(int kind) const {
  // Only kinds 1, 2, 7 and 11 have an export option; any other kind reads as 0.
  switch (kind) {
    case 1: return m_nImageExport;
    case 2: return m_nShapeExport;
    case 7: return m_nTextExport;
    case 11: return m_nFrameExport;
    default: return 0;
  }
}

uint8_t CInputScript::SetExportType(int kind, uint8_t value) {
  // An unknown kind stores nothing and returns 0, the same answer as setting 0.
  switch (kind) {
    case 1: m_nImageExport = value; return value;
    case 2: m_nShapeExport = value; return value;
    case 7: m_nTextExport = value; return value;
    case 11: m_nFrameExport = value; return value;
    default: return 0;
  }
}

// 16.16 fixed point, divided in double: 0x18000 gives 1.5.
float FixedToFloat(int32_t value) { return static_cast<float>(value / 65536.0); }

float Fixed8ToFloat(uint16_t value) { return static_cast<float>(value) / 256.0f; }

std::string GetExeFolder() { return sys::ExeFolder(); }

std::string GetTempFolder() { return sys::PrivateTempFolder(); }

std::string GetModuleFolder() {
  // The address of a static in this library lets the platform find the module holding it.
  static const int anchor = 0;
  return sys::ModuleFolderOf(&anchor).value_or(std::string());
}

int CreateFolders(const char* path) {
  if (!path) return -1;
  return sys::CreateFolders(path) ? 0 : -1;
}

int CreateDirectoryTree(const char* path) { return CreateFolders(path); }
