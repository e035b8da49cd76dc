// Reading the routing strategies of a folder's props files.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <json/reader.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "navcore/engine_file.h"
#include "navcore/errors.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router_props.h"
#include "navcore/store2/json_text.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace navcore {
namespace {

// Compares byte by byte and folds only ASCII A to Z to lower case, so "JSON" equals "json". Other
// bytes must match exactly, and strings of different lengths never match.
bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// extension() keeps its leading dot, so the dot is skipped before comparing. A name with no
// extension, or one ending in a bare dot, gives false. Example: "a.RP" checked against "rp" gives
// ".RP", then "RP", which matches.
bool has_extension(const std::filesystem::path& path, const std::string& extension) {
    std::string ext = path.extension().string();
    return ext.size() >= 2 && iequals_ascii(ext.substr(1), extension);
}

// The files of a folder with the extension (letter case ignored), hidden
// files left out, sorted by name. The program folder's listing includes
// the installed strategies it lacks (their paths resolve to them).
std::vector<std::string> props_files(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    const std::string native = platform::to_native_path(folder);
    std::error_code ec;
    std::filesystem::directory_iterator it(native, ec), end;
    // Iteration stops at the first error, including a failure to open the folder, and keeps
    // whatever names were gathered up to that point.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The empty check guards the [0] index. Names that begin with a dot are hidden files.
        if (name.empty() || name[0] == '.') continue;
        if (!has_extension(it->path(), extension)) continue;
        std::error_code type_ec;
        // If the type query fails, is_directory returns false, so that entry is kept.
        if (it->is_directory(type_ec)) continue;
        names.push_back(name);
    }
    // Names are added only when the listed folder is the program folder and an installed resource
    // folder exists.
    if (const std::string installed = platform::installed_resource_folder();
        !installed.empty() && native == platform::app_directory()) {
        for (const std::string& name : platform::installed_resources_lacking()) {
            std::error_code type_ec;
            // These are the same filters as above, except that the directory test looks in the
            // installed folder.
            if (name[0] == '.' || !has_extension(name, extension) ||
                std::filesystem::is_directory(std::filesystem::path(installed) / name, type_ec))
                continue;
            names.push_back(name);
        }
    }
    // The sort sets the order in which files are read, so a later file's blocks are added after an
    // earlier file's.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::string& path) {
    std::unique_ptr<Engine_file> file = open_engine_file(path, Engine_file::read_only);
    // A failure here throws rather than returns, which ends the whole file loop in read_props;
    // files after this one are not read.
    if (!file || !file->is_open()) throw E_unable_to_open_file("unable to open " + path);
    int64_t size = file->size();
    if (size < 0) throw E_unable_to_open_file("unable to read " + path);
    std::string text(size_t(size), '\0');
    // A short read counts as a failure.
    if (size > 0 && file->read(text.data(), text.size()) != size) throw E_unable_to_open_file("unable to read " + path);
    // A UTF-8 byte order mark is removed before the text is parsed.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

bool parse(const std::string& text, Json::Value& out, std::string& errors) {
    return parse_json_text(text, out, errors);
}

// A top-level object is one block and an array adds each of its elements. Any other JSON value
// adds nothing.
void add_blocks(Router_props& props, const Json::Value& root) {
    if (root.isObject()) {
        props.add_block(root);
    } else if (root.isArray()) {
        for (const Json::Value& block : root) props.add_block(block);
    }
}

}  // namespace

void add_default_strategy(Router_props& props) {
    Json::Value root;
    std::string errors;
    // If the built-in text fails to parse, nothing is added and current_strategy is left as it
    // was.
    if (!parse(builtin_strategy_text(), root, errors)) return;
    std::string id = props.add_block(root);
    // The built-in block's id becomes current only when no strategy is current or the current name
    // is not among the loaded strategies, so a valid choice made in the files is kept.
    if (props.current_strategy.empty() || !props.strategies.count(props.current_strategy)) {
        props.current_strategy = id;
        platform::log_printf("add_default_strategy(): setting current_strategy to '%s'", id.c_str());
    }
}

Router_props Route_manager::read_props(const std::string& folder, const std::string& extension) {
    Router_props props;
    try {
        // An exception from listing or reading ends the loop and is logged. The blocks gathered so
        // far are kept.
        for (const std::string& name : props_files(folder, extension)) {
            // Parts are joined with a backslash; an empty folder means each name is used as it is.
            std::string path = folder.empty() ? name : folder + "\\" + name;
            std::string text = read_text(path);
            Json::Value root;
            std::string errors;
            // A file that fails to parse is logged and skipped, and the remaining files still
            // load.
            if (!parse(text, root, errors)) {
                platform::log_printf("Route_manager::read_props(): unable to parse file %s; errors: %s", path.c_str(),
                                     errors.c_str());
                continue;
            }
            add_blocks(props, root);
        }
    } catch (const std::exception& e) {
        platform::log_printf("Route_manager::read_props(): %s", e.what());
    }
    // This runs after the file loop even when an exception ended it, so the built-in strategy is
    // added whenever its text parses.
    add_default_strategy(props);
    return props;
}

}  // namespace navcore
