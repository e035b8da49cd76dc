#pragma once
// A test's side of the program's remote control: a free loopback port to
// give the program, one raw request, one command with JSON arguments, and
// the wait until the program answers.
#include <json/value.h>

#include <chrono>
#include <string>

namespace navtest {

// A loopback TCP port that was free a moment ago (the system's pick).
int freeLoopbackPort();

// Sends `request` (a whole HTTP request) to 127.0.0.1:`port` and returns
// everything answered until the program closes the connection; empty when
// nobody listens. A reply that stalls for `idle` ends the read.
std::string askLoopback(int port, const std::string& request,
                        std::chrono::seconds idle = std::chrono::seconds(10));

// The JSON body of an HTTP answer; null when it has none.
Json::Value replyBody(const std::string& reply);

// POSTs `command` with the JSON text `args` and returns the answer's body.
// `headers` are extra header lines, each ending in CRLF.
Json::Value callCommand(int port, const std::string& command, const std::string& args = "{}",
                        const std::string& headers = "");

// Asks "zozodi.api.app.waitUntilStarted" until the program answers or
// `limit` has passed; the last answer (empty when none came).
std::string waitUntilStarted(int port, std::chrono::milliseconds limit, const std::string& headers = "");

}  // namespace navtest
