// JPEG-kind bitmaps as the picture files they hold.
#include <cstring>

#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/export/export_file.h"
#include "engine/export/native_image.h"

namespace {

bool IsPng(const std::vector<uint8_t>& data) {
  return data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool IsGif(const std::vector<uint8_t>& data) { return data.size() >= 4 && std::memcmp(data.data(), "GIF8", 4) == 0; }

// The picture data of a DefineBitsJPEG2 or JPEG3 record; null for any other record.
const std::vector<uint8_t>* PictureData(const TagRecord& bits) {
  if (bits.Code() == 21) {
    if (const auto* jpeg2 = dynamic_cast<const DefineBitsTag*>(&bits)) return &jpeg2->m_vecJpegData;
  } else if (bits.Code() == 35) {
    if (const auto* jpeg3 = dynamic_cast<const DefineBitsJpeg3Tag*>(&bits)) return &jpeg3->m_vecJpegData;
  }
  return nullptr;
}

// DefineBits: the tables without their end marker, then the image without its start marker. Data shorter
// than a marker counts as none.
std::vector<uint8_t> MergedWithTables(const CInputScript& doc, const DefineBitsTag& bits) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t>* tables = doc.m_pJpegTables != nullptr ? &doc.m_pJpegTables->m_vecData : nullptr;
  const bool withTables = tables != nullptr && tables->size() >= 2;
  if (withTables) out.assign(tables->begin(), tables->end() - 2);
  const std::vector<uint8_t>& image = bits.m_vecJpegData;
  if (image.size() >= 2) out.insert(out.end(), image.begin() + (withTables ? 2 : 0), image.end());
  return out;
}

// JPEG data of a JPEG2/3: without the EOI/SOI pairs some encoders write in front, inner markers repaired. PNG and
// GIF data as they are.
std::vector<uint8_t> CleanedJpeg(const std::vector<uint8_t>& data) {
  if (IsPng(data) || IsGif(data)) return data;
  size_t start = 0;
  while (data.size() - start >= 4 && (data[start + 3] == 0xD8 || data[start + 3] == 0xD9)) start += 2;
  std::vector<uint8_t> out(data.begin() + static_cast<long>(start), data.end());
  out.resize(RepairJpegMarkers(out.data(), out.size()));
  return out;
}

}  // namespace

std::vector<uint8_t> NativeJpegBytes(const CInputScript& doc, const TagRecord& bits) {
  if (bits.Code() == 6) {
    const auto* jpeg = dynamic_cast<const DefineBitsTag*>(&bits);
    return jpeg != nullptr ? MergedWithTables(doc, *jpeg) : std::vector<uint8_t>();
  }
  const std::vector<uint8_t>* data = PictureData(bits);
  return data != nullptr ? CleanedJpeg(*data) : std::vector<uint8_t>();
}

ExportStatus ExportJpegWithTables(CInputScript& doc, const DefineBitsTag& bits) {
  return WriteExportFile(doc, MergedWithTables(doc, bits));
}

ExportStatus ExportJpeg(CInputScript& doc, const TagRecord& bits) {
  const std::vector<uint8_t>* data = PictureData(bits);
  if (data == nullptr) return bits.Code() == 21 || bits.Code() == 35 ? ExportStatus::Unreadable : ExportStatus::NotExportable;
  return WriteExportFile(doc, CleanedJpeg(*data));
}

std::string NativeImageExtension(const CInputScript& doc, const TagRecord& bits) {
  switch (bits.Code()) {
    case 6: return "jpg";
    case 21:
    case 35: {
      const std::vector<uint8_t>* data = PictureData(bits);
      if (data != nullptr && IsPng(*data)) return "png";
      if (data != nullptr && IsGif(*data)) return "gif";
      return "jpg";
    }
    case 20:
    case 36: {
      static const char* const kByOption[] = {"bmp", "pcx", "png"};
      return doc.m_nImageExport < 3 ? kByOption[doc.m_nImageExport] : "";
    }
    default: return "";
  }
}
