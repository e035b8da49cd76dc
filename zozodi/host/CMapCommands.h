#pragma once
// The map commands of the remote-control API. Maps are named by their
// store slot ("openedMapId", from 1) or by the path they were opened under
// (compared byte for byte).
//
// "zozodi.api.map.getAvailable": a description of every map file in the
// program folder's "maps" that can be read.
// "zozodi.api.map.open" {"path"}: the first map opened while the navigator
// has none becomes its map; later ones are opened beside it. The map's id.
// "zozodi.api.map.close" {"path" | "openedMapId"}: closes a map opened
// beside the navigator's; the navigator's own map cannot be closed, and a
// map that a request is reading is not closed under it ("map is in use").
// "zozodi.api.map.info" {"path" | "openedMapId"}: the description of one
// map; a map named by path that is not open is opened for the time of the
// description.
// "zozodi.api.map.enableRouting" {"path" | "openedMapId"}: routes are made
// on that map.
#include <json/value.h>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

class CAPIGetAvailableMaps : public CApiCommand {
    ZOZODI_CLASS(CAPIGetAvailableMaps)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIOpenMap : public CApiCommand {
    ZOZODI_CLASS(CAPIOpenMap)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPICloseMap : public CApiCommand {
    ZOZODI_CLASS(CAPICloseMap)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIGetMapInfo : public CApiCommand {
    ZOZODI_CLASS(CAPIGetMapInfo)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPIEnableRouting : public CApiCommand {
    ZOZODI_CLASS(CAPIEnableRouting)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

}  // namespace zozodi
