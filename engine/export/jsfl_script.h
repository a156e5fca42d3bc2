// CJsflScript: the 8-bit text through which the FLA rebuild builds its JSFL scripts before it appends them to the
// script files, with the names of the script's document, library and timeline variables and the script's path.
//
// The text grows with what is appended to it, so no statement is ever cut or written past its end. The writers
// still append it to its file and begin it anew at their thresholds below, which keeps the files in the same
// pieces as before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/document/records/filters.h"

struct ButtonRecordCopy;
struct CharacterBounds;
struct ItemBox;
struct SoundInfo;

// The capacity a script buffer is created with, and the lengths at which its writers append it to its file.
inline constexpr int kJsflScriptCapacity = 20480;
inline constexpr int kJsflLinkageFlushLength = 19968;  // the linkage step of the FLA rebuild
inline constexpr int kJsflLibraryFlushLength = 17408;  // the library writer

class CJsflScript {
 public:
  CJsflScript();
  ~CJsflScript();
  CJsflScript(const CJsflScript&) = delete;
  CJsflScript& operator=(const CJsflScript&) = delete;

  // Drops the text (the buffer then has none).
  void Free();
  // Begins a new empty text made for `capacity` bytes, holding `initial` when given. 1.
  int Create(int capacity, const char* initial);
  // Create without an initial text, then the script header of an import or part script (BeginScript) or of a
  // library script (BeginLibraryScript). 1.
  int BeginScript(int capacity);
  int BeginLibraryScript(int capacity);
  // The length of the text; 0 without text.
  int GetLength() const;
  bool HasText() const { return m_strText.has_value(); }
  const std::string& Text() const;

  // Stores the script's file path: 0 for null (the old path stays), else 1.
  int SetFilePath(const char* path);
  const std::string& FilePath() const { return m_strFilePath; }
  // Appends the text to the export's file at `path` (created when missing): 1 written whole, 0 for a null path, no
  // text or a failed write (the file then holds what it held), -1 when the file cannot be opened. The text stays
  // in the buffer.
  int AppendToFile(const char* path) const;

  // Statements. AppendOutputPanel: 0 clear, 1 save, 2 trace; any other code appends nothing and gives 0.
  int AppendOutputPanel(int code);
  int AppendDocumentSize(int width, int height);
  int AppendFrameRate(int rate);  // the low 16 bits count
  int AppendBackgroundColor(int red, int green, int blue);  // the low bytes count
  // The linkage of a library item: exported for ActionScript, in the first frame, under `identifier`.
  int AppendLinkage(const char* itemName, const char* identifier);

  // --- the library part ---------------------------------------------------------------------------------------
  // The import statement of the file at `path` inside the rebuild's folder ("shape/shape3.swf"), addressed from
  // the script's `folderURI`. The length argument.
  int ImportFile(const char* path, int length);
  // Finds the imported file's item, names it and sets its symbol type by `kind` (low byte): 2 graphic; 3, 7 movie
  // clip; any other kind (a sound 4, a video 5) no type, as only symbols have one. 1.
  int SetLibraryItemType(const char* fileName, const char* itemName, int kind);
  // The button symbol `name` of the copies (the first `count` of them): one layer a record, stacked by depth,
  // with its character in the Up, Over, Down and Hit frames it shows in and a blank keyframe where it stops, then
  // the "button sounds" layer of a sound entry. Writes to the script file as it goes and leaves the buffer empty.
  // 1; 0 (nothing written) for no copies, a count of 0 or a null name.
  int AddButtonSymbol(std::vector<ButtonRecordCopy*> records, int count, const char* name);
  // An item of the type ("button", "movie clip", "video") that shows nothing; a button with its four frames.
  // 1; 0 (nothing written) for a null name.
  int AddEmptySymbol(const char* type, const char* name);
  // How far to move an item of `box` that addItemToDocument centred on the origin so that its registration point
  // lands where an element with `matrix` has it, in pixels. 1.
  static int CalcPlacementOffset(const ItemBox& box, const MatrixRecord& matrix, double& x, double& y);
  // The sync, loop and effect statements of a sound on frame `frame` of the button's sound layer. -1 for null
  // information (nothing written), else 0.
  int SetFrameSound(const SoundInfo* info, int frame);
  // The filters of the selected instance, written to the script file block by block; the buffer is left empty.
  // Properties address each filter by its place among the filters added (a convolution or unknown filter is not
  // added). -1 for a null list (nothing written), else 1.
  int AddFilters(const FilterList* filters, int count, int state);
  // The blend-mode statement of the selection, without a line end. 1 when written; 0 for codes above 14.
  int SetBlendMode(uint8_t mode);
  // The colour lines of a button record for the instance in newSel[0].
  static std::string ButtonColorLines(const CxformRecord& cxform);

  // True once a write of the buffer's own flushes (button symbols, filters) to its script file failed; cleared
  // by SetFilePath.
  bool WriteFailed() const { return m_bWriteFailed; }

  // Appends text as it stands (starting a text when there is none).
  void Append(const std::string& text);

  const char* DocumentVariable() const { return m_szDocument; }
  const char* LibraryVariable() const { return m_szLibrary; }
  const char* TimelineVariable() const { return m_szTimeline; }

 private:
  void AppendHeader(bool library);
  // Appends the text to the script file and begins an empty text of the same capacity.
  void FlushToScriptFile();

  std::optional<std::string> m_strText;
  int m_nCapacity = 0;
  int m_nLength = 0;  // kept at 0: the text length is always measured
  char m_szDocument[10] = "doc";
  char m_szLibrary[10] = "lib";
  char m_szTimeline[10] = "tl";
  std::string m_strFilePath;
  bool m_bWriteFailed = false;
};
