// CInputScript: the SWF document of one open movie.
//
// It holds the file and movie headers, every tag of the file as a parsed record in file order, the character
// dictionary, the input and output bit streams, the export options and the state that the decompilers and the
// catalogue keep per document. The open document owns its records; a scratch document (built by a standalone
// export) shares records with the open document.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/bitstream.h"
#include "engine/document/byte_buffer.h"
#include "engine/document/items/items.h"
#include "engine/document/records/basic.h"
#include "engine/document/records/tag_record.h"

class CDocumentHandle;
class CDocumentModel;
class CAbcModel;
struct EngineStatus;
struct SetBackgroundColorTag;
struct JpegTablesTag;
struct SoundStreamHeadTag;
struct FileAttributesTag;

// The movie header after the file header.
struct MovieHeader {
  RectRecord m_FrameSize;
  uint16_t m_nFrameRate = 0;  // 8.8 fixed point
  uint16_t m_nFrameCount = 0;
};

// The header record of a movie, as the COM layer hands it out.
struct SwfInfo {
  uint8_t m_nVersion = 0;
  uint8_t m_bCompressed = 0;
  uint32_t m_nFileLength = 0;
  uint8_t m_nRed = 0, m_nGreen = 0, m_nBlue = 0;
  int32_t m_nXMin = 0, m_nXMax = 0, m_nYMin = 0, m_nYMax = 0;  // pixels
  float m_fFrameRate = 0;
  uint16_t m_nFrameCount = 0;
  int32_t m_nTagCount = 0;
};

// How a file is opened.
enum OpenKind : int { OpenSwf = 1, OpenExe = 2 };

// Why a load failed (the COM layer only tells success from failure).
enum class LoadResult {
  Loaded,
  NoPath,         // no input path, or one under 4 characters
  CannotOpen,     // the file cannot be opened or read
  NotSwf,         // not a movie: bad signature or projector trailer (error 17 posted)
  ShortHeader,    // fewer bytes than a file header, or a body that does not hold its movie header
  TooLarge,       // the declared body is beyond what the engine will hold
  BadInflate,     // the compressed body inflated completely to another size than announced
  OutOfMemory,    // memory ran out while the movie was read: nothing of it is kept
  Failed,         // the engine failed while reading it (a fault of its own): nothing of it is kept
};

// What a load result says, for a person: "not a SWF movie or projector", "out of memory" ...
const char* LoadResultText(LoadResult result);

// The largest uncompressed body the engine loads.
inline constexpr uint64_t kMaxBodySize = 1ull << 30;

class CInputScript {
 public:
  CInputScript();
  virtual ~CInputScript();
  CInputScript(const CInputScript&) = delete;
  CInputScript& operator=(const CInputScript&) = delete;

  // --- lifecycle -----------------------------------------------------------------------------------------
  void InitFields();
  void FreeDocument();
  // Leaves a document built in memory as a new one is, for one whose dictionary points only at records of its own
  // top-level tag table (a scratch document): only the slots those records hold are emptied, not all 65 536.
  void EmptyBuiltDocument();
  void FreeTagList();
  void FreeItemLists();
  // Binds the document to its owner (when given) and its input path (empty: none).
  void ResetScript(CDocumentHandle* owner, const char* path);

  // Loads the file named by the input path and runs the tag loop. 1 loaded (or already loaded), 0 failed.
  int LoadSwf(CDocumentHandle* owner, int openKind);
  // The same, with the reason of a failure.
  LoadResult Load(int openKind);
  // Reads the headers and the background colour of a file without parsing it; null on failure, and then `reason`
  // (when given) says why.
  std::unique_ptr<SwfInfo> ReadSwfInfo(const char* path, int openKind, LoadResult* reason = nullptr);
  // Writes the document as a plain SWF file: as the replacement of the user's file at the path, or with
  // `exportOutput` as an output file of an export (platform/sys/file_io.h). True only when the whole file was
  // written (false also when memory ran out); the target is replaced only then.
  bool SaveSwf(const char* outputPath, bool exportOutput = false);
  // The bytes SaveSwf writes. Throws std::bad_alloc when memory runs out.
  std::vector<uint8_t> BuildSwf();
  // Appends those bytes to `out`, which starts empty.
  void WriteSwf(CBitstream& out);

