#pragma once
// The track service's account calls over XML-RPC: a small value model from
// which a method call is built, its text as TinyXML's printer writes it
// (declaration line, one tab per depth, the library's escapes), posting it,
// and reading the two replies ("wf.auth": session name and id;
// "wf.auto_create_user": user name and password).
//
// A reply is parsed from exactly the bytes received, at most 64 KiB; bytes
// holding a NUL are no reply.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zozodi/base/CString.h"

namespace zozodi {

class CHttpRequest;

class CXmlRpcValue {
public:
    enum Kind { kString = 3, kParams = 7, kMethod = 10 };
    virtual ~CXmlRpcValue() = default;
    virtual const char* getTypeName() const = 0;
    virtual CString getText() const = 0;
    virtual int kind() const = 0;
    const std::vector<std::unique_ptr<CXmlRpcValue>>& children() const { return m_Children; }

protected:
    std::vector<std::unique_ptr<CXmlRpcValue>> m_Children;
};

class CXmlRpcString final : public CXmlRpcValue {
public:
    explicit CXmlRpcString(const CString& text) : m_Text(text) {}
    const char* getTypeName() const override { return "string"; }
    CString getText() const override { return m_Text; }
    int kind() const override { return kString; }

private:
    CString m_Text;
};

class CXmlRpcParams final : public CXmlRpcValue {
public:
    const char* getTypeName() const override { return "params"; }
    CString getText() const override { return CString(); }
    int kind() const override { return kParams; }
    CXmlRpcParams& add(std::unique_ptr<CXmlRpcValue> child) {
        m_Children.push_back(std::move(child));
        return *this;
    }
};

class CXmlRpcMethod final : public CXmlRpcValue {
public:
    explicit CXmlRpcMethod(const CString& name) : m_Name(name) {}
    const char* getTypeName() const override { return "methodName"; }
    CString getText() const override { return m_Name; }
    int kind() const override { return kMethod; }
    CXmlRpcMethod& add(std::unique_ptr<CXmlRpcValue> child) {
        m_Children.push_back(std::move(child));
        return *this;
    }

private:
    CString m_Name;
};

// A call bound to a request (not owned) whose URL is the XML-RPC endpoint.
struct CXmlRpcCall {
    explicit CXmlRpcCall(CHttpRequest& request) : request(&request) {}
    CHttpRequest* request;
    std::string xml;
};

constexpr size_t kXmlRpcReplyCap = size_t(64) << 10;

// Prints the method call into call.xml (empty when printing fails).
void buildMessage(CXmlRpcCall& call, const CXmlRpcMethod& method);
// Posts call.xml to the request's own URL with only its extra headers; the
// reply body stays in the request.
bool send(CXmlRpcCall& call);

// The two calls of the track service.
std::unique_ptr<CXmlRpcMethod> authMethod(const CString& login, const CString& password);
std::unique_ptr<CXmlRpcMethod> accountMethod();

// "wf.auth": true when both texts are set and usable in a cookie (the name
// a token, the id cookie-octets, RFC 6265); the outputs are written before
// that test.
bool readAuthReply(std::string_view body, CString& sessionName, CString& sessionId);
// "wf.auto_create_user": 0 when the reply has both members, 7 otherwise.
int readAccountReply(std::string_view body, CString& userName, CString& password);

// RFC 6265: a cookie name is a token, a value cookie-octets.
bool isCookieToken(std::string_view text);
bool isCookieValue(std::string_view text);

}  // namespace zozodi
