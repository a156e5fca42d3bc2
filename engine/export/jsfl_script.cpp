/*
 * Manages CJsflScript's buffer of script text. Create or one of the Begin methods starts a fresh
 * buffer, the Append methods add JSFL statements to it, and AppendToFile adds the whole buffer to
 * the file set by SetFilePath. The buffer is an optional string: Free drops it, Text and GetLength
 * treat a missing buffer as empty, and Append makes one when none exists. The header written by
 * the Begin methods declares the document, timeline and library variables and the scratch
 * variables used by later statements, so it has to come before them.
 */
#include "engine/export/jsfl_script.h"

#include <cstdio>
#include <cstring>

#include "engine/export/jsfl_literal.h"
#include "platform/sys/file_io.h"

CJsflScript::CJsflScript() = default;

CJsflScript::~CJsflScript() { Free(); }

void CJsflScript::Free() { m_strText.reset(); }

// Any earlier text is discarded. The initial text is the buffer's whole content, and the capacity
// is only reserved space, so the text can grow beyond it.
int CJsflScript::Create(int capacity, const char* initial) {
  Free();
  m_strText.emplace(initial ? initial : "");
  if (capacity > 0) m_strText->reserve(static_cast<size_t>(capacity));
  m_nLength = 0;
  m_nCapacity = capacity;
  return 1;
}

int CJsflScript::BeginScript(int capacity) {
  Create(capacity, nullptr);
  AppendHeader(false);
  return 1;
}

int CJsflScript::BeginLibraryScript(int capacity) {
  Create(capacity, nullptr);
  AppendHeader(true);
  return 1;
}

void CJsflScript::AppendHeader(bool library) {
  // The library header leaves the immediate-updates call commented out; the other header clears
  // the output panel first.
  std::string header = library ? "// fl.enableImmediateUpdates();\n" : "\nfl.outputPanel.clear();\n";
  header += "var " + std::string(m_szDocument) + "=fl.getDocumentDOM();\n";
  header += "var " + std::string(m_szTimeline) + "=doc.getTimeline();\n";
  header += "var " + std::string(m_szLibrary) + "=doc.library;\n";
  header += "var newSel=new Array();\n";
  header += library ? "var layerindex,parentlayerindex,layerbox,curLayers,kk,si,li,ci,pi,tx,r0,nr,cx,cy;\n"
                    : "var is,li,ci,pi,tx,r0,nr,cx,cy;\n";
  header += "\n";
  Append(header);
}

int CJsflScript::GetLength() const { return m_strText ? static_cast<int>(m_strText->size()) : 0; }

const std::string& CJsflScript::Text() const {
  // With no buffer, a reference to a static empty string is returned, so callers always get a
  // valid reference.
  static const std::string kNone;
  return m_strText ? *m_strText : kNone;
}

int CJsflScript::SetFilePath(const char* path) {
  if (!path) return 0;
  m_strFilePath = path;
  m_bWriteFailed = false;
  return 1;
}

int CJsflScript::AppendToFile(const char* path) const {
  if (!path || !m_strText) return 0;
  // The text is written as raw bytes with no terminator. The result comes from AppendExportFile,
  // and 0 is returned when either the path or the buffer is missing.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(m_strText->data()), m_strText->size());
  return sys::AppendExportFile(path, bytes);
}

void CJsflScript::Append(const std::string& text) {
  if (!m_strText) m_strText.emplace();
  *m_strText += text;
}

int CJsflScript::AppendOutputPanel(int code) {
  static const char* const kStatements[] = {"fl.outputPanel.clear();\n", "fl.outputPanel.save();\n",
                                            "fl.outputPanel.trace();\n"};
  // Code 0 clears the panel, 1 saves it and 2 traces; any other code writes nothing and returns 0.
  if (code < 0 || code > 2) return 0;
  Append(kStatements[code]);
  return 1;
}

int CJsflScript::AppendDocumentSize(int width, int height) {
  Append("doc.width=" + std::to_string(width) + ";\ndoc.height=" + std::to_string(height) + ";\n");
  return 1;
}

int CJsflScript::AppendFrameRate(int rate) {
  // Only the low 16 bits are written, so 65560 gives 24.
  Append("doc.frameRate=" + std::to_string(rate & 0xFFFF) + ";\n");
  return 1;
}

int CJsflScript::AppendBackgroundColor(int red, int green, int blue) {
  char line[48];
  // Each channel is masked to one byte, so 256 is written as 00 and 511 as FF.
  std::snprintf(line, sizeof line, "doc.backgroundColor=\"#%02X%02X%02X\";\n", red & 0xFF, green & 0xFF,
                blue & 0xFF);
  Append(line);
  return 1;
}

int CJsflScript::AppendLinkage(const char* itemName, const char* identifier) {
  const std::string library = m_szLibrary;
  Append("li=" + library + ".items[" + library + ".findItemIndex(\"" + JsflLiteral(itemName ? itemName : "") +
         "\")];\n");
  Append("li.linkageExportForRS=true;\n");
  Append("li.linkageExportInFirstFrame=true;\n");
  Append("li.linkageIdentifier=\"" + JsflLiteral(identifier ? identifier : "") + "\";\n");
  return 1;
}
