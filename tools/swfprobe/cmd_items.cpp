// swfprobe items: every item of the catalogue, one block an item, fields one a line.
#include <cstdio>
#include <string>

#include "engine/document/items/items.h"
#include "tools/quoted_text.h"
#include "tools/swfprobe/probe.h"

namespace {

// Controls the blank line between blocks: the first block has no blank line before it.
bool g_bFirstBlock = true;

// Each block starts with a "KIND ID" header line.
void Begin(const char* kind, uint32_t id) {
  if (!g_bFirstBlock) std::printf("\n");
  g_bFirstBlock = false;
  std::printf("%s %u\n", kind, id);
}

// Integer and bool fields use the int64 overload, so a bool prints as 0 or 1. Text fields go
// through QuotedText.
void Field(const char* name, int64_t value) { std::printf("%s %lld\n", name, static_cast<long long>(value)); }
void Field(const char* name, const std::string& text) { std::printf("%s %s\n", name, QuotedText(text).c_str()); }

// Prints the header and the fields shared by every catalogue item; the callers then add the fields
// of their own kind.
void Common(const char* kind, const CFlashItem& item) {
  Begin(kind, item.m_nCharacterID);
  Field("tagCode", item.m_nTagCode);
  // A null tag name prints as a bare null, which cannot be confused with quoted text.
  std::printf("tagName %s\n", item.m_pszTagName ? QuotedText(item.m_pszTagName).c_str() : "null");
  Field("dataOffset", item.m_nDataOffset);
  Field("dataSize", item.m_nDataSize);
  std::printf("bounds %d %d %d %d\n", item.m_nXmin, item.m_nXmax, item.m_nYmin, item.m_nYmax);
}

// The block's id is the owner sprite's id, not the frame's own. Each placement then adds one
// "object" line.
void Frame(const CFlashFrame& frame) {
  Begin("frame", frame.m_nOwnerSpriteID);
  Field("frameIndex", frame.m_nFrameIndex);
  Field("frameNumber", frame.m_nFrameNumber);
  Field("itemCount", frame.m_nItemCount);
  for (const FramePlacement& p : frame.Placements()) {
    // Scale and rotate print with four decimals, and the names and colour transform are quoted.
    std::printf("object depth=%u type=%u id=%u x=%d y=%d scale=%.4f,%.4f rotate=%.4f,%.4f name=%s cxform=%s\n",
                p.m_nDepth, p.m_nCharacterType, p.m_nCharacterID, p.m_nTranslateX, p.m_nTranslateY,
                static_cast<double>(p.m_fScaleX), static_cast<double>(p.m_fScaleY),
                static_cast<double>(p.m_fRotateSkew0), static_cast<double>(p.m_fRotateSkew1),
                QuotedText(p.m_strCharacterName).c_str(), QuotedText(p.m_strColorTransform).c_str());
  }
}

// Kinds print in a fixed order: images, sounds, shapes, morphs, fonts, texts, buttons, sprites,
// labels, videos, scripts, frames, others. Within a kind, items keep their list order.
void PrintItems(const ItemLists& items) {
  for (const auto& image : items.m_vecImages) {
    Common("image", *image);
    Field("definedInFrame", image->m_nDefinedInFrame);
    Field("format", image->m_nFormat);
  }
  for (const auto& sound : items.m_vecSounds) {
    Common("sound", *sound);
    Field("format", sound->m_nFormat);
    Field("sampleRate", sound->m_nSampleRate);
    Field("sampleSize", sound->m_nSampleSize);
    Field("sampleType", sound->m_nSampleType);
    Field("sampleCount", sound->m_nSampleCount);
    Field("streamSound", sound->m_bStreamSound);
    Field("definedInFrame", sound->m_nDefinedInFrame);
  }
  // Used by the kinds whose only extra field is the defining frame.
  auto defined = [](const char* kind, const CFlashDefinedItem& item) {
    Common(kind, item);
    Field("definedInFrame", item.m_nDefinedInFrame);
  };
  for (const auto& shape : items.m_vecShapes) defined("shape", *shape);
  for (const auto& morph : items.m_vecMorphs) defined("morph", *morph);
  for (const auto& font : items.m_vecFonts) {
    Common("font", *font);
    Field("fontID", font->m_nFontID);
    Field("fontName", font->m_pszFontName);
    Field("encoding", font->m_nEncoding);
    Field("languageCode", font->m_nLanguageCode);
    Field("italic", font->m_bItalic);
    Field("bold", font->m_bBold);
    Field("codeTable", font->m_pszCodeTable);
    Field("definedInFrame", font->m_nDefinedInFrame);
  }
  for (const auto& text : items.m_vecTexts) {
    Common("text", *text);
    Field("fontName", text->m_pszFontName);
    Field("fontID", text->m_nFontID);
    Field("text", text->m_pszText);
    std::printf("color %u %u %u %u\n", text->m_nColorR, text->m_nColorG, text->m_nColorB, text->m_nColorA);
    Field("definedInFrame", text->m_nDefinedInFrame);
  }
  for (const auto& button : items.m_vecButtons) defined("button", *button);
  for (const auto& sprite : items.m_vecSprites) {
    Common("sprite", *sprite);
    Field("frameCount", sprite->m_nFrameCount);
    // The size is cast to int64_t so it picks the integer overload. The count prints before the
    // frame blocks it announces.
    Field("subFrames", static_cast<int64_t>(sprite->m_vecSubFrames.size()));
    Field("definedInFrame", sprite->m_nDefinedInFrame);
    // A sprite's own frames come right after its block. The movie's top-level frames come later,
    // after the scripts.
    for (const auto& frame : sprite->m_vecSubFrames) Frame(*frame);
  }
  for (const auto& label : items.m_vecLabels) {
    Begin("label", label->m_nOwnerID);
    Field("frameIndex", label->m_nFrameIndex);
    Field("labelType", label->m_nLabelType);
    Field("labelText", label->m_pszLabelText);
  }
  for (const auto& video : items.m_vecVideos) defined("video", *video);
  for (const auto& script : items.m_vecScripts) {
    Begin("script", script->m_nOwnerID);
    Field("ownerType", script->m_nOwnerType);
    Field("actionOwnerID", script->m_nActionOwnerID);
    // The name is read from the fixed buffer up to its terminator, then quoted like any other
    // text.
    Field("name", std::string(script->m_szName));
  }
  for (const auto& frame : items.m_vecFrames) Frame(*frame);
  for (const auto& other : items.m_vecOthers) {
    Common("other", *other);
    // The asset name is a pointer: it prints as bare null when absent and quoted otherwise.
    std::printf("assetName %s\n", other->m_pszAssetName ? QuotedText(*other->m_pszAssetName).c_str() : "null");
  }
}

}  // namespace

// The exit code is 0 once the movie loads; printing has no failure path.
int CmdItems(const ProbeArgs& args) {
  auto doc = LoadMovieOrReport(args);
  if (!doc) return 1;
  PrintItems(doc->m_Items);
  return 0;
}
