#pragma once
// Commands that exercise the dispatcher and the request handler.
#include <map>
#include <stdexcept>
#include <string>

#include "zozodi/api/CApiCommand.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CEventsCommands.h"

namespace apitest {

// Answers its arguments.
class EchoCommand : public zozodi::CApiCommand {
public:
    bool execute(const Json::Value& args, Json::Value& result) override {
        result = args;
        return true;
    }
};

// Fails as a command refusing an argument does.
class FailCommand : public zozodi::CApiCommand {
public:
    bool execute(const Json::Value&, Json::Value& result) override {
        setError(result, "invalidArguments", "<show> must be bool");
        return false;
    }
};

class ThrowCommand : public zozodi::CApiCommand {
public:
    bool execute(const Json::Value&, Json::Value&) override { throw std::runtime_error("boom"); }
};

// A JSON answer with bytes behind it; "bytes" in the arguments says how many.
class BytesCommand : public zozodi::CApiCommand {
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
public:
    bool executeHttp(const Json::Value&, Json::Value&, zozodi::CString& contentType,
                     zozodi::CString& extraHeaders, std::vector<uint8_t>& body) override {
        contentType = "text/plain";
        extraHeaders = "X-Test: 1\r\n";
        body.assign({'h', 'e', 'l', 'l', 'o'});
        return true;
    }
};

// Builds the test commands (and the event commands) by name.
inline zozodi::CRefPtr<zozodi::CApiCommand> createTestCommand(const zozodi::CString& name) {
    std::string key = name.str();
    if (key == "zozodi.api.test.echo") return new EchoCommand;
    if (key == "zozodi.api.test.fail") return new FailCommand;
    if (key == "zozodi.api.test.throw") return new ThrowCommand;
    if (key == "zozodi.api.test.bytes") return new BytesCommand;
    if (key == "zozodi.api.test.raw") return new RawCommand;
    if (key == "zozodi.api.events.currentTimestamp")
        return new zozodi::CEventsCurrentTimestampCommand;
    if (key == "zozodi.api.events.receive") return new zozodi::CEventsReceiveCommand;
    return {};
}

}  // namespace apitest
