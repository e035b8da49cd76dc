// Cell-provider records: the provider file's text decides every record and
// the list of keys; anything wrong with the file gives the defaults.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "zozodi/base/JsonReader.h"
#include "zozodi/online/CCellProvider.h"

namespace {

using namespace zozodi;

// The five strings a CCellProvider reports for one key; the defaulted comparison lets EXPECT_EQ
// check a whole record at once.
struct Record {
    std::string name, init, number, user, password;
    bool operator==(const Record&) const = default;
};

// Lets gtest print a mismatching record field by field, in the same order as the struct.
std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << "{" << r.name << ", " << r.init << ", " << r.number << ", " << r.user << ", " << r.password << "}";
}

// Builds a provider for the key from the parsed content and reads each of its getters back as a
// std::string.
Record recordOf(const Json::Value* content, const char* key) {
    CCellProvider p(content, CString(key));
    return {p.getName().str(), p.getInitString().str(), p.getNumber().str(), p.getUserName().str(),
            p.getPassword().str()};
}

// The record expected whenever the file gives nothing usable for the key: the name is the key
// itself, the APN "internet" sits inside the init command, the number is *99***1#, and there is no
// user name or password.
Record defaults(const char* key) { return {key, "AT+CGDCONT=1,\"IP\",\"internet\"<cr>", "*99***1#", "", ""}; }

// The three enclosing objects (root, Providers, K) add to the arrays, so deep(n) nests n + 3
// levels; deep(2) ends in "x": [[]]}}}. That is why maxJsonNesting - 3 reaches the limit exactly
// and maxJsonNesting goes past it.
std::string deep(int levels) {
    std::string t = R"({"Usage": "Cell provider list", "Providers": {"K": {"x": )";
    for (int i = 0; i < levels; ++i) t += "[";
    for (int i = 0; i < levels; ++i) t += "]";
    return t + "}}}";
}

// Keys appear in the file as K, B, a but are expected as B, K, a, which is byte order, with upper
// case before lower case.
TEST(CellProviders, FileTextDecidesRecordsAndNames) {
    const std::string full =
        R"({"Usage": "Cell provider list", "Providers": {"K": {"Name": "Beeline", "APN": "home.net",
            "Number": "*99#", "User name": "u", "Password": "p"}, "B": {}, "a": {}}})";
    // A text of nullopt means the reader reports no file; logged is null when the case does not
    // check the log.
    struct Case {
        const char* what;
        std::optional<std::string> text;
        Record k;
        std::vector<std::string> names;
        const char* logged;
    };
    // The APN home.net is placed inside the AT+CGDCONT init command, and the other members are
    // taken as written.
    const Record kFull{"Beeline", "AT+CGDCONT=1,\"IP\",\"home.net\"<cr>", "*99#", "u", "p"};
    const std::vector<std::string> allNames{"B", "K", "a"};
    const Case cases[] = {
        {"plain", full, kFull, allNames, nullptr},
        {"byte-order mark", "\xEF\xBB\xBF" + full, kFull, allNames, nullptr},
        {"comments", "// providers\n/* list */" + full + " // end", kFull, allNames, nullptr},
        {"usage in other case", R"({"Usage": "cell provider list", "Providers": {"K": {"Name": "X"}}})",
         defaults("K"), {}, nullptr},
        {"usage missing", R"({"Providers": {"K": {"Name": "X"}}})", defaults("K"), {}, nullptr},
        {"only an APN", R"({"Usage": "Cell provider list", "Providers": {"K": {"APN": "fast"}}})",
         {"K", "AT+CGDCONT=1,\"IP\",\"fast\"<cr>", "*99***1#", "", ""}, {"K"}, nullptr},
        {"members not strings",
         R"({"Usage": "Cell provider list", "Providers": {"K": {"Name": 1, "APN": [], "Number": null,
            "User name": true, "Password": {}}}})",
         defaults("K"), {"K"}, nullptr},
        {"texts holding a NUL", R"({"Usage": "Cell provider list", "Providers": {"K": {"APN": "a\u0000b",
            "Name": "x\u0000"}}})", defaults("K"), {"K"}, nullptr},
        {"record not an object", R"({"Usage": "Cell provider list", "Providers": {"K": "x"}})", defaults("K"),
         {"K"}, nullptr},
        {"providers not an object", R"({"Usage": "Cell provider list", "Providers": ["K"]})", defaults("K"), {},
         nullptr},
        {"key absent", R"({"Usage": "Cell provider list", "Providers": {"L": {"Name": "Other"}}})", defaults("K"),
         {"L"}, nullptr},
        {"parse error", R"({"Usage": "Cell provider list", "Providers": {"K": {"Name": "X"})", defaults("K"), {},
         "ReadProviderConfigData(): error"},
        {"text after the value", full + " {}", defaults("K"), {}, "ReadProviderConfigData(): error"},
        {"nesting beyond the limit", deep(maxJsonNesting), defaults("K"), {}, "ReadProviderConfigData(): error"},
        {"nesting at the limit", deep(maxJsonNesting - 3), defaults("K"), {"K"}, nullptr},
        {"no file", std::nullopt, defaults("K"), {}, nullptr},
    };
    // Each case gets its own log capture and its own file, so neither output nor cached content
    // carries over to the next case.
    for (const Case& c : cases) {
        navtest::LogCapture log;
        CellProviderFile file([&]() { return c.text; });
        const Json::Value* content = file.content();
        EXPECT_EQ(recordOf(content, "K"), c.k) << c.what;
        std::vector<std::string> names;
        for (const CString& n : providerNames(content)) names.push_back(n.str());
        EXPECT_EQ(names, c.names) << c.what;
        // A null logged skips the check; it does not assert that the log stays empty.
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
        }
        // The user names and passwords never reach the log.
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find("\"p\""), std::string::npos) << line;
    }
}

// The reader counts its calls; two content() calls with one read show that the parsed text is kept
// after the first call.
TEST(CellProviders, FileIsReadOncePerRun) {
    int reads = 0;
    CellProviderFile file([&]() -> std::optional<std::string> {
        ++reads;
        return std::string(R"({"Usage": "Cell provider list", "Providers": {"K": {}}})");
    });
    EXPECT_NE(file.content(), nullptr);
    EXPECT_NE(file.content(), nullptr);
    EXPECT_EQ(reads, 1);
}

// The trailing x after the value makes parsing fail; the error is logged, but the password text
// from the input must not appear in it.
TEST(CellProviders, ParseErrorLogNeverShowsThePassword) {
    navtest::LogCapture log;
    EXPECT_EQ(parseProviderConfig(R"({"Usage": "Cell provider list", "Providers": {"K": {"Password": "s3cr3t"}} x)"),
              nullptr);
    EXPECT_TRUE(log.contains("ReadProviderConfigData(): error"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

}  // namespace
