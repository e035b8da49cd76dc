/*
 * Keeps a registry-like tree of named keys under two fixed roots, in memory. Each key holds
 * ordered subkeys and typed values, and each value's payload is a byte vector. Path arguments are
 * backslash-separated key names that find walks from the chosen root. Every public operation holds
 * mutex_ for its whole run, so calls from different threads are serialised. to_json writes both
 * roots as one JSON document, and flush saves that document to file_ through a temporary file and
 * a rename.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/paths.h"

namespace platform {

// One node of the tree. It owns its subkeys through unique_ptr, so erasing an entry from a
// parent's subkeys frees that whole branch. Both lookups compare names with equal_ignoring_case
// and return the first match in stored order.
struct Registry::Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> subkeys;
    // Kept in insertion order, which is the index order that enum_value and to_json see.
    std::vector<std::pair<std::string, Registry_value>> values;

    Key* child(std::string_view n) const {
        for (const auto& k : subkeys)
            if (equal_ignoring_case(k->name, n)) return k.get();
        return nullptr;
    }
    Registry_value* value(std::string_view n) {
        for (auto& [vn, v] : values)
            if (equal_ignoring_case(vn, n)) return &v;
        return nullptr;
    }
};

namespace {

// Splits on backslashes and drops empty pieces, so a leading, trailing or doubled separator is
// ignored. A leading separator, A, a doubled separator, B and a trailing separator give just A and
// B. An empty path gives no parts, which callers treat as the root itself. The views point into
// path, so path must outlive the result.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

void append_le16(std::vector<uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

void json_string(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Gives the label for the JSON type field; binary and any value outside the listed cases both give
// "binary".
const char* type_name(Registry_type t) {
    switch (t) {
        case Registry_type::string: return "string";
        case Registry_type::multi_string: return "multi-string";
        case Registry_type::dword: return "number";
        case Registry_type::binary: break;
    }
    return "binary";
}

}  // namespace

// Stores the UTF-16 units low byte first, then one zero unit, so u"Hi" becomes 48 00 69 00 00 00.
Registry_value Registry_value::text(std::u16string_view text) {
    Registry_value v;
    v.type = Registry_type::string;
    for (char16_t u : text) append_le16(v.data, u);
    append_le16(v.data, 0);
    return v;
}

// Each string gets its own zero terminator and the list ends with one more. {u"a", u"b"} gives 61
// 00 00 00 62 00 00 00 00 00, and an empty list gives just 00 00.
Registry_value Registry_value::multi_text(const std::vector<std::u16string>& texts) {
    Registry_value v;
    v.type = Registry_type::multi_string;
    for (const auto& t : texts) {
        for (char16_t u : t) append_le16(v.data, u);
        append_le16(v.data, 0);
    }
    append_le16(v.data, 0);
    return v;
}

Registry_value Registry_value::number(uint32_t value) {
    Registry_value v;
    v.type = Registry_type::dword;
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return v;
}

// Decodes byte pairs as little-endian units up to the first zero unit or the last whole pair. A
// trailing odd byte is ignored, and a number value decodes to whatever its bytes spell.
std::u16string Registry_value::as_text() const {
    std::u16string out;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0) break;
        out += u;
    }
    return out;
}

Registry::Registry(std::string file)
    : file_(std::move(file)), local_machine_(std::make_unique<Key>()), current_user_(std::make_unique<Key>()) {
    local_machine_->name = "HKEY_LOCAL_MACHINE";
    current_user_->name = "HKEY_CURRENT_USER";
}

Registry::~Registry() = default;

Registry::Key& Registry::root_key(Registry_root root) const {
    return root == Registry_root::local_machine ? *local_machine_ : *current_user_;
}

// Takes no lock because callers already hold mutex_. Returns the root for an empty path, and null
// as soon as one part has no matching child.
Registry::Key* Registry::find(Registry_root root, std::string_view path) const {
    Key* key = &root_key(root);
    for (std::string_view part : split_path(path)) {
        key = key->child(part);
        if (!key) return nullptr;
    }
    return key;
}

// Creates each missing key along the path and keeps existing ones, so it returns registry_ok
// whether or not the key was already there.
long Registry::create_key(Registry_root root, std::string_view path) {
    std::lock_guard lock(mutex_);
    Key* key = &root_key(root);
    for (std::string_view part : split_path(path)) {
        Key* next = key->child(part);
        if (!next) {
            auto made = std::make_unique<Key>();
            made->name = std::string(part);
            next = made.get();
            key->subkeys.push_back(std::move(made));
        }
        key = next;
    }
    return registry_ok;
}

long Registry::open_key(Registry_root root, std::string_view path) const {
    std::lock_guard lock(mutex_);
    return find(root, path) ? registry_ok : registry_not_found;
}

// Walks to the parent of the last part and erases that child, which frees all its subkeys and
// values with it.
long Registry::delete_key(Registry_root root, std::string_view path) {
    std::lock_guard lock(mutex_);
    auto parts = split_path(path);
    if (parts.empty()) return registry_access_denied;  // a root stays
    const std::string_view last = parts.back();
    parts.pop_back();
    Key* parent = &root_key(root);
    for (std::string_view part : parts) {
        parent = parent->child(part);
        if (!parent) return registry_not_found;
    }
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
        if (equal_ignoring_case((*it)->name, last)) {
            parent->subkeys.erase(it);
            return registry_ok;
        }
    }
    return registry_not_found;
}

// The key must already exist. A value with a matching name is overwritten in place and keeps its
// stored name and position; otherwise the new value is appended.
long Registry::set_value(Registry_root root, std::string_view path, std::string_view name,
                         const Registry_value& value) {
    std::lock_guard lock(mutex_);
    Key* key = find(root, path);
    if (!key) return registry_not_found;
    if (Registry_value* v = key->value(name))
        *v = value;
    else
        key->values.emplace_back(std::string(name), value);
    return registry_ok;
}

long Registry::query_value(Registry_root root, std::string_view path, std::string_view name,
                           Registry_value& out) const {
    std::lock_guard lock(mutex_);
    Key* key = find(root, path);
    if (!key) return registry_not_found;
    Registry_value* v = key->value(name);
    if (!v) return registry_not_found;
    out = *v;
    return registry_ok;
}

long Registry::delete_value(Registry_root root, std::string_view path, std::string_view name) {
    std::lock_guard lock(mutex_);
    Key* key = find(root, path);
    if (!key) return registry_not_found;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
        if (equal_ignoring_case(it->first, name)) {
            key->values.erase(it);
            return registry_ok;
        }
    }
    return registry_not_found;
}

// The index runs over insertion order. An index at or past the count gives registry_no_more_items,
// so callers loop from 0 until they get that code. Deleting a value shifts the later ones down.
long Registry::enum_value(Registry_root root, std::string_view path, uint32_t index, std::string& name) const {
    std::lock_guard lock(mutex_);
    Key* key = find(root, path);
    if (!key) return registry_not_found;
    if (index >= key->values.size()) return registry_no_more_items;
    name = key->values[index].first;
    return registry_ok;
}

long Registry::enum_subkey(Registry_root root, std::string_view path, uint32_t index, std::string& name) const {
    std::lock_guard lock(mutex_);
    Key* key = find(root, path);
    if (!key) return registry_not_found;
    if (index >= key->subkeys.size()) return registry_no_more_items;
    name = key->subkeys[index]->name;
    return registry_ok;
}

namespace {

// Writes one key as an object with a "values" map and a "keys" map, recursing into subkeys. Each
// value's data becomes hex text with two lowercase digits per byte, so number(1) becomes
// "01000000".
void key_json(std::string& out, const auto& key) {
    out += "{\"values\":{";
    bool first = true;
    for (const auto& [name, value] : key.values) {
        if (!first) out += ',';
        first = false;
        json_string(out, name);
        out += ":{\"type\":\"";
        out += type_name(value.type);
        out += "\",\"data\":\"";
        static const char hex[] = "0123456789abcdef";
        for (uint8_t b : value.data) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        out += "\"}";
    }
    out += "},\"keys\":{";
    first = true;
    for (const auto& sub : key.subkeys) {
        if (!first) out += ',';
        first = false;
        json_string(out, sub->name);
        out += ':';
        key_json(out, *sub);
    }
    out += "}}";
}

}  // namespace

std::string Registry::to_json() const {
    std::lock_guard lock(mutex_);
    std::string out = "{\"HKEY_LOCAL_MACHINE\":";
    key_json(out, *local_machine_);
    out += ",\"HKEY_CURRENT_USER\":";
    key_json(out, *current_user_);
    out += "}\n";
    return out;
}

// The root argument is ignored: every flush writes both roots, and an empty file_ makes it a
// no-op. The JSON goes to file_ plus ".tmp", and rename then replaces file_. On any failure the
// temporary file is removed and registry_access_denied is returned.
long Registry::flush(Registry_root) {
    if (file_.empty()) return registry_ok;
    const std::string text = to_json();
    const std::string temp = file_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return registry_access_denied;
    ::fchmod(fd, 0600);  // an older file of that name may have had other bits
    size_t done = 0;
    // Loops because write may store fewer bytes than asked. A zero return counts as failure, so
    // the loop can't spin.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return registry_access_denied;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), file_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return registry_access_denied;
    }
    return registry_ok;
}

Registry& registry() {
    // Lives as long as the process: the dial-up set-up may run on any thread.
    static Registry* instance = new Registry(app_directory() + "/registry.json");
    return *instance;
}

}  // namespace platform
