#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ApiTestCommands.h"
#include "zozodi/api/CApiDispatcher.h"

using zozodi::CApiCommand;
using zozodi::CApiDispatcher;
using zozodi::CRefPtr;
using zozodi::CString;

namespace {

const Json::Value notFound = [] {
    Json::Value error;
    error["code"] = "methodNotFound";
    error["message"] = "No API method found";
    return error;
}();

// Counts the objects the dispatcher asks for.
struct CountingFactory {
    std::atomic<int> created{0};
    CRefPtr<CApiCommand> operator()(const CString& name) {
        CRefPtr<CApiCommand> command = apitest::createTestCommand(name);
        if (command) ++created;
        return command;
    }
};

TEST(ApiDispatcherTest, CreatesEachCommandOnceAndReusesIt) {
    CountingFactory factory;
    CApiDispatcher dispatcher([&](const CString& name) { return factory(name); });
    Json::Value args(Json::objectValue);
    args["x"] = 1;
    Json::Value result;
    ASSERT_TRUE(dispatcher.call("zozodi.api.test.echo", args, result));
    EXPECT_EQ(result, args);
    std::thread other([&] {
        Json::Value r;
        EXPECT_TRUE(dispatcher.call("zozodi.api.test.echo", args, r));
    });
    other.join();
    EXPECT_EQ(factory.created, 1);
}

TEST(ApiDispatcherTest, UnknownNamesAreMethodNotFoundAndNotCached) {
    CountingFactory factory;
    CApiDispatcher dispatcher([&](const CString& name) { return factory(name); });
    for (const char* name : {"", "zozodi.api.abstract", "zozodi.api.test.ECHO", "zozodi.api.nothing"}) {
        Json::Value result;
        EXPECT_FALSE(dispatcher.call(name, Json::Value(), result)) << name;
        EXPECT_EQ(result, notFound) << name;
        std::vector<uint8_t> body;
        CString type("application/json"), headers;
        Json::Value httpResult;
        EXPECT_FALSE(dispatcher.callHttp(name, Json::Value(), httpResult, type, headers, body));
        EXPECT_EQ(httpResult, notFound) << name;
    }
    EXPECT_EQ(factory.created, 0);
}

// Calls another command through the dispatcher while it runs.
class NestingCommand : public CApiCommand {
public:
    explicit NestingCommand(CApiDispatcher& dispatcher) : m_Dispatcher(dispatcher) {}
    bool execute(const Json::Value& args, Json::Value& result) override {
        return m_Dispatcher.call("zozodi.api.test.echo", args, result);
    }

private:
    CApiDispatcher& m_Dispatcher;
};

TEST(ApiDispatcherTest, CommandMayCallTheDispatcherWhileRunning) {
    CApiDispatcher* self = nullptr;
    CApiDispatcher dispatcher([&](const CString& name) -> CRefPtr<CApiCommand> {
        if (name == "zozodi.api.test.nest") return new NestingCommand(*self);
        return apitest::createTestCommand(name);
    });
    self = &dispatcher;
    Json::Value args(Json::arrayValue);
    args.append("a");
    Json::Value result;
    ASSERT_TRUE(dispatcher.call("zozodi.api.test.nest", args, result));
    EXPECT_EQ(result, args);
}

TEST(ApiDispatcherTest, BaseEntriesFailOrForward) {
    CApiCommand base;
    Json::Value result("untouched");
    EXPECT_FALSE(base.execute(Json::Value(), result));
    EXPECT_EQ(result, "untouched");

    // A command without its own executeHttp answers the same on both entries,
    // and leaves the HTTP outputs alone.
    apitest::EchoCommand echo;
    Json::Value args(Json::objectValue);
    args["k"] = "v";
    CString type("application/json"), headers;
    std::vector<uint8_t> body;
    Json::Value httpResult;
    EXPECT_TRUE(echo.executeHttp(args, httpResult, type, headers, body));
    EXPECT_EQ(httpResult, args);
    EXPECT_EQ(type, "application/json");
    EXPECT_TRUE(headers.empty());
    EXPECT_TRUE(body.empty());
}

}  // namespace

namespace {

TEST(ApiDispatcherTest, ProcessDispatcherKnowsTheEventCommands) {
    Json::Value result;
    ASSERT_TRUE(CApiDispatcher::instance().call("zozodi.api.events.currentTimestamp",
                                                Json::Value(), result));
    EXPECT_TRUE(result.isUInt());
    Json::Value none;
    EXPECT_FALSE(CApiDispatcher::instance().call("zozodi.api.events", Json::Value(), none));
    EXPECT_EQ(none, notFound);
}

}  // namespace
