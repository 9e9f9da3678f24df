/*
 * Maps tag codes to their format names through a table indexed by code. Null entries mark codes
 * with no assigned meaning, and codes outside the table count as unassigned too.
 */
#include "TagNames.h"

#include <array>

namespace engine::io {

namespace {

// Each entry's position is its tag code, so removing or reordering one shifts every later name.
// Codes 0 to 94 are covered, and a gap must stay as nullptr.
constexpr std::array<const char*, 95> names{
        "End", "ShowFrame", "DefineShape", "FreeCharacter", "PlaceObject", "RemoveObject", "DefineBits",
        "DefineButton", "JPEGTables", "SetBackgroundColor", "DefineFont", "DefineText", "DoAction",
        "DefineFontInfo", "DefineSound", "StartSound", "StopSound", "DefineButtonSound", "SoundStreamHead",
        "SoundStreamBlock", "DefineBitsLossless", "DefineBitsJPEG2", "DefineShape2", "DefineButtonCxform",
        "Protect", "PathsArePostScript", "PlaceObject2", nullptr, "RemoveObject2", "SyncFrame", nullptr,
        "FreeAll", "DefineShape3", "DefineText2", "DefineButton2", "DefineBitsJPEG3", "DefineBitsLossless2",
        "DefineEditText", "DefineVideo", "DefineSprite", "NameCharacter", "ProductInfo", "DefineTextFormat",
        "FrameLabel", nullptr, "SoundStreamHead2", "DefineMorphShape", "GenerateFrame", "DefineFont2",
        "GeneratorCommand", "DefineCommandObject", "CharacterSet", "ExternalFont", nullptr, nullptr, nullptr,
        "ExportAssets", "ImportAssets", "EnableDebugger", "DoInitAction", "DefineVideoStream", "VideoFrame",
        "DefineFontInfo2", "DebugID", "EnableDebugger2", "ScriptLimits", "SetTabIndex", nullptr, nullptr,
        "FileAttributes", "PlaceObject3", "ImportAssets2", "DoABCEarly", "DefineFontAlignZones",
        "CSMTextSettings", "DefineFont3", "SymbolClass", "Metadata", "DefineScalingGrid", nullptr, nullptr,
        nullptr, "DoABC", "DefineShape4", "DefineMorphShape2", nullptr, "DefineSceneAndFrameLabelData",
        "DefineBinaryData", "DefineFontName", "StartSound2", "DefineBitsJPEG4", "DefineFont4", nullptr,
        "EnableTelemetry", "PlaceObject4"};

} // namespace

bool isAssignedTagCode(int code)
{
    // Negative codes, and codes of 95 or more, are rejected before indexing, so any int is
    // accepted.
    return code >= 0 && code < static_cast<int>(names.size()) && names[std::size_t(code)];
}

std::string tagName(int code)
{
    if (code >= 0 && code < static_cast<int>(names.size()) && names[std::size_t(code)])
        return names[std::size_t(code)];
    // Example: code 27 (a null entry) gives Unknown27, and code 200 (past the table) gives
    // Unknown200.
    return "Unknown" + std::to_string(code);
}

} // namespace engine::io
