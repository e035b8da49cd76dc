// The test programs are compiled in batches, several test files to one
// translation unit (tests/CMakeLists.txt). In a batch a file sees what the
// files before it declare. Two types, variables or functions of one
// signature under one name clash and the build says so; what it cannot say:
// - two files' functions of one name and different parameters make one
//   overload set, and a call can silently reach the other file's function;
// - a using-directive of one file opens its namespace for the next, whose
//   own function of a name in that namespace then overloads with it;
// - a macro one file defines and leaves defined rewrites the next.
// Every file in such a case is compiled on its own: tests/compiled-alone.txt
// must name it. This test finds them from the sources and holds the list to
// them. The libraries are compiled in batches too (cmake/LibraryBatches.cmake);
// cmake/compiled-alone.txt is held to their sources the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Source without comments, literals and preprocessor lines; the macros it
// defines and undefines are kept aside.
struct CleanSource {
    std::string code;
    std::set<std::string> macrosLeftDefined;
};

// The name after `#define` or `#undef` on a directive line, else "".
std::string directiveName(const std::string& line, const std::string& directive) {
    size_t at = line.find('#') + 1;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (line.compare(at, directive.size(), directive) != 0) return {};
    at += directive.size();
    if (at >= line.size() || !std::isspace(static_cast<unsigned char>(line[at]))) return {};
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    size_t end = at;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    return line.substr(at, end - at);
}

CleanSource clean(const std::string& text) {
    CleanSource out;
    std::string& code = out.code;
    bool lineStart = true;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (lineStart && c == '#') {
            // A directive, with its continuation lines.
            std::string line;
            while (i < text.size() && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') i += 2;
                line += text[i++];
            }
            if (const std::string name = directiveName(line, "define"); !name.empty()) out.macrosLeftDefined.insert(name);
            if (const std::string name = directiveName(line, "undef"); !name.empty()) out.macrosLeftDefined.erase(name);
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            code += c;
            ++i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) lineStart = false;
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
            code += ' ';
            continue;
        }
        if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
            (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const size_t open = text.find('(', i + 2);
            const std::string delimiter = ")" + text.substr(i + 2, open - (i + 2)) + "\"";
            const size_t end = text.find(delimiter, open);
            i = end == std::string::npos ? text.size() : end + delimiter.size();
            code += "\"\"";
            continue;
        }
        if (c == '"' || c == '\'') {
            // A quote between digits separates them (1'000).
            if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])) && i + 1 < text.size() &&
                std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                ++i;
                continue;
            }
            ++i;
            while (i < text.size() && text[i] != c) i += text[i] == '\\' ? 2 : 1;
            ++i;
            code += "\"\"";
            continue;
        }
        code += c;
        ++i;
    }
    return out;
}

