#pragma once
// The packed metadata of a database (its languages, layers, name classes
// and tags, each under the database's own number) and the chain of pages
// at page 7 that holds it (docs/map-format.md).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapbuild/db_image.h"

namespace mapbuild {

struct Vocabulary {
    struct Language {
        uint32_t index = 0;
        std::string name;
    };
    struct Layer {
        uint32_t index = 0;
        uint32_t type = 1;
        std::string name;
    };
    struct Text_set {
        uint32_t language = 0;
        std::array<std::string, 5> texts;  // before (full, short), after (full, short), spare
    };
    struct Nameclass {
        uint32_t index = 0;
        std::string name;
        std::vector<Text_set> texts;
    };
    struct Display_name {
        uint32_t language = 0;
        std::string text;
    };
    struct Tag {
        uint32_t index = 0;
        uint32_t flags = 0;
        std::string name;
        std::vector<Display_name> display_names;
        std::vector<std::string> texts;
        std::vector<uint32_t> layers;
    };

    // False writes the language flag 0 and no languages.
    bool with_languages = true;
    std::vector<Language> languages;
    std::vector<Layer> layers;
    std::vector<Nameclass> nameclasses;
    std::vector<Tag> tags;
};

std::vector<uint8_t> encode_packed_metadata(const Vocabulary& vocabulary);

// Writes `bytes` as the chain of packed-metadata pages (tag 6) starting at
// page 7; further pages are appended. Returns the chain's pages.
std::vector<uint32_t> write_packed_metadata(Db_image& image, const std::vector<uint8_t>& bytes);

}  // namespace mapbuild
