// "zozodi.api.route.strategies" over the route manager's strategies.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <json/writer.h>

#include "route_env_fixture.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

using namespace zozodi;

class RouteStrategiesCommandTest : public routetest::RouteManagerEnvTest {};

TEST_F(RouteStrategiesCommandTest, StrategiesWithIdsAndTheirTitles) {
    install({{"", "", "Встроенная"},
             {"fast", "", "Быстрая"},
             {"plain", "", ""},
             {"titled", "T_ID_NO_LANGUAGE_KNOWS_IT", "Не эта"}},
            "fast");
    CApiDispatcher dispatcher;
    Json::Value result;
    ASSERT_TRUE(dispatcher.call(CString("zozodi.api.route.strategies"), Json::Value(), result));
    ASSERT_TRUE(result.isArray()) << result;
    std::map<std::string, Json::Value> byId;
    for (const Json::Value& s : result) byId[s["strategy"].asString()] = s;
    ASSERT_EQ(byId.size(), 3u) << result;  // the built-in strategy has no id
    EXPECT_EQ(byId["fast"]["name"].asString(), "Быстрая");
    // Neither a title text id nor a "ru" name: the id alone.
    EXPECT_EQ(byId["plain"].getMemberNames(), std::vector<std::string>{"strategy"});
    // A title text id wins over the "ru" name; no language knows this one.
    EXPECT_TRUE(byId["titled"]["name"].isString());
    EXPECT_EQ(byId["titled"]["name"].asString(), "");
}

TEST_F(RouteStrategiesCommandTest, NoStrategiesWithoutIds) {
    install({{"", "", ""}}, "");
    CApiDispatcher dispatcher;
    Json::Value result;
    ASSERT_TRUE(dispatcher.call(CString("zozodi.api.route.strategies"), Json::Value(), result));
    EXPECT_TRUE(result.isArray());
    EXPECT_EQ(result.size(), 0u);
}

// Asked before the engine host made its route manager (the remote control
// answers from the program's first moments): the strategies the manager
// will load, those of the program folder's ".routes" files, not none.
TEST_F(RouteStrategiesCommandTest, BeforeTheRouteManagerExistsTheProgramFoldersStrategies) {
    std::ofstream(programDir.path() / "test.routes", std::ios::binary) << R"([
        {"Usage": "Routing strategy", "Strategy id": "optimal", "Localized names": {"ru": "Оптимальный"}},
        {"Usage": "Routing strategy", "Strategy id": "shortest", "Localized names": {"ru": "Кратчайший"}},
        {"Usage": "Router settings", "Default strategy id": "optimal"}])";
    {
        navcore::Env_write_lock lock;
        lock.env().route_manager = navcore::Shared_ptr<navcore::Route_manager>();
    }
    CApiDispatcher dispatcher;
    Json::Value result;
    ASSERT_TRUE(dispatcher.call(CString("zozodi.api.route.strategies"), Json::Value(), result));
    std::map<std::string, std::string> names;
    for (const Json::Value& s : result) names[s["strategy"].asString()] = s["name"].asString();
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"optimal", "Оптимальный"}, {"shortest", "Кратчайший"}}))
        << result;
}

}  // namespace
