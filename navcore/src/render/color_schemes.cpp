#include "navcore/render/color_schemes.h"

#include <algorithm>
#include <cctype>

#include "navcore/render/display_mode_packet.h"
#include "navcore/render/ld_packet.h"
#include "navcore/text_match.h"

namespace navcore {
namespace {

// The scheme a "Viewmodes" pattern names: the letters before its first
// '_' when they hold no wildcard and the pattern fits the flat view's set.
void add_scheme_of(const String& pattern, std::vector<std::string>& out) {
    const std::string p(pattern.data(), pattern.size());
    const size_t cut = p.find('_');
    if (cut == std::string::npos || cut == 0) return;
    std::string name = p.substr(0, cut);
    if (name.find_first_of("*?") != std::string::npos) return;
    if (!wildcard_match_nocase(name + "_1", p)) return;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(std::move(name));
}

template <class Packet>
void collect(const Packet& packet, std::vector<std::string>& out) {
    for (const String& pattern : packet.viewmodes.peek()) add_scheme_of(pattern, out);
    for (const Packet* child : packet.children) collect(*child, out);
}

}  // namespace

std::vector<std::string> color_scheme_names(Render_manager& rm) {
    rm.refresh_packets();
    std::vector<std::string> names;
    collect(rm.display_mode_root(), names);
    collect(rm.layer_display_root(), names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace navcore
