#include "engine/export/image_replace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <zlib.h>

#include "engine/document/engine_status.h"
#include "engine/document/document.h"
#include "engine/document/records/bitmaps.h"
#include "engine/document/tag_codes.h"
#include "engine/export/document_handle.h"
#include "platform/imaging/image.h"
#include "platform/sys/file_io.h"
#include "platform/sys/paths.h"

namespace {

std::vector<uint8_t> ReadWhole(FILE* file) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file)) bytes.clear();
  return bytes;
}

uint32_t HeaderSize(uint64_t bodyLength) { return bodyLength < 63 ? 2 : 6; }

// The new record takes the old one's place in the tag table and the dictionary; the header and the file length
// follow its body. False (nothing changed) when the old record is not in the main tag table.
bool PutInPlace(CInputScript& doc, const TagRecord& old, std::shared_ptr<TagRecord> record, uint32_t bodyLength) {
  const auto place = std::find_if(doc.m_vecTags.begin(), doc.m_vecTags.end(),
                                  [&](const TagPtr& tag) { return tag.get() == &old; });
  if (place == doc.m_vecTags.end()) return false;
  record->m_nBodyOffset = old.m_nBodyOffset;
  record->m_Header.m_nBodyLength = bodyLength;
  record->m_Header.m_nHeaderSize = static_cast<uint8_t>(HeaderSize(bodyLength));
  record->m_Header.m_nRawWord = static_cast<uint16_t>(record->Code() * 64 + (bodyLength < 63 ? bodyLength : 63));
  const int64_t oldSize = int64_t{old.m_Header.m_nBodyLength} + HeaderSize(old.m_Header.m_nBodyLength);
  const int64_t newSize = int64_t{bodyLength} + HeaderSize(bodyLength);
  const int64_t length = std::clamp<int64_t>(int64_t{doc.FileLength()} + newSize - oldSize, 0, UINT32_MAX);
  for (int i = 0; i < 4; ++i) doc.m_FileHeader[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i));
  doc.m_vecDictionary[record->m_nCharacterID] = record.get();
  *place = std::move(record);  // frees the old record
  return true;
}

// A new JPEG record of `code` with the id and these JPEG data, put in its place; its body is the data
// after `headBytes` bytes.
template <typename Record>
bool PutJpeg(CInputScript& doc, const TagRecord& old, uint16_t id, uint16_t code, uint32_t headBytes,
             std::vector<uint8_t> jpeg) {
  auto record = std::make_shared<Record>();
  record->m_Header.m_nTagCode = code;
  record->m_nCharacterID = id;
  record->m_vecJpegData = std::move(jpeg);
  const auto length = static_cast<uint32_t>(record->m_vecJpegData.size() + headBytes);
  return PutInPlace(doc, old, std::move(record), length);
}

// The picture file's bytes and its decoded pixels; its type by its extension. False when its folder does not
// exist, its type is not known (error 20 is posted), or it cannot be read or decoded, or has no pixels.
bool ReadPicture(const char* source, std::vector<uint8_t>& bytes, CImage& image, int& type) {
  if (!source) return false;
  const std::string folder = sys::FolderOf(source);
  if (!sys::IsFolder(folder.empty() ? std::string(".") : folder)) return false;
  type = ImageTypeFromExtension(GetFileExtension(source).c_str());
  if (type == IMAGE_TYPE_UNKNOWN) {
    PostNotify(NotifyError, ErrUnknownImageType);
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(source, "rb"), std::fclose);
  if (!file) return false;
  bytes = ReadWhole(file.get());
  return image.Decode(bytes.data(), bytes.size(), type) && image.GetWidth() != 0 && image.GetHeight() != 0;
}

// A lossless record of the picture's pixels (32-bit rows): DefineBitsLossless2 with the colours premultiplied by
// the alpha when the picture has transparency, else DefineBitsLossless. Null for a picture a record cannot hold
// (65 535 pixels a side) or larger than the engine keeps inflated.
std::shared_ptr<DefineBitsLosslessTag> LosslessRecord(const CImage& image, uint16_t id, uint32_t& bodyLength) {
  const uint32_t width = image.GetWidth(), height = image.GetHeight();
  if (width > 0xFFFF || height > 0xFFFF || uint64_t{width} * height * 4 > kMaxLosslessSize) return nullptr;
  const bool alpha = image.HasAlpha();
  const std::vector<uint8_t>& rgba = image.Pixels();
  std::vector<uint8_t> argb(rgba.size());
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const uint32_t a = alpha ? rgba[i + 3] : 255;
    argb[i] = static_cast<uint8_t>(a);
    for (int c = 0; c < 3; ++c) argb[i + 1 + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
  }
  uLongf size = compressBound(static_cast<uLong>(argb.size()));
  auto record = std::make_shared<DefineBitsLosslessTag>();
  record->m_vecCompressed.resize(size);
  if (compress(record->m_vecCompressed.data(), &size, argb.data(), static_cast<uLong>(argb.size())) != Z_OK ||
      size > UINT32_MAX - 7) {
    return nullptr;
  }
  record->m_vecCompressed.resize(size);
  record->m_Header.m_nTagCode = alpha ? TagDefineBitsLossless2 : TagDefineBitsLossless;
  record->m_nCharacterID = id;
  record->m_nFormat = Lossless32Bit;
  record->m_nWidth = static_cast<uint16_t>(width);
  record->m_nHeight = static_cast<uint16_t>(height);
  record->m_nExpectedSize = argb.size();
  bodyLength = static_cast<uint32_t>(7 + size);
  return record;
}

}  // namespace

