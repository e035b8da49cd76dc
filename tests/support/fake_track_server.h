#pragma once
// The track service's side for tests, behind a LoopbackHttpServer handler:
// an XML-RPC endpoint ("/xmlrpc") that reads the method call with TinyXML
// and answers "wf.auto_create_user" with an issued account and "wf.auth"
// with a session ("SID", "v" and the number of the log-in), and a data
// endpoint ("/data") that keeps every packet and answers with the statuses
// the test queued (200 after them). Safe to call from the server's threads.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"

namespace navtest {

class FakeTrackServer {
public:
    static constexpr const char* issuedLogin = "issued";
    static constexpr const char* issuedPassword = "s3cret!";
    static constexpr const char* sessionName = "SID";

    // The answer to `request` when its path is one of the two; nullopt else.
    std::optional<ScriptedReply> answer(const RecordedRequest& request);

    std::vector<std::string> methods() const;
    std::vector<std::string> packets() const;
    int logIns() const;
    // The statuses the next posts of packets get, in order.
    void queueDataStatus(std::vector<int> statuses);

private:
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Methods, m_Packets;
    std::vector<int> m_DataStatus;
    int m_LogIns = 0;
};

// An XML-RPC reply holding one struct of `members`.
std::string xmlRpcStructReply(const std::string& members);
// One struct member; `type` is the value's element.
std::string xmlRpcMember(const std::string& name, const std::string& value, const std::string& type = "string");

}  // namespace navtest
