#include "zozodi/online/XmlRpc.h"

#include <tinyxml.h>

#include <cstring>

#include "zozodi/online/CHttpRequest.h"

namespace zozodi {

namespace {

TiXmlElement* textElement(const char* name, const CString& text) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text.c_str()));
    return element;
}

// A value in a call: "value" holding an element of its type with its text.
TiXmlElement* valueElement(const CXmlRpcValue& value) {
    auto* element = new TiXmlElement("value");
    element->LinkEndChild(textElement(value.getTypeName(), value.getText()));
    return element;
}

// Parses exactly the reply's bytes; false when they are no XML document.
// The library steps over a multi-byte character by its lead byte, so a
// truncated character at the end would take it past the terminator: only
// well-formed UTF-8 reaches it, and the text carries spare terminators.
bool parse(std::string_view body, TiXmlDocument& doc) {
    if (body.empty() || body.size() > kXmlRpcReplyCap) return false;
    if (body.find('\0') != std::string_view::npos) return false;
    if (CString::fromBytes(body).view().size() != body.size()) return false;
    std::string text(body);
    text.append(4, '\0');
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !doc.Error();
}

// methodResponse / params / param / value / struct, then its first member.
TiXmlElement* firstMember(TiXmlDocument& doc, bool& paramMissing) {
    paramMissing = false;
    TiXmlElement* e = doc.FirstChildElement("methodResponse");
    if (e) e = e->FirstChildElement("params");
    if (e) e = e->FirstChildElement("param");
    if (!e) {
        paramMissing = true;
        return nullptr;
    }
    e = e->FirstChildElement("value");
    if (e) e = e->FirstChildElement("struct");
    if (e) e = e->FirstChildElement("member");
    return e;
}

// The text of the member's value of that type when its name is the one expected.
CString readMember(TiXmlElement* member, const char* name, const char* type) {
    if (!member) return CString();
    TiXmlElement* n = member->FirstChildElement("name");
    if (!n || !n->GetText() || std::strcmp(n->GetText(), name) != 0) return CString();
    TiXmlElement* v = member->FirstChildElement("value");
    if (!v) return CString();
    TiXmlElement* t = v->FirstChildElement(type);
    if (!t || !t->GetText()) return CString();
    return CString(t->GetText());
}

bool isTokenChar(unsigned char c) {
    if (c <= 32 || c >= 127) return false;
    return std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

}  // namespace

bool isCookieToken(std::string_view text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!isTokenChar(c)) return false;
    return true;
}

bool isCookieValue(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    for (unsigned char c : text) {
        const bool ok = c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) ||
                        (c >= 0x3C && c <= 0x5B) || (c >= 0x5D && c <= 0x7E);
        if (!ok) return false;
    }
    return true;
}

void buildMessage(CXmlRpcCall& call, const CXmlRpcMethod& method) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("methodCall");
    root->LinkEndChild(textElement(method.getTypeName(), method.getText()));
    for (const auto& child : method.children()) {
        if (child->kind() == CXmlRpcValue::kParams) {
            auto* params = new TiXmlElement(child->getTypeName());
            for (const auto& p : child->children()) {
                auto* param = new TiXmlElement("param");
                param->LinkEndChild(valueElement(*p));
                params->LinkEndChild(param);
            }
            root->LinkEndChild(params);
        } else {
            root->LinkEndChild(valueElement(*child));
        }
    }
    doc.LinkEndChild(root);
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    call.xml = doc.Accept(&printer) ? std::string(printer.CStr(), printer.Size()) : std::string();
}

bool send(CXmlRpcCall& call) {
    return call.request->postText(CString(), CString(), CString::fromBytes(call.xml));
}

std::unique_ptr<CXmlRpcMethod> authMethod(const CString& login, const CString& password) {
    auto method = std::make_unique<CXmlRpcMethod>(CString("wf.auth"));
    auto params = std::make_unique<CXmlRpcParams>();
    params->add(std::make_unique<CXmlRpcString>(login));
    params->add(std::make_unique<CXmlRpcString>(password));
    method->add(std::move(params));
    return method;
}

std::unique_ptr<CXmlRpcMethod> accountMethod() { return std::make_unique<CXmlRpcMethod>(CString("wf.auto_create_user")); }

bool readAuthReply(std::string_view body, CString& sessionName, CString& sessionId) {
    TiXmlDocument doc;
    if (!parse(body, doc)) return false;
    bool paramMissing = false;
    TiXmlElement* first = firstMember(doc, paramMissing);
    if (!first) return false;
    sessionName = readMember(first, "session_name", "string");
    if (TiXmlElement* second = first->NextSiblingElement("member"))
        sessionId = readMember(second, "session_id", "string");
    if (sessionName.empty() || sessionId.empty()) return false;
    // The two go into a Cookie header: anything else there would add
    // request headers of the server's choosing.
    return isCookieToken(sessionName.view()) && isCookieValue(sessionId.view());
}

int readAccountReply(std::string_view body, CString& userName, CString& password) {
    TiXmlDocument doc;
    if (!parse(body, doc)) return 7;
    bool paramMissing = false;
    TiXmlElement* first = firstMember(doc, paramMissing);
    if (paramMissing || !first) return 7;
    userName = readMember(first, "username", "string");
    TiXmlElement* second = first->NextSiblingElement("member");
    if (!second) return 7;
    password = readMember(second, "password", "string");
    return 0;
}

}  // namespace zozodi
