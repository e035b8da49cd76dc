#pragma once
// The coordinate commands of the map: positions in a bitmap that
// "zozodi.api.map.draw" would draw for the same "viewportInfo" to
// geographic degrees ("zozodi.api.map.screen2World" in millimetres,
// "zozodi.api.map.screenPixel2World" in pixels) and back
// ("zozodi.api.map.world2Screen", "zozodi.api.map.world2ScreenPixel").
// They use the command renderer under its lock, render nothing and need no
// open map, only product properties. Input forms and results:
// MapConversions.h.
#include <json/value.h>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

class CAPIScreen2World : public CApiCommand {
    ZOZODI_CLASS(CAPIScreen2World)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIScreenPixel2World : public CApiCommand {
    ZOZODI_CLASS(CAPIScreenPixel2World)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIWorld2Screen : public CApiCommand {
    ZOZODI_CLASS(CAPIWorld2Screen)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIWorld2ScreenPixel : public CApiCommand {
    ZOZODI_CLASS(CAPIWorld2ScreenPixel)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

}  // namespace zozodi
