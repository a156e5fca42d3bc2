#include "engine/com/core/image_bitmap.h"

#include <cstdio>
#include <memory>

#include "engine/com/core/file_kind.h"
#include "engine/com/core/path_check.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/document_handle.h"
#include "engine/export/native_image.h"
#include "platform/imaging/image.h"

namespace {

// The image's own file at the document's output path. Lossless bitmaps are written as BMP whatever the export
// option says: that is the picture asked for, and the imaging kit reads no PCX back.
ExportStatus ExportNatively(CInputScript& doc, const TagRecord& image) {
  if (const auto* lossless = dynamic_cast<const DefineBitsLosslessTag*>(&image)) {
    return ExportLosslessImage(doc, *lossless, "bmp");
  }
  if (image.Code() == 6) {
    if (const auto* bits = dynamic_cast<const DefineBitsTag*>(&image)) return ExportJpegWithTables(doc, *bits);
    return ExportStatus::Unreadable;
  }
  return ExportJpeg(doc, image);
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ExportImageAsBitmap(CDocumentHandle* handle, uint32_t id, const std::string& path) {
  CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc || id == 0 || id >= doc->m_vecDictionary.size() || !IsUsablePath(path) || IsPathMissing(path)) {
    return false;
  }
  const TagRecord* image = doc->m_vecDictionary[id];
  if (!image || (image->Code() != 6 && image->Code() != 20 && image->Code() != 21 && image->Code() != 35 &&
                 image->Code() != 36)) {
    return false;
  }
  if (doc->SetOutputPath(path.c_str()) == 0 || !Wrote(ExportNatively(*doc, *image))) return false;

  CImage picture;
  {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || !picture.Decode(file.get(), IMAGE_TYPE_UNKNOWN)) return false;
  }
  if (picture.GetWidth() == 0 || picture.GetHeight() == 0) return false;
  return picture.Save(path.c_str(), IMAGE_TYPE_BMP);
}
