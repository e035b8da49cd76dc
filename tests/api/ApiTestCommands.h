#pragma once
// Commands that exercise the dispatcher and the request handler, registered
// as "zozodi.api.test.*" (ApiTestCommands_test.cpp), and registered classes
// that a request must never reach.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "zozodi/api/CApiCommand.h"
#include "zozodi/api/ApiClientWatch.h"
#include "zozodi/api/CApiDispatcher.h"

namespace apitest {

// Answers its arguments; counts its objects.
class EchoCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(EchoCommand)
public:
    static inline std::atomic<int> created{0};
    EchoCommand() { ++created; }
    bool execute(const Json::Value& args, Json::Value& result) override {
        result = args;
        return true;
    }
};

// Fails as a command refusing an argument does.
class FailCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(FailCommand)
public:
    bool execute(const Json::Value&, Json::Value& result) override {
        setError(result, "invalidArguments", "<show> must be bool");
        return false;
    }
};

class ThrowCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(ThrowCommand)
public:
    bool execute(const Json::Value&, Json::Value&) override { throw std::runtime_error("boom"); }
};

// A JSON answer with bytes behind it; "bytes" in the arguments says how many.
class BytesCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(BytesCommand)
public:
    bool executeHttp(const Json::Value& args, Json::Value& result, zozodi::CString&,
                     zozodi::CString&, std::vector<uint8_t>& body) override {
        int count = args.isObject() ? args.get("bytes", 3).asInt() : 3;
        for (int i = 0; i < count; ++i) body.push_back(static_cast<uint8_t>('a' + i % 26));
        result = count;
        return true;
    }
};

// A raw answer of another media type.
class RawCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(RawCommand)
public:
    bool executeHttp(const Json::Value&, Json::Value&, zozodi::CString& contentType,
                     zozodi::CString& extraHeaders, std::vector<uint8_t>& body) override {
        contentType = "text/plain";
        extraHeaders = "X-Test: 1\r\n";
        body.assign({'h', 'e', 'l', 'l', 'o'});
        return true;
    }
};

// Calls "zozodi.api.test.echo" through `dispatcher` while it runs.
class NestingCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(NestingCommand)
public:
    static inline zozodi::CApiDispatcher* dispatcher = nullptr;
    bool execute(const Json::Value& args, Json::Value& result) override {
        return dispatcher->call("zozodi.api.test.echo", args, result);
    }
};

// Holds its request until the test lets one through (open()), the server
// stops or ten seconds pass: a request being worked on for as long as a
// test needs. Answers "passed", "stopped" or "late".
class GateCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(GateCommand)
public:
    static inline std::atomic<int> waiting{0};
    static void open(int passes = 1) {
        {
            std::lock_guard<std::mutex> guard(lock());
            passesLeft() += passes;
        }
        changed().notify_all();
    }
    // Forgets passes nobody took.
    static void close() {
        std::lock_guard<std::mutex> guard(lock());
        passesLeft() = 0;
    }
    bool execute(const Json::Value&, Json::Value& result) override {
        ++waiting;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::unique_lock<std::mutex> guard(lock());
        result = "late";
        while (std::chrono::steady_clock::now() < end) {
            if (passesLeft() > 0) {
                --passesLeft();
                result = "passed";
                break;
            }
            if (zozodi::api_client_gone()) {
                result = "stopped";
                break;
            }
            changed().wait_for(guard, std::chrono::milliseconds(10));
        }
        --waiting;
        return true;
    }

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& changed() {
        static std::condition_variable c;
        return c;
    }
    static int& passesLeft() {
        static int n = 0;
        return n;
    }
};

// A registered class under the command prefix that is no command.
class NotACommand : public virtual zozodi::CObject {
    ZOZODI_CLASS(NotACommand)
public:
    static inline std::atomic<int> created{0};
    NotACommand() { ++created; }
};

// A command class registered outside the command prefix.
class OutsideCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(OutsideCommand)
public:
    static inline std::atomic<int> created{0};
    OutsideCommand() { ++created; }
    bool execute(const Json::Value&, Json::Value&) override { return true; }
};

}  // namespace apitest
