/*
 * Answers the two test endpoints from one lock-guarded state: answer() parses each XML-RPC call,
 * records its method name and builds struct replies with the two helpers, while posts to the data
 * endpoint are stored and answered from a status queue that the test fills with queueDataStatus().
 * The accessors return copies taken under the same lock, so a test can read them while server
 * threads are still calling answer().
 */
#include "support/fake_track_server.h"

#include <tinyxml.h>

namespace navtest {

std::string xmlRpcStructReply(const std::string& members) {
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>" + members +
           "</struct></value></param></params></methodResponse>";
}

std::string xmlRpcMember(const std::string& name, const std::string& value, const std::string& type) {
    return "<member><name>" + name + "</name><value><" + type + ">" + value + "</" + type + "></value></member>";
}

std::optional<ScriptedReply> FakeTrackServer::answer(const RecordedRequest& r) {
    std::lock_guard lock(m_Lock);
    if (r.path() == "/xmlrpc") {
        TiXmlDocument doc;
        doc.Parse(r.body.c_str());
        const TiXmlElement* call = doc.FirstChildElement("methodCall");
        const TiXmlElement* name = call ? call->FirstChildElement("methodName") : nullptr;
        // A body that does not parse, or that lacks methodCall or methodName, yields an empty
        // name, which is still recorded and gets the 400 reply.
        const std::string method = name && name->GetText() ? name->GetText() : "";
        m_Methods.push_back(method);
        if (method == "wf.auto_create_user")
            return ScriptedReply::text(
                xmlRpcStructReply(xmlRpcMember("username", issuedLogin) + xmlRpcMember("password", issuedPassword)));
        if (method == "wf.auth") {
            ++m_LogIns;
            // The counter is raised first, so the first log-in gets session id "v1" and the second
            // "v2".
            return ScriptedReply::text(xmlRpcStructReply(xmlRpcMember("session_name", sessionName) +
                                                         xmlRpcMember("session_id", "v" + std::to_string(m_LogIns))));
        }
        return ScriptedReply::status("HTTP/1.1 400 Bad Request");
    }
    if (r.path() == "/data") {
        m_Packets.push_back(r.body);
        const int status = m_DataStatus.empty() ? 200 : m_DataStatus.front();
        if (!m_DataStatus.empty()) m_DataStatus.erase(m_DataStatus.begin());
        return ScriptedReply::status("HTTP/1.1 " + std::to_string(status) + " X");
    }
    return std::nullopt;
}

std::vector<std::string> FakeTrackServer::methods() const {
    std::lock_guard lock(m_Lock);
    return m_Methods;
}

std::vector<std::string> FakeTrackServer::packets() const {
    std::lock_guard lock(m_Lock);
    return m_Packets;
}

int FakeTrackServer::logIns() const {
    std::lock_guard lock(m_Lock);
    return m_LogIns;
}

void FakeTrackServer::queueDataStatus(std::vector<int> statuses) {
    std::lock_guard lock(m_Lock);
    m_DataStatus = std::move(statuses);
}

}  // namespace navtest