std::vector<std::string> tokens(const std::string& code) {
    std::vector<std::string> out;
    for (size_t i = 0; i < code.size();) {
        const unsigned char c = static_cast<unsigned char>(code[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            size_t end = i;
            while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
            out.push_back(code.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < code.size() && code[i + 1] == ':') {
            out.push_back("::");
            i += 2;
        } else {
            out.push_back(std::string(1, code[i]));
            ++i;
        }
    }
    return out;
}

bool isIdentifier(const std::string& t) {
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

bool isMacroName(const std::string& t) {
    return isIdentifier(t) && std::none_of(t.begin(), t.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// What a file declares at namespace scope: the functions' names by the
// namespace they stand in ("" for the global one, "zozodi::route"), and
// the namespaces it opens with using-directives.
struct Declarations {
    std::map<std::string, std::set<std::string>> functionsByNamespace;
    std::set<std::string> opened;
    // Types by their scope ("demotest::Row"; an anonymous namespace adds
    // nothing): two files' types of one name in one scope do not compile
    // together. (Two aliases of one name do when they name one type.)
    std::set<std::string> types;
    // Names brought in by using-declarations, qualified ("navcore::String").
    std::set<std::string> usingDeclared;
    std::set<std::string> macrosLeftDefined;
    // Functions declared by their own name (not Class::member), by
    // namespace; and the functions and types no other file can name (in an
    // anonymous namespace, or static), qualified ("navcore::helper").
    std::map<std::string, std::set<std::string>> unqualifiedFunctions;
    std::set<std::string> fileLocalFunctions;
    std::set<std::string> fileLocalTypes;

    std::set<std::string> functions() const {
        std::set<std::string> all;
        for (const auto& [space, names] : functionsByNamespace) all.insert(names.begin(), names.end());
        return all;
    }
};

Declarations declarations(const std::string& text) {
    const CleanSource source = clean(text);
    const std::vector<std::string> t = tokens(source.code);
    Declarations out;
    out.macrosLeftDefined = source.macrosLeftDefined;
    // The scopes open at each point: a namespace's name (anonymous ones
    // add nothing to the path) or "" for any other brace.
    struct Scope {
        bool isNamespace;
        std::string name;
        bool anonymous = false;
    };
    std::vector<Scope> scopes;
    auto atNamespaceScope = [&] {
        return std::all_of(scopes.begin(), scopes.end(), [](const Scope& s) { return s.isNamespace; });
    };
    auto inAnonymousNamespace = [&] {
        return std::any_of(scopes.begin(), scopes.end(), [](const Scope& s) { return s.anonymous; });
    };
    auto path = [&] {
        std::string p;
        for (const Scope& s : scopes)
            if (!s.name.empty()) p += (p.empty() ? "" : "::") + s.name;
        return p;
    };
    std::vector<std::string> statement;
    auto endStatement = [&] { statement.clear(); };
    // The name a namespace-scope statement declares a function by: the
    // identifier before its first parenthesis, outside template brackets.
    auto functionName = [&]() -> std::string {
        const auto paren = std::find(statement.begin(), statement.end(), "(");
        if (paren == statement.begin() || paren == statement.end()) return {};
        // A type, an alias or a variable with an initialiser declares no
        // function; a template's parameters are passed over.
        for (auto it = statement.begin(); it != paren; ++it) {
            if (*it == "template" && it + 1 != paren && *(it + 1) == "<") {
                int depth = 0;
                for (++it; it != paren; ++it) {
                    if (*it == "<") ++depth;
                    if (*it == ">" && --depth == 0) break;
                }
                if (it == paren) return {};
                continue;
            }
            if (*it == "struct" || *it == "class" || *it == "union" || *it == "enum" || *it == "typedef" ||
                *it == "using" || *it == "=" || *it == "operator")
                return {};
        }
        const std::string& name = *(paren - 1);
        if (!isIdentifier(name) || isMacroName(name)) return {};
        if (name == "decltype" || name == "sizeof" || name == "alignas" || name == "noexcept" || name == "static_assert")
            return {};
        return name;
    };
    // The type a namespace-scope statement declares or defines, if any.
    auto typeName = [&]() -> std::string {
        for (size_t k = 0; k + 1 < statement.size(); ++k) {
            if (statement[k] == "template" && statement[k + 1] == "<") {
                int depth = 0;
                for (++k; k < statement.size(); ++k) {
                    if (statement[k] == "<") ++depth;
                    if (statement[k] == ">" && --depth == 0) break;
                }
                continue;
            }
            if (statement[k] == "(" || statement[k] == "=") return {};
            if (statement[k] == "struct" || statement[k] == "class" || statement[k] == "union" ||
                statement[k] == "enum") {
                size_t n = k + 1;
                if (n < statement.size() && (statement[n] == "class" || statement[n] == "struct")) ++n;
                return n < statement.size() && isIdentifier(statement[n]) ? statement[n] : std::string();
            }
        }
        return {};
    };
    auto recordType = [&] {
        if (const std::string name = typeName(); !name.empty()) {
            out.types.insert(path() + "::" + name);
            if (inAnonymousNamespace()) out.fileLocalTypes.insert(path() + "::" + name);
        }
    };
    auto recordFunction = [&](const std::string& name) {
        out.functionsByNamespace[path()].insert(name);
        const auto paren = std::find(statement.begin(), statement.end(), "(");
        if (paren - statement.begin() >= 2 && *(paren - 2) == "::") return;
        out.unqualifiedFunctions[path()].insert(name);
        if (inAnonymousNamespace() || std::find(statement.begin(), paren, "static") != paren)
            out.fileLocalFunctions.insert(path() + "::" + name);
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string& tok = t[i];
        if (!atNamespaceScope()) {
            if (tok == "{") scopes.push_back({false, ""});
            if (tok == "}") {
                scopes.pop_back();
                // A function's body ends its statement; a class's or an
                // initialiser's ends at the semicolon after it.
                if (atNamespaceScope() && !statement.empty() && statement.back() == "(body)") endStatement();
            }
            continue;
        }
        // A macro call at namespace scope (TEST, a registration): skipped
        // with its arguments, and its body if it has one.
        if (statement.empty() && isMacroName(tok) && i + 1 < t.size() && t[i + 1] == "(") {
            int depth = 0;
            size_t j = i + 1;
            for (; j < t.size(); ++j) {
                if (t[j] == "(") ++depth;
                if (t[j] == ")" && --depth == 0) break;
            }
            i = j;
            if (i + 1 < t.size() && t[i + 1] == "{") {
                ++i;
                scopes.push_back({false, ""});
                statement = {"(body)"};
            } else if (i + 1 < t.size() && t[i + 1] == ";") {
                ++i;
            }
            continue;
        }
        if (tok == "namespace") {
            // namespace a::b { / namespace { / namespace x = y;
            std::string name;
            size_t j = i + 1;
            while (j < t.size() && t[j] != "{" && t[j] != "=" && t[j] != ";") name += t[j++];
            if (j < t.size() && t[j] == "{") {
                scopes.push_back({true, name, name.empty()});
                i = j;
                endStatement();
                continue;
            }
        }
        if (tok == "extern" && i + 3 < t.size() && t[i + 1] == "\"" && t[i + 2] == "\"" && t[i + 3] == "{") {
            scopes.push_back({true, ""});
            i += 3;
            continue;
        }
        if (tok == "}") {
            if (!scopes.empty()) scopes.pop_back();
            endStatement();
            continue;
        }
        if (tok == ";") {
            if (statement.size() >= 3 && statement[0] == "using" && statement[1] == "namespace") {
                std::string name;
                for (size_t k = 2; k < statement.size(); ++k) name += statement[k];
                if (name.rfind("::", 0) == 0) name = name.substr(2);
                out.opened.insert(name);
            } else if (statement.size() >= 3 && statement[0] == "using" &&
                       std::find(statement.begin(), statement.end(), "=") == statement.end()) {
                std::string name;
                for (size_t k = 1; k < statement.size(); ++k) name += statement[k];
                if (name.rfind("::", 0) == 0) name = name.substr(2);
                out.usingDeclared.insert(name);
            } else if (const std::string name = functionName(); !name.empty()) {
                recordFunction(name);
            } else if (statement.empty() || (statement.back() != "(braces)" && statement.back() != "(body)")) {
                recordType();
            }
            endStatement();
            continue;
        }
        if (tok == "{") {
            recordType();
            const std::string name = functionName();
            const bool body = !name.empty() && statement.back() != "=";
            if (!name.empty()) recordFunction(name);
            scopes.push_back({false, ""});
            statement.push_back(body || std::find(statement.begin(), statement.end(), ")") != statement.end()
                                    ? "(body)"
                                    : "(braces)");
            // A lambda or a class after `=` keeps its statement to the `;`.
            if (statement.size() >= 2 && statement[statement.size() - 2] == "=") statement.back() = "(braces)";
            continue;
        }
        statement.push_back(tok);
    }
    return out;
}

std::string readAll(const fs::path& p) { return navtest::read_text(p); }

// Namespace-scope functions of every project header, by namespace.
std::map<std::string, std::set<std::string>> headerFunctions(const fs::path& root) {
    std::map<std::string, std::set<std::string>> out;
    for (const char* dir : {"navcore", "zozodi", "platform", "tests", "tools"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            if (!e.is_regular_file() || (e.path().extension() != ".h" && e.path().extension() != ".hpp")) continue;
            for (const auto& [space, names] : declarations(readAll(e.path())).functionsByNamespace)
                out[space].insert(names.begin(), names.end());
        }
    }
    return out;
}

// What batching could change without the build saying so: each hazard
// names the files of which one compiled alone removes it.
struct Hazard {
    std::vector<std::string> files;
    std::string what;
};

std::vector<Hazard> hazards(const fs::path& root) {
    const fs::path tests = root / "tests";
    const auto fromHeaders = headerFunctions(root);
    std::vector<Hazard> out;
    for (const auto& folder : fs::directory_iterator(tests)) {
        if (!folder.is_directory() || folder.path().filename() == "support") continue;
        std::map<std::string, Declarations> files;
        for (const auto& e : fs::recursive_directory_iterator(folder.path())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.size() > 9 && name.substr(name.size() - 9) == "_test.cpp")
                files[fs::relative(e.path(), tests).generic_string()] = declarations(readAll(e.path()));
        }
        // A using-declaration of a function brings its name in as a
        // declaration would; of a type, it clashes or is the same type.
        auto functionsOf = [&](const Declarations& d) {
            std::set<std::string> names = d.functions();
            for (const std::string& q : d.usingDeclared) {
                const size_t cut = q.rfind("::");
                if (cut == std::string::npos) continue;
                const auto inHeaders = fromHeaders.find(q.substr(0, cut));
                if (inHeaders != fromHeaders.end() && inHeaders->second.count(q.substr(cut + 2)))
                    names.insert(q.substr(cut + 2));
            }
            return names;
        };
        for (auto a = files.begin(); a != files.end(); ++a) {
            for (const std::string& m : a->second.macrosLeftDefined)
                out.push_back({{a->first}, "macro " + m + " left defined"});
            for (auto b = files.begin(); b != files.end(); ++b) {
                if (a == b) continue;
                std::set<std::string> mine = functionsOf(a->second), theirs = functionsOf(b->second);
                // One and the same function declared into a scope twice is
                // no clash.
                for (const std::string& q : a->second.usingDeclared)
                    if (b->second.usingDeclared.count(q)) {
                        mine.erase(q.substr(q.rfind("::") + 2));
                        theirs.erase(q.substr(q.rfind("::") + 2));
                    }
                if (a->first < b->first) {
                    for (const std::string& f : mine)
                        if (theirs.count(f)) out.push_back({{a->first, b->first}, f + "() in both"});
                    for (const std::string& type : a->second.types)
                        if (b->second.types.count(type)) out.push_back({{a->first, b->first}, type + " in both"});
                }
                // Opened by one file, a namespace's function meets the other
                // file's function of the same name.
                for (const std::string& space : b->second.opened) {
                    const auto inHeaders = fromHeaders.find(space);
                    if (inHeaders == fromHeaders.end()) continue;
                    for (const std::string& f : mine)
                        if (inHeaders->second.count(f))
                            out.push_back({{a->first, b->first}, f + "() of the first, " + space + "::" + f +
                                                                     "() opened by the second"});
                }
            }
        }
    }
    return out;
}

// A library (nav_library in a CMakeLists.txt of the tree) and the folder
// whose files it compiles, relative to the source root.
struct Library {
    std::string name;
    fs::path folder;
};

std::vector<Library> libraries(const fs::path& root) {
    static const std::regex call(R"(nav_library\(\s*([A-Za-z0-9_]+)\s+DIR\s+([^\s)]+))");
    std::vector<Library> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name[0] == '.' || name == "build")) {
            it.disable_recursion_pending();
            continue;
        }
        if (name != "CMakeLists.txt") continue;
        const std::string text = readAll(it->path());
        for (std::sregex_iterator m(text.begin(), text.end(), call); m != std::sregex_iterator(); ++m)
            out.push_back({(*m)[1], fs::relative(it->path().parent_path() / (*m)[2].str(), root)});
    }
    return out;
}

// The same for the libraries, whose files share a translation unit with the
// library's other files (cmake/LibraryBatches.cmake). Their functions are
// mostly members and functions their headers declare, which the files see
// anyway; what batching brings to a neighbour is what a file keeps to itself.
std::vector<Hazard> libraryHazards(const fs::path& root) {
    const auto fromHeaders = headerFunctions(root);
    std::set<std::pair<std::vector<std::string>, std::string>> found;
    for (const Library& library : libraries(root)) {
        std::map<std::string, Declarations> files;
        if (!fs::exists(root / library.folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / library.folder))
            if (e.is_regular_file() && e.path().extension() == ".cpp")
                files[fs::relative(e.path(), root).generic_string()] = declarations(readAll(e.path()));
        for (const auto& [a, mine] : files) {
            for (const std::string& m : mine.macrosLeftDefined) found.insert({{a}, "macro " + m + " left defined"});
            for (const auto& [b, theirs] : files) {
                if (a == b) continue;
                const std::vector<std::string> pair = a < b ? std::vector<std::string>{a, b} : std::vector<std::string>{b, a};
                for (const std::string& q : mine.fileLocalFunctions) {
                    const size_t cut = q.rfind("::");
                    const auto space = theirs.unqualifiedFunctions.find(q.substr(0, cut));
                    if (space != theirs.unqualifiedFunctions.end() && space->second.count(q.substr(cut + 2)))
                        found.insert({pair, q.substr(cut + 2) + "() in both"});
                }
                for (const std::string& type : mine.fileLocalTypes)
                    if (theirs.types.count(type)) found.insert({pair, type + " in both"});
                for (const std::string& space : theirs.opened) {
                    const auto inHeaders = fromHeaders.find(space);
                    if (inHeaders == fromHeaders.end()) continue;
                    for (const auto& [ownSpace, names] : mine.unqualifiedFunctions)
                        for (const std::string& f : names)
                            if (inHeaders->second.count(f))
                                found.insert({{a, b}, f + "() of the first, " + space + "::" + f + "() opened by the second"});
                }
            }
        }
    }
    std::vector<Hazard> out;
    for (const auto& [files, what] : found) out.push_back({files, what});
    return out;
}

std::set<std::string> listedAlone(const fs::path& list) {
    std::set<std::string> out;
    std::string text = readAll(list);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (!line.empty() && line[0] != '#') out.insert(line.substr(0, line.find_first_of(" \t")));
        at = end + 1;
    }
    return out;
}

