#pragma once
// The line format both census files share: blank lines and lines starting
// with '#' are skipped, and the text after " -- " is a free note.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace census {

// Calls `take(lineNo, fields, text)` for every data line of the file, the
// note split off into `text`; false when the file cannot be read.
template <typename Take>
bool forEachCensusLine(const std::string& path, Take take) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "class-census: cannot read %s\n", path.c_str());
        return false;
    }
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const auto first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        std::string text;
        if (const auto dashes = raw.find(" -- "); dashes != std::string::npos) {
            text = raw.substr(dashes + 4);
            raw.resize(dashes);
        }
        take(lineNo, raw, std::move(text));
    }
    return true;
}

}  // namespace census
