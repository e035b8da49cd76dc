// Route points as remote clients send them.
#include <gtest/gtest.h>

#include <json/reader.h>

#include <limits>
#include <memory>
#include <string>

#include "zozodi/route/RoutePointsArgument.h"

namespace {

using namespace zozodi;

// The text is parsed with jsoncpp; a parse failure is reported against the text and v is returned
// as it is.
Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &errors)) << text;
    return v;
}

TEST(RoutePointsArgument, ElementsAndTheirFaults) {
    const char* notObject = "element of <points> array must be an object";
    const char* noKeys = "element of <points> array must have keys <lat> and <lon>";
    const char* notNumbers = "element of <points> array must contain double values";
    struct Case {
        const char* points;
        // count is the size of the array after the call, even on failure. [{...}, 7] keeps 1
        // point: the element read before the fault. The JSON null is accepted as no points.
        const char* message;  // null: accepted
        size_t count;
    } cases[] = {
        {R"([{"lat": 47.1, "lon": 9.5}, {"lat": -3, "lon": 180}])", nullptr, 2},
        {R"([{"lat": true, "lon": false}])", nullptr, 1},  // booleans are 1 and 0
        {"null", nullptr, 0},
        {R"([{"lat": 47.1, "lon": 9.5}, 7])", notObject, 1},
        {R"([[47.1, 9.5]])", notObject, 0},
        {R"(["47.1,9.5"])", notObject, 0},
        {"[null]", noKeys, 0},
        {R"([{"lat": 47.1}])", noKeys, 0},
        {R"([{"lon": 9.5, "Lat": 4}])", noKeys, 0},
        {R"([{"lat": "47.1", "lon": 9.5}])", notNumbers, 0},
        {R"([{"lat": null, "lon": 9.5}])", notNumbers, 0},
        {R"([{"lat": 47.1, "lon": {}}])", notNumbers, 0},
        {R"([{"lat": 85.0512, "lon": 9.5}])", notNumbers, 0},
        {R"([{"lat": -85.0512, "lon": 9.5}])", notNumbers, 0},
        {R"([{"lat": 85.0511, "lon": -180}])", nullptr, 1},
        {R"([{"lat": 47.1, "lon": 180.001}])", notNumbers, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        RoutePointArray points;
        Json::Value result;
        // The call returns true exactly when the case has no message.
        EXPECT_EQ(readRoutePoints(parse(c.points), points, result), c.message == nullptr);
        EXPECT_EQ(points.size(), c.count);
        if (c.message) {
            EXPECT_EQ(result["code"].asString(), "invalidArguments");
            EXPECT_EQ(result["message"].asString(), c.message);
        } else {
            // On success the result is left untouched as null.
            EXPECT_TRUE(result.isNull());
        }
    }
    // Infinity and NaN cannot be written in JSON text, so the element is built directly as a
    // Json::Value.
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        Json::Value list(Json::arrayValue);
        list[0]["lat"] = 47.0;
        list[0]["lon"] = bad;
        RoutePointArray points;
        Json::Value result;
        EXPECT_FALSE(readRoutePoints(list, points, result));
        EXPECT_EQ(result["message"].asString(), notNumbers);
    }
    RoutePointArray points;
    Json::Value result;
    // true is read as 1 and a plain integer 0 as 0.
    ASSERT_TRUE(readRoutePoints(parse(R"([{"lat": 47.25, "lon": 9.5}, {"lat": true, "lon": 0}])"), points, result));
    EXPECT_EQ(points[0], (RoutePoint{47.25f, 9.5f}));
    EXPECT_EQ(points[1], (RoutePoint{1.0f, 0.0f}));
}

}  // namespace
