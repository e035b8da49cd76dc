/*
 * Tests for CApiDispatcher, which finds a command class in the class registry by its exact name
 * and answers through `call` or `callHttp`. The tests check that a command object is built once
 * and reused across threads, and that a bad name gets the same methodNotFound error on both
 * entries without building anything. They also cover a name filter, a command calling the
 * dispatcher while it runs, and the default `execute`/`executeHttp` of CApiCommand. The command
 * counters are static and shared by every test in the process, so each test compares against a
 * value it reads first.
 */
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

// The whole error object a refused name must produce, with both its code and its message. An
// immediately invoked lambda builds it once, so every check compares against this object.
const Json::Value notFound = [] {
    Json::Value error;
    error["code"] = "methodNotFound";
    error["message"] = "No API method found";
    return error;
}();

TEST(ApiDispatcherTest, CreatesEachCommandOnceAndReusesIt) {
    CApiDispatcher dispatcher;
    // `created` counts echo objects for the whole process, and other tests build them too. Only
    // the difference from this value says anything about this test.
    int before = apitest::EchoCommand::created;
    Json::Value args(Json::objectValue);
    args["x"] = 1;
    Json::Value result;
    ASSERT_TRUE(dispatcher.call("zozodi.api.test.echo", args, result));
    EXPECT_EQ(result, args);
    // The second call runs on another thread. A difference of exactly 1 after the join shows that
    // this thread reuses the object cached by the first call rather than building its own.
    std::thread other([&] {
        Json::Value r;
        EXPECT_TRUE(dispatcher.call("zozodi.api.test.echo", args, r));
    });
    other.join();
    EXPECT_EQ(apitest::EchoCommand::created - before, 1);
}

TEST(ApiDispatcherTest, UnknownNamesAreMethodNotFoundAndNotCached) {
    CApiDispatcher dispatcher;
    int before = apitest::EchoCommand::created;
    // These names cover the empty name, the abstract base, a case variant, a bare prefix, a
    // trailing space and a name outside the prefix. Each must fail exactly as given, so lookup
    // neither folds case nor trims.
    for (const char* name : {"", "zozodi.api.abstract", "zozodi.api.test.ECHO", "zozodi.api.nothing",
                             "zozodi.api.", "zozodi.api.test.echo ", "zozodi.object"}) {
        Json::Value result;
        EXPECT_FALSE(dispatcher.call(name, Json::Value(), result)) << name;
        EXPECT_EQ(result, notFound) << name;
        std::vector<uint8_t> body;
        CString type("application/json"), headers;
        Json::Value httpResult;
        EXPECT_FALSE(dispatcher.callHttp(name, Json::Value(), httpResult, type, headers, body));
        EXPECT_EQ(httpResult, notFound) << name;
    }
    // Not even "zozodi.api.test.ECHO" built an echo object, so a refused name never gets as far as
    // construction.
    EXPECT_EQ(apitest::EchoCommand::created, before);
}

// The registry holds screens, events and drawers too: a name that finds a
// class that is not a command, or a command class outside the command names,
// is refused before anything is built.
TEST(ApiDispatcherTest, RegisteredClassesThatAreNoCommandsAreNeverBuilt) {
    // Both names exist in the registry, so a refusal below can only come from the dispatcher's own
    // checks and not from a failed lookup.
    ASSERT_NE(zozodi::findClass("zozodi.api.test.notACommand"), nullptr);
    ASSERT_NE(zozodi::findClass("zozodi.test.outsideCommand"), nullptr);
    CApiDispatcher dispatcher;
    for (const char* name : {"zozodi.api.test.notACommand", "zozodi.test.outsideCommand"}) {
        // The second attempt shows a refused name keeps its answer and still builds nothing when
        // asked again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Json::Value result;
            EXPECT_FALSE(dispatcher.call(name, Json::Value(), result)) << name;
            EXPECT_EQ(result, notFound) << name;
        }
    }
    EXPECT_EQ(apitest::NotACommand::created, 0);
    EXPECT_EQ(apitest::OutsideCommand::created, 0);
    // The static lookup applies the same rule as the calls: it returns null for a registered
    // non-command and the registry's own record for a command.
    EXPECT_EQ(CApiDispatcher::findCommandClass("zozodi.api.test.notACommand"), nullptr);
    EXPECT_EQ(CApiDispatcher::findCommandClass("zozodi.api.test.echo"),
              zozodi::findClass("zozodi.api.test.echo"));
}

TEST(ApiDispatcherTest, FilterNarrowsTheCommandsServed) {
    // The filter returns true for the names to serve. Echo is left out, while raw is still served;
    // the "text/plain" type proves that raw's executeHttp ran.
    CApiDispatcher dispatcher([](const CString& name) { return name != "zozodi.api.test.echo"; });
    Json::Value result;
    EXPECT_FALSE(dispatcher.call("zozodi.api.test.echo", Json::Value(), result));
    EXPECT_EQ(result, notFound);
    Json::Value raw;
    CString type("application/json"), headers;
    std::vector<uint8_t> body;
    EXPECT_TRUE(dispatcher.callHttp("zozodi.api.test.raw", Json::Value(), raw, type, headers, body));
    EXPECT_EQ(type, "text/plain");
}

TEST(ApiDispatcherTest, CommandMayCallTheDispatcherWhileRunning) {
    CApiDispatcher dispatcher;
    // The static pointer is set before the call and reset afterwards, so no later test reaches a
    // dispatcher that is gone. The nested call must finish, not block on the outer one.
    apitest::NestingCommand::dispatcher = &dispatcher;
    Json::Value args(Json::arrayValue);
    args.append("a");
    Json::Value result;
    ASSERT_TRUE(dispatcher.call("zozodi.api.test.nest", args, result));
    EXPECT_EQ(result, args);
    apitest::NestingCommand::dispatcher = nullptr;
}

TEST(ApiDispatcherTest, BaseEntriesFailOrForward) {
    // The base execute fails and leaves its result exactly as it was given.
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

// This test uses the process-wide dispatcher, on which the event commands are registered.
TEST(ApiDispatcherTest, ProcessDispatcherKnowsTheEventCommands) {
    Json::Value result;
    ASSERT_TRUE(CApiDispatcher::instance().call("zozodi.api.events.currentTimestamp",
                                                Json::Value(), result));
    EXPECT_TRUE(result.isUInt());
    // Every event command is a registered command class.
    for (const char* name : {"zozodi.api.events.currentTimestamp", "zozodi.api.events.receive"}) {
        const zozodi::CClassInfo* record = CApiDispatcher::findCommandClass(name);
        ASSERT_NE(record, nullptr) << name;
        // Each event command derives directly from CApiCommand.
        EXPECT_EQ(record->parent(), &CApiCommand::classInfo()) << name;
    }
    EXPECT_EQ(CApiCommand::classInfo().parent(), &zozodi::CObject::classInfo());
    EXPECT_TRUE(CApiCommand::classInfo().isAbstract());
    Json::Value none;
    // The bare "zozodi.api.events" prefix names no command and is refused like any unknown name.
    EXPECT_FALSE(CApiDispatcher::instance().call("zozodi.api.events", Json::Value(), none));
    EXPECT_EQ(none, notFound);
}

}  // namespace
