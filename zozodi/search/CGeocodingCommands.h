#pragma once
// The geocoding commands of the remote-control interface.
#include "zozodi/api/CApiCommand.h"

namespace zozodi {

// "zozodi.api.geocoding.findEnclosingRegions": the administrative areas
// that contain "point" ({"lat", "lon"} in degrees), most detailed first,
// each with its address; "maxResults" limits the reply (0 or absent: no
// limit).
class CFindEnclosingRegionsCommand : public CApiCommand {
    ZOZODI_CLASS(CFindEnclosingRegionsCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

}  // namespace zozodi
