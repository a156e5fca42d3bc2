/*
 * Maps tag codes to the names an item's tag type shows: a fixed table indexed by code for 0 to 84,
 * and decimal text for any larger code.
 */
#include "engine/document/tag_names.h"

// The misspellings "FrameLable" and "ExprotAssets" are the names clients know these tags by.
const char* const TagTypeNames[kTagTypeNameCount] = {
    "End", "ShowFrame", "DefineShape", "3", "PlaceObject", "RemoveObject", "DefineBits", "DefineButton",
    "JpegTables", "SetBackgroundColor", "DefineFont", "DefineText", "DoAction", "DefineFontInfo",
    "DefineSound", "StartSound", "16", "DefineButtonSound", "SoundStreamHead", "SoundStreamBlock",
    "DefineBitsLossless", "DefineBitsJPEG2", "DefineShape2", "DefineButtonCXform", "Protect", "25",
    "PlaceObject2", "27", "RemoveObject2", "29", "30", "31", "DefineShape3", "DefineText2", "DefineButton2",
    "DefineBitsJPEG3", "DefineBitsLossless2", "DefineEditText", "38", "DefineSprite", "40", "41", "42",
    "FrameLable", "44", "SoundStreamHead2", "DefineMorphShape", "47", "DefineFont2", "49", "50", "51", "52",
    "53", "54", "55", "ExprotAssets", "ImportAssets", "EnableDebugger", "DoInitAction", "DefineVideoStream",
    "VideoFrame", "DefineFontInfo2", "63", "EnableDebugger2", "ScriptLimits", "SetTabIndex", "67", "68",
    "FileAttributes", "PlaceObject3", "ImportAssets2", "72", "DefineFontAlignZones", "CSMTextSettings",
    "DefineFont3", "76", "Metadata", "DefineScalingGrid", "79", "80", "81", "82", "DefineShape4",
    "DefineMorphShape2",
};

// A code inside the table returns its entry, so an unnamed code there still comes back as its
// number (3 gives "3"). Codes of 85 and above go through std::to_string, so 90 gives "90".
std::string GetTagTypeName(uint32_t code) {
  if (code < static_cast<uint32_t>(kTagTypeNameCount)) return TagTypeNames[code];
  return std::to_string(code);
}
