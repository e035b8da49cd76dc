// Arbitrary query text against arbitrary name records: the text is cut into
// keywords, a name record is read from the rest with the name matcher, and
// the record's display text is matched word by word. Bad input may raise
// the engine's errors or the UTF-8 library's, but must never read out of
// bounds or overflow the keyword bounds.
//
// Input: one byte n, then n bytes of query text (UTF-8), then the record.
#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "navcore/errors.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/name_match.h"
#include "navcore/store2/name_matcher.h"
#include "navcore/store2/obj_id_translator.h"
#include "navcore/store2/packed_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace navcore;
    if (size < 1) return 0;
    std::size_t n = std::min<std::size_t>(data[0], size - 1);
    std::string_view text(reinterpret_cast<const char*>(data + 1), n);
    const std::uint8_t* record = data + 1 + n;
    std::size_t record_size = size - 1 - n;
    try {
        std::vector<Keyword> keywords;
        String folded = fold_separators(text);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= folded.size() && keywords.size() < Name_matcher::max_keywords; ++i) {
            if (i < folded.size() && folded[i] != '\t') continue;
            if (i > start) {
                std::string_view word(folded.data() + start, i - start);
                keywords.emplace_back(word, lowercase_name(word));
            }
            start = i + 1;
        }
        Name_match_scope scope{1, &keywords, keywords.empty() ? nullptr : &keywords[0]};
        Name_matcher matcher(nullptr, true, Identity_obj_id_translator::instance());
        matcher.bind(&scope);
        Packed_reader reader(record, record_size, make_page_id(1, 1));
        if (read_keyword_index_payload_name(reader, 1, matcher)) {
            const String& display = matcher.name_record().display_name;
            Hier_search_record r;
            all_keywords_in_words(keywords, display, r);
            for (const Match_part& p : r.parts)
                if (std::size_t(p.offset) + p.length > display.size()) __builtin_trap();
        }
        for (const Keyword& k : keywords)
            if (k.encoded_text.size() > keyword_max_encoded_length) __builtin_trap();
    } catch (const E_base_mixin&) {
    } catch (const utf8::exception&) {
    }
    return 0;
}
