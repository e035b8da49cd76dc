#pragma once
// The route's colours restyled by remote clients, per colour scheme:
// "zozodi.api.map.updateLayerStyle" {"layer", "colorSchemeId", "style"}
// and "zozodi.api.map.updateLayerStyles" {"colorSchemeId", "styles": {layer:
// style, ...}}. Names and styles: MapRouteColors.h. Every argument is
// checked before anything is applied; on success the result stays empty
// and the map screen is told that the route colours changed.
#include <json/value.h>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

class CAPIUpdateMapLayerStyle : public CApiCommand {
    ZOZODI_CLASS(CAPIUpdateMapLayerStyle)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIUpdateMapLayerStyles : public CApiCommand {
    ZOZODI_CLASS(CAPIUpdateMapLayerStyles)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

}  // namespace zozodi