double CutDecimals(double value, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  const char* point = std::strchr(text, '.');
  if (point && n >= 0) {
    const size_t cut = static_cast<size_t>(point - text) + static_cast<size_t>(n);
    if (cut < std::strlen(text)) text[cut] = '\0';
  }
  return std::strtod(text, nullptr);
}

bool FitImage(const char* source, uint32_t& boxWidth, uint32_t& boxHeight, int targetType,
              std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  CImage image;
  int type = IMAGE_TYPE_UNKNOWN;
  if (!ReadPicture(source, bytes, image, type)) return false;
  const uint32_t w = image.GetWidth(), h = image.GetHeight();
  if (w == 0 || h == 0) return false;
  float scale = 1;
  if (w > boxWidth || h > boxHeight) {
    const auto sx = static_cast<float>(CutDecimals(static_cast<double>(boxWidth) / w, 3));
    const auto sy = static_cast<float>(CutDecimals(static_cast<double>(boxHeight) / h, 3));
    scale = std::min(sx, sy);
  } else if (targetType == type) {
    boxWidth = w;
    boxHeight = h;
    out = bytes;
    return true;
  }
  // A picture far longer than wide keeps one pixel across rather than none.
  boxWidth = std::max<uint32_t>(1, static_cast<uint32_t>(std::fabs(scale) * static_cast<float>(w)));
  boxHeight = std::max<uint32_t>(1, static_cast<uint32_t>(std::fabs(scale) * static_cast<float>(h)));
  if ((boxWidth != w || boxHeight != h) && !image.Resample(boxWidth, boxHeight)) return false;
  return image.Encode(targetType, out);
}

bool FitImageFile(const char* destination, const char* source, uint32_t& boxWidth, uint32_t& boxHeight,
                  int targetType) {
  if (!destination) return false;
  std::vector<uint8_t> bytes;
  if (!FitImage(source, boxWidth, boxHeight, targetType, bytes)) return false;
  return sys::WriteExportFile(destination, bytes);
}

bool ReplaceImageCharacter(CDocumentHandle* handle, const char* picture, uint32_t id) {
  CInputScript* doc = handle ? handle->Document() : nullptr;
  if (!doc || !picture || id == 0 || id >= doc->m_vecDictionary.size()) return false;
  const TagRecord* old = doc->m_vecDictionary[id];
  std::vector<uint8_t> bytes;
  CImage image;
  int type = IMAGE_TYPE_UNKNOWN;
  if (!ReadPicture(picture, bytes, image, type)) return false;
  if (!old) return true;
  const uint16_t code = old->Code();
  if (code != TagDefineBits && code != TagDefineBitsJPEG2 && code != TagDefineBitsJPEG3 &&
      code != TagDefineBitsLossless && code != TagDefineBitsLossless2) {
    return true;
  }
  // The picture keeps its size and its pixels: a JPEG goes in as it is, anything else losslessly with its alpha.
  bool replaced = false;
  if (ImageTypeFromContent(bytes.data(), bytes.size()) == IMAGE_TYPE_JPG) {
    if (code == TagDefineBitsJPEG3) {  // without alpha
      replaced = PutJpeg<DefineBitsJpeg3Tag>(*doc, *old, static_cast<uint16_t>(id), TagDefineBitsJPEG3, 6,
                                             std::move(bytes));
    } else {
      replaced = PutJpeg<DefineBitsTag>(*doc, *old, static_cast<uint16_t>(id), TagDefineBitsJPEG2, 2,
                                        std::move(bytes));
    }
  } else {
    uint32_t length = 0;
    std::shared_ptr<DefineBitsLosslessTag> record = LosslessRecord(image, static_cast<uint16_t>(id), length);
    replaced = record && PutInPlace(*doc, *old, std::move(record), length);
  }
  if (!replaced) return false;
  handle->m_bModified = 1;
  return true;
}
