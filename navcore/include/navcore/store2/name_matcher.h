#pragma once
// The name matcher: the sink that reads name records out of keyword
// payloads. Bound to one scan (one database, one keyword of a query: its
// own keyword), it works out from a record's words, tags and regions which
// of the other keywords the name accounts for, and whether all are. In
// per-name mode it also collects the record's objects and display text into
// a hierarchy name with a fresh transient id, for the evaluations of
// name_match.h.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "navcore/store2/hier_name.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/obj_id_translator.h"

namespace navcore {

// What a matcher is bound to: the scanned database, the query's keywords
// and the keyword whose scan found the records.
struct Name_match_scope {
    std::uint32_t db_slot = 0;
    const std::vector<Keyword>* keywords = nullptr;
    const Keyword* own = nullptr;
};

class Name_matcher final : public Keyword_payload_sink {
public:
    // Keywords past this many take no part (the query parser keeps to it).
    static constexpr std::size_t max_keywords = 32;
    enum Flag : std::uint32_t { flag_word = 8, flag_tag = 16, flag_region = 32 };
    using Flags = std::array<std::uint32_t, max_keywords>;

    // Tags of the database are made dataset-wide through `translator`.
    Name_matcher(const Name_match_scope* scope, bool per_name, const Obj_id_translator& translator);

    // Rebinds (the cursor's matcher, before each detailed read): per-name
    // mode and the test on.
    void bind(const Name_match_scope* scope);
    const Name_match_scope* scope() const { return scope_; }

    bool all_keywords_p() const;
    const Flags& flags() const { return flags_; }
    Map_hier_name& name_record() { return name_; }
    bool per_name() const { return per_name_; }
    bool test() const { return test_; }

    // The name-text step of per-name mode; without it the text is only
    // stored. Its answer is the reader's.
    std::function<bool(Name_matcher&, const String& text)> on_name_text;

    bool normalized_name(const std::uint8_t* bytes, std::uint32_t length) override;
    bool word(std::uint32_t index, std::uint32_t value, const std::uint8_t* bytes, std::uint32_t length) override;
    bool tag(std::uint32_t index, std::uint32_t tag_number) override;
    bool region(std::uint32_t index, std::uint32_t region_code) override;
    bool wants_rest() override { return per_name_ && all_keywords_p(); }
    bool object(std::uint32_t index, std::uint32_t tag_number, obj_id hier_obj) override;
    bool name_text(const String& text) override;

private:
    std::size_t keyword_count() const;
    void match_word_bytes(const std::uint8_t* bytes, std::uint32_t length);
    void start_name();

    const Name_match_scope* scope_;
    bool per_name_;
    bool test_;
    const Obj_id_translator* translator_;
    Flags flags_{};
    Map_hier_name name_;
};

}  // namespace navcore