std::string unresolved(const std::vector<Hazard>& found, const std::set<std::string>& listed) {
    std::string out;
    for (const Hazard& h : found) {
        if (std::any_of(h.files.begin(), h.files.end(), [&](const std::string& f) { return listed.count(f) > 0; }))
            continue;
        for (const std::string& f : h.files) out += f + " ";
        out += "-- " + h.what + "\n";
    }
    return out;
}

TEST(UnityBatches, TheParserFindsWhatABatchMakesVisibleToTheNextFile) {
    const Declarations d = declarations(R"(
#include "x.h"
#define LEFT 1
#define GONE 2
#undef GONE
using namespace zozodi;
using ::navcore::String;
namespace demotest {
namespace {
using Picture = navtest::RgbPicture;
struct Row { int cell(int i) const { return i; } };
const std::string text = "a(b); c(d) {";
constexpr int kMax = 3;
int helper(int a) { auto f = [](int x) { return x; }; return f(a); }
template <class T>
std::vector<T> gather(const T& one,
                      int count);
bool operator==(const Row&, const Row&);
const char* raw = R"json({"k": "f(x) {"})json";
TEST(Suite, Case) { int inner(3); }
ZOZODI_REGISTER_CLASS(A, B, "c")
Row made() { return Row{}; }
}  // namespace
}  // namespace demotest
static void topLevel() {}
)");
    EXPECT_EQ(d.functionsByNamespace.at("demotest"), (std::set<std::string>{"helper", "gather", "made"}));
    EXPECT_EQ(d.functionsByNamespace.at(""), (std::set<std::string>{"topLevel"}));
    EXPECT_EQ(d.opened, (std::set<std::string>{"zozodi"}));
    EXPECT_EQ(d.usingDeclared, (std::set<std::string>{"navcore::String"}));
    EXPECT_EQ(d.types, (std::set<std::string>{"demotest::Row"}));
    EXPECT_EQ(d.macrosLeftDefined, (std::set<std::string>{"LEFT"}));
}

TEST(UnityBatches, TheParserTellsWhatAFileKeepsToItself) {
    const Declarations d = declarations(R"(
namespace navcore {
namespace {
struct Entry {};
int helper(int a) { return a; }
}  // namespace
static double scaled(double x) { return x; }
int Reader::next() { return 0; }
void shared(int);
static_assert(sizeof(int) == 4);
}  // namespace navcore
)");
    EXPECT_EQ(d.fileLocalFunctions, (std::set<std::string>{"navcore::helper", "navcore::scaled"}));
    EXPECT_EQ(d.fileLocalTypes, (std::set<std::string>{"navcore::Entry"}));
    EXPECT_EQ(d.unqualifiedFunctions.at("navcore"), (std::set<std::string>{"helper", "scaled", "shared"}));
}

TEST(UnityBatches, EveryFileThatCanMeetAnotherFilesNamesIsCompiledAlone) {
    const fs::path root = NAV_SOURCE_DIR;
    const std::set<std::string> listed = listedAlone(root / "tests/compiled-alone.txt");
    for (const std::string& file : listed) EXPECT_TRUE(fs::exists(root / "tests" / file)) << file;
    const std::string left = unresolved(hazards(root), listed);
    EXPECT_TRUE(left.empty())
        << "list one file of each in tests/compiled-alone.txt (or give the helpers names of their own):\n"
        << left;
}

TEST(UnityBatches, EveryLibraryFileThatCanMeetAnotherFilesNamesIsCompiledAlone) {
    const fs::path root = NAV_SOURCE_DIR;
    const std::set<std::string> listed = listedAlone(root / "cmake/compiled-alone.txt");
    for (const std::string& file : listed) EXPECT_TRUE(fs::exists(root / file)) << file;
    // The libraries are found where the build finds them.
    const std::vector<Library> found = libraries(root);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const Library& l) {
        return l.name == "navcore_base" && l.folder == fs::path("navcore/src/base");
    }));
    for (const Library& library : found) EXPECT_TRUE(fs::is_directory(root / library.folder)) << library.name;
    const std::string left = unresolved(libraryHazards(root), listed);
    EXPECT_TRUE(left.empty())
        << "list one file of each in cmake/compiled-alone.txt (or give the helpers names of their own):\n"
        << left;
}

}  // namespace
