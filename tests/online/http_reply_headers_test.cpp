// Reading collected response headers, and URLs as the log shows them.
#include <gtest/gtest.h>

#include <string>

#include "zozodi/online/HttpLogText.h"
#include "zozodi/online/HttpReplyHeaders.h"

namespace {

// Each header text goes through finalResponseHeaders and then headerValue. The cases show the
// rules. The name matches in any letter case but only as a whole name. Blanks and tabs after the
// colon are dropped, while trailing ones stay ("\t text/xml " gives "text/xml "). Only the headers
// after the last status line count, so a redirect's Content-Type is never returned. The first of
// two equal names wins. A bare line feed, a lone carriage return or the end of the text each ends
// a line.
TEST(HttpReplyHeaders, TheFinalResponsesContentType) {
    struct Case {
        const char* name;
        std::string headers;
        std::string contentType;
    } cases[] = {
        {"plain", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n", "text/xml"},
        {"letter case and blanks", "HTTP/1.1 200 OK\r\ncontent-TYPE:\t text/xml \r\n\r\n", "text/xml "},
        {"no blank", "HTTP/1.1 200 OK\r\nContent-Type:a/b\r\n\r\n", "a/b"},
        {"parameters kept", "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\n\r\n", "text/xml; charset=UTF-8"},
        {"after redirects",
         "HTTP/1.1 302 Found\r\nContent-Type: text/html\r\nLocation: /b\r\n\r\n"
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nX: 1\r\nContent-Type: application/x-wayfindorix-json\r\n\r\n",
         "application/x-wayfindorix-json"},
        {"final response has none", "HTTP/1.1 302 Found\r\nContent-Type: text/html\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", ""},
        {"first of two", "HTTP/1.1 200 OK\r\nContent-Type: a/1\r\nContent-Type: a/2\r\n\r\n", "a/1"},
        {"longer name", "HTTP/1.1 200 OK\r\nContent-Types: a/1\r\nX-Content-Type: a/2\r\n\r\n", ""},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Type: a/b\n\n", "a/b"},
        {"cut at the end", "HTTP/1.1 200 OK\r\nContent-Type: a/b", "a/b"},
        {"stray carriage return", "HTTP/1.1 200 OK\r\nContent-Type: a/b\rX: 1\r\n\r\n", "a/b"},
        {"empty value", "HTTP/1.1 200 OK\r\nContent-Type:\r\n\r\n", ""},
        {"no status line", "Content-Type: a/b\r\n", "a/b"},
        {"nothing", "", ""},
    };
    // The case name is printed with any failure, so a broken rule can be told from the table.
    for (const Case& c : cases)
        EXPECT_EQ(zozodi::headerValue(zozodi::finalResponseHeaders(c.headers), "Content-Type"), c.contentType) << c.name;
}

// urlForLog drops the user information, which is everything up to the last '@' in the authority.
// So "a@b@host" loses both parts, with or without a scheme. An '@' after the path starts, in the
// query or in a URL nested there, is left alone.
TEST(HttpLogText, UrlsLoseTheirUserInformation) {
    struct Case {
        std::string url;
        std::string logged;
    } cases[] = {
        {"http://user:pw@host:8080/path?q=1", "http://host:8080/path?q=1"},
        {"https://a@b@host/p", "https://host/p"},
        {"user:pw@host/jams.php", "host/jams.php"},
        {"http://host/p?mail=a@b.c", "http://host/p?mail=a@b.c"},
        {"host/p?next=http://u:p@x/", "host/p?next=http://u:p@x/"},
        {"http://host", "http://host"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zozodi::urlForLog(c.url), c.logged) << c.url;
}

}  // namespace
