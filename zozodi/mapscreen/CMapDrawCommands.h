#pragma once
// "zozodi.api.map.draw" and "zozodi.api.map.drawTile": the map drawn into
// a bitmap for a viewport description (ViewportDescription.h), by the
// command renderer, without touching the map screen. The reply's result
// holds "width", "height", "stride" and "pixelFormat" ("rgb565"); the
// pixels travel behind the JSON reply: rows top first, each `stride`
// bytes, little-endian RGB565 words, padding bytes 0.
//
// The arguments are the description, or an object whose "viewportInfo"
// is; "format" chooses the output: "raw" (any letter case; the default for
// an object), while "png" (the default for an array or no arguments) is
// refused as on the device and any other format is "invalidArguments".
// The plain in-process entry draws nothing and fails.
#include <cstdint>
#include <vector>

#include <json/value.h>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

class CAPIDrawMap : public CApiCommand {
    ZOZODI_CLASS(CAPIDrawMap)
public:
    bool executeHttp(const Json::Value& args, Json::Value& result, CString& contentType, CString& extraHeaders,
                     std::vector<uint8_t>& body) override;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIDrawMapTile : public CApiCommand {
    ZOZODI_CLASS(CAPIDrawMapTile)
public:
    bool executeHttp(const Json::Value& args, Json::Value& result, CString& contentType, CString& extraHeaders,
                     std::vector<uint8_t>& body) override;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// The body both commands run.
bool drawMapCommand(const Json::Value& args, Json::Value& result, std::vector<uint8_t>& body);

}  // namespace zozodi