  // --- header --------------------------------------------------------------------------------------------
  int GetMovieInfo(SwfInfo& info) const;
  // Applies background, frame bounds and rate. False (and nothing changed) when a value does not fit.
  bool SetMovieInfo(const SwfInfo& info);
  int SetFileHeader(const uint8_t header[8]);
  uint32_t GetTagCount(uint32_t id) const;
  size_t ReadMovieHeader(MovieHeader& header);
  void WriteMovieHeader(const MovieHeader& header, CBitstream& out);

  // --- output paths and export options -------------------------------------------------------------------
  // Stores the path the next export writes to. Returns its length; 0 for null (and for a path that is too
  // long, which is refused rather than cut).
  size_t SetOutputPath(const char* path);
  // The output path, with its missing folders created. The other arguments only describe the file.
  std::string MakeOutputFileName(const char* baseName, uint32_t number, const char* extension);
  uint8_t GetExportType(int kind) const;
  uint8_t SetExportType(int kind, uint8_t value);

  // --- state (fields of the document) --------------------------------------------------------------------
  std::string m_strInputPath;
  uint8_t m_FileHeader[8] = {};
  MovieHeader m_MovieHeader;
  TagHeader m_CurrentTag;
  SetBackgroundColorTag* m_pBackground = nullptr;  // the main timeline's first SetBackgroundColor
  JpegTablesTag* m_pJpegTables = nullptr;
  SoundStreamHeadTag* m_pSoundStreamHead = nullptr;
  FileAttributesTag* m_pFileAttributes = nullptr;
  CAbcModel* m_pAbcModel = nullptr;  // not owned
  std::vector<std::shared_ptr<CAbcModel>> m_vecAbcModels;  // the models of the DoABC tags; items point into them
  std::string m_strLastOutputFile;

  TagTable m_vecTags;                       // top-level tags in file order, End included
  std::vector<TagRecord*> m_vecDictionary;  // 65 536 slots; point into the tag tables, own nothing
  uint32_t m_nCurrentSpriteID = 0;
  uint16_t m_nMainFrameCount = 0;
  std::vector<TagRecord*> m_vecFrameLabels;  // FrameLabel records of the main timeline

  CBitstream m_InputStream;
  CBitstream m_OutputStream;
  uint8_t m_nFillBits = 0, m_nLineBits = 0;
  uint8_t m_nGlyphBits = 0, m_nAdvanceBits = 0;
  uint8_t m_bLoaded = 0;
  uint8_t m_nShapeExport = 0;  // 0 SWF, 1 SVG
  uint8_t m_nImageExport = 0;  // lossless bitmaps: 0 BMP, 1 PCX, 2 PNG
  uint8_t m_nTextExport = 0;   // 0 SWF, 1 text
  uint8_t m_nFrameExport = 0;  // 0 SWF, 1 SVG
  uint8_t m_bClosing = 0;
  ByteBuffer m_vecFileCopy;  // the 8 header bytes, then the uncompressed body
  std::string m_strOutputPath;
  int m_nMainScriptFlag = 1;
  ItemLists m_Items;  // the catalogue's items, one list per kind
  CDocumentHandle* m_pOwner = nullptr;
  FILE* m_pParseLog = nullptr;
  EngineStatus* m_pStatus = nullptr;  // where progress and the cancel request live

  // Set when the body ended inside a tag or before an End tag: what was read is kept.
  bool m_bTruncated = false;
  // Nesting depth of the tag loop (0 outside a load, 1 for the main timeline).
  int m_nTagLoopDepth = 0;
  // Called by the tag loop after every top-level tag of the main timeline, just before it tests the cancel
  // request (empty: nothing). The parse thread lets other users of the document in there.
  std::function<void()> m_fnBetweenTopLevelTags;

  EngineStatus& Status() const;
  // The timelines and other models of the loaded records (document_model.h); made anew with every load.
  CDocumentModel& Models() const { return *m_pModels; }
  // The length field of the file header (the uncompressed size, header included).
  uint32_t FileLength() const;

 private:
  std::unique_ptr<CDocumentModel> m_pModels;

  // FreeDocument but for the dictionary.
  void FreeRecords();

  bool OpenParseLog();
  void CloseParseLog();
};

// Free helpers of the engine.
float FixedToFloat(int32_t value);
float Fixed8ToFloat(uint16_t value);
std::string GetExeFolder();
std::string GetTempFolder();
// The folder of the engine library itself (with its trailing '/'); empty when it cannot be found.
std::string GetModuleFolder();
// Creates every missing folder of the path's folder part, parents first. 0 on success, -1 on failure.
int CreateFolders(const char* path);
int CreateDirectoryTree(const char* path);
