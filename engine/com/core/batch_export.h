// The batch export: many items of the open movie written into a folder tree, one sub-folder per resource kind,
// on the engine's export thread.
//
// Tree under the folder (lower case, '/'): image/image<id>.<ext>, shape/shape<id>.svg|.swf, morph/morph<id>.swf,
// sound/sound<id>.<ext>|.swf and sound/soundstream<id>.<ext>, video/video<id>.flv|.swf, font/font<id>.swf,
// text/text<id>.txt|.swf, button/button<id>.swf, sprite/sprite<id>.swf, actions/MainMovie.as, actions/button<id>.as,
// actions/sprite<id>.as, actions/action<id>.as (".txt" in the text format) and the AS3 class files,
// frame/frame<n>.swf, other/export assets<n>.swf.
//
// Each item holds the document's DocLock over its output path, its option bytes and its exporter; the walks take
// it only to read the tag table, so the client and a waiting parse get in between two items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CConfig;
class CDocumentHandle;
class CExportRun;

// What ExportAllRes (group 0) and ExportGroup (a resource kind) hand to the export thread.
struct ExportThreadParams {
  CDocumentHandle* pDocument = nullptr;
  std::string strFolder;
  uint8_t nGroup = 0;
  const CConfig* pConfig = nullptr;  // null: every kind in its default (SWF) format
  std::shared_ptr<CExportRun> pRun;  // the run to note the files in, for a caller that reads them after; may be null
};

// What ExportBatch hands to the export thread: the queued (id, kind) pairs.
struct ExportBatchParams {
  CDocumentHandle* pDocument = nullptr;
  std::vector<uint32_t> vecIDs;
  std::vector<uint8_t> vecKinds;  // as long as vecIDs
  std::string strFolder;
  const CConfig* pConfig = nullptr;
  std::shared_ptr<CExportRun> pRun;
};

// Exports one item into the tree under `folder` (no trailing separator): by the tag code (1 a frame, 12 the
// scripts of a timeline or button, 59 a DoInitAction's class script, 19 the stream sound of timeline `id`, 43 a
// label, 56 an other item, 82 an AS3 script item) or, for any other code, by the kind of character `id` (0
// included). Within one `run` a file is written once: an item whose file the run wrote already is skipped, and a
// file that could not be written is noted in the run. False for a null handle, a handle without document or code
// 0; true otherwise, also when nothing was written.
bool ExportItem(CDocumentHandle* handle, uint16_t code, uint32_t id, const std::string& folder,
                const CConfig* config, CExportRun* run = nullptr);

// The bodies of the export thread. The launcher has set export-running; they wait for a running parse, post
// export progress 0, export their items (an item whose file cannot be written is left out and the others go on),
// post error 23 once when any file could not be written or was left out (an unreadable item, memory that ran out;
// the count and the first path with its reason go to DebugOutput), then post 100 and clear export-running. An
// abort request (a close) stops them only while they wait for a parse it stopped part way; once the movie is whole
// they do all their work. After an abort request they post no 100, clear the request and leave export-running set
// for the closing member to reset. A record without document posts error 4.
void ExportAllThreadProc(std::unique_ptr<ExportThreadParams> params);
void ExportListThreadProc(std::unique_ptr<ExportBatchParams> params);
