/*
 * Merges prefix searches of a keyword B-tree, one Query_state per database and keyword, into one
 * stream of hierarchical names ordered by normalised text. Each state pins tree pages, buffers its
 * matching entries (whole group entries in key order, single name records in a multiset by
 * normalised name) and fetches more in batches. fetch_hier_names takes the smallest current item
 * over all states and feeds every equal item through the shared matcher. The matcher's
 * on_name_text callback turns each name into candidates, and these are merged into output_, which
 * step pops. Group entries are drained first; single records follow only once every state has
 * reached its end.
 */
#include "navcore/store2/map_hier_name_cursor.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "navcore/assert.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/name_match.h"
#include "navcore/store2/store_pager.h"
#include "navcore/text_match.h"
#include "navcore/utf8.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

void check(bool ok, const char* text) {
    if (!ok) navcore_assertion_failed(text, __FILE__, __LINE__);
}

// Every record of a group that reads; false when any did not (the others
// still count).
bool read_group(const Keyword_payload& payload, Keyword_payload_sink& sink) {
    bool all = true;
    // read_name comes before `&& all` so that a failed record does not short-circuit the reads of
    // the records after it.
    for (uint32_t i = 0; i < payload.name_count(); ++i) all = payload.read_name(i, sink) && all;
    return all;
}

// The shared prefix decides first; when it is equal, the shorter side is smaller: "ab" against
// "abc" gives -1.
int compare_bytes(const uint8_t* a, uint32_t alen, const uint8_t* b, uint32_t blen) {
    int c = std::memcmp(a, b, std::min(alen, blen));
    if (c != 0) return c;
    return alen < blen ? -1 : alen > blen ? 1 : 0;
}

// A keyword tree entry, or one name record inside it.
struct Name_item {
    // It stays valid only while the tree keeps its page pinned, which is why a state drops its
    // items before unpinning.
    const uint8_t* key = nullptr;  // in a page pinned by the state's tree
    uint32_t klen = 0;
    std::shared_ptr<const Keyword_payload> payload;
    int32_t record = -1;  // -1: the whole entry
    // What orders the item: the key without its zero, or the record's
    // normalised name.
    const uint8_t* order = nullptr;
    // Two items that compare equal here belong to the same name and are read together.
    uint32_t order_length = 0;
};

bool item_less(const Name_item& a, const Name_item& b) {
    return compare_bytes(a.order, a.order_length, b.order, b.order_length) < 0;
}
bool item_equal(const Name_item& a, const Name_item& b) {
    return compare_bytes(a.order, a.order_length, b.order, b.order_length) == 0;
}
struct Item_less {
    bool operator()(const Name_item& a, const Name_item& b) const { return item_less(a, b); }
};

// The objects and houses of `other` (a record of another name with the same
// normalised text) join `into`'s. No matched object means every object of
// the name.
void join_objects(Hier_search_record& into, const Map_hier_name& into_name, const Hier_search_record& other,
                  const Map_hier_name& other_name) {
    // An empty set stands for all objects, so before the union the empty side is widened to all
    // the objects of its own name. Otherwise a union with the other side's few objects would
    // narrow it instead.
    if (into.matched_objects.empty() != other.matched_objects.empty()) {
        if (into.matched_objects.empty())
            for (const auto& [tag, object] : into_name.objects) into.matched_objects.insert(object);
        else
            for (const auto& [tag, object] : other_name.objects) into.matched_objects.insert(object);
    }
    into.matched_objects.insert(other.matched_objects.begin(), other.matched_objects.end());
    // The same record read again through another keyword brings the same
    // houses.
    for (const auto& house : other.house_numbers) {
        // Several houses can share one key: a pair is added only when no pair with the same key
        // and value is there already.
        auto [first, last] = into.house_numbers.equal_range(house.first);
        if (std::none_of(first, last, [&](const auto& h) { return h.second == house.second; }))
            into.house_numbers.emplace(house.first, house.second);
    }
    if (into.house_keyword.empty()) into.house_keyword = other.house_keyword;
    // An empty lowest house number is ignored, so the lower non-empty one of the two is kept.
    if (!other.lowest_house_number.empty() &&
        (into.lowest_house_number.empty() || natural_less(other.lowest_house_number, into.lowest_house_number)))
        into.lowest_house_number = other.lowest_house_number;
    if (natural_less(into.highest_house_number, other.highest_house_number))
        into.highest_house_number = other.highest_house_number;
}

}  // namespace

// One prefix search of one keyword in one database. It owns its tree cursor and its pinned pages,
// and it keeps the matches that have been fetched but not yet taken.
class Map_hier_name_cursor::Query_state {
public:
    Query_state(Map_hier_name_cursor& cursor, uint32_t db, const Keyword& keyword, int match_limit, int item_limit,
                const std::atomic<int32_t>* interrupt, uint64_t deadline)
        : cursor_(cursor),
          scope_{db, &cursor.query_->keywords, &keyword},
          interrupt_(interrupt),
          prefix_(keyword.encoded_text),
          tree_(&cursor.dataset_.pager()),
          matcher_(&scope_, false, cursor.dataset_) {
        next_chars_.reserve(256);
        // Bounds that fit the search buffers (keywords are cut to fit).
        check(prefix_.size() <= keyword_max_encoded_length, "prefix.size() < sizeof(current_key)");
        // The whole encoded keyword is the prefix: every key that begins with it is a candidate.
        bt_query_ = Bt_query::prefix(std::string_view(reinterpret_cast<const char*>(prefix_.data()), prefix_.size()));
        check(db < 256, "(db_slot_index < 256 || db_slot_index == invalid_db_slot_index) && page_index < (1 << 24)");
        Shared_ptr<Db_indexes> indexes = cursor.dataset_.db_indexes(db);
        tree_.open("", Store2_pager::default_keyword_btree_root_page_index, indexes->keyword_btree_.ext());
        tree_.set_db(db);
        check(tree_.fetch_init(gist_cursor_, bt_query_, 0, 0) == RCOK,
              "gist_index->fetch_init(gist_cursor, bt_query.get(), 0, 0) == RCOK");
        // Decoding starts after the prefix, so that the character following it in each key can be
        // read for next_chars_.
        decoder_state_ = bocu1_state_after(prefix_);
        // The first batch is fetched here, so a state may already be at its end when it is built.
        fetch_items(match_limit, item_limit, deadline);
    }

    // Items point into pinned pages: the cursor and both buffers go before the pages are unpinned.
    ~Query_state() {
        gist_cursor_.close();
        front_matches_.clear();
        sorted_other_matches_.clear();
        tree_.unpin_pages();
    }

    bool eof() const { return eof_; }
    // Only the query's last keyword, the one still being typed, reports the characters that could
    // come next.
    bool last() const { return scope_.own == &scope_.keywords->back(); }
    uint32_t db() const { return scope_.db_slot; }
    int32_t matched_count() const { return matched_count_; }
    size_t pinned_pages() const { return tree_.pinned_pages().size(); }
    const Name_match_scope& scope() const { return scope_; }
    void set_front_mode(bool front) { front_mode_ = front; }
    bool front_done() const { return eof_ && front_matches_.empty(); }

    void fetch_items(int m, int n, uint64_t deadline);

    // In front mode, further batches of up to 10 matches are fetched, with no examine limit or
    // deadline, until an entry matches or the tree ends. Sorted mode fetches nothing: it starts
    // only when every state is at its end, so the multiset already holds all the records.
    const Name_item* current_item() {
        if (front_mode_) {
            while (front_matches_.empty() && !eof_) fetch_items(10, 0, 0);
            return front_matches_.empty() ? nullptr : &front_matches_.front();
        }
        return sorted_other_matches_.empty() ? nullptr : &*sorted_other_matches_.begin();
    }

    void remove_current_item() {
        if (front_mode_) {
            check(!front_matches_.empty(), "!front_matches.empty()");
            front_matches_.pop_front();
        } else {
            check(!sorted_other_matches_.empty(), "!sorted_other_matches.empty()");
            sorted_other_matches_.erase(sorted_other_matches_.begin());
        }
    }

private:
    // matcher_ is scoped to this state's keyword. A record that fails to read counts as damage and
    // does not pass.
    bool passes(const Keyword_payload& payload, uint32_t index) {
        if (!payload.read_name(index, matcher_)) {
            cursor_.note_damage(db(), "damaged name record");
            return false;
        }
        return matcher_.all_keywords_p();
    }
    void finish(int examined, int matched);

    Map_hier_name_cursor& cursor_;
    Name_match_scope scope_;
    const std::atomic<int32_t>* interrupt_;
    std::vector<uint8_t> prefix_;
    uint32_t decoder_state_ = 0;
    Gist_index tree_;
    Gist_cursor gist_cursor_;
    bool eof_ = false;
    Bt_query bt_query_;
    std::vector<uint8_t> current_key_;
    std::vector<uint32_t> next_chars_;
    std::deque<Name_item> front_matches_;
    // Records of one normalised name are all kept: a stop named like the
    // street it stands on ("Улица Лесная") is another object than the
    // street, and must not take its place.
    std::multiset<Name_item, Item_less> sorted_other_matches_;
    Name_matcher matcher_;
    bool front_mode_ = true;
    // Counts name records: a group entry adds all of its names at once.
    int32_t matched_count_ = 0;
    // The last key read, kept so that a stopped batch records where it stopped.
    const uint8_t* last_key_ = nullptr;
    uint32_t last_klen_ = 0;
};

// next_chars_ is only passed on for the last keyword and only while the cursor still collects
// them, which it does just during its constructor.
void Map_hier_name_cursor::Query_state::finish(int examined, int matched) {
    current_key_.clear();
    platform::log_printf("Map_hier_name_cursor::fetch_items(%d, %d): keyword %s: eof, retrieved %d items (%d matched)",
                         int(db()), int(scope_.own - scope_.keywords->data()), scope_.own->search_text.c_str(),
                         examined, matched);
    if (last() && cursor_.next_chars_) {
        cursor_.next_chars_->insert(scope_.own->next_chars.begin(), scope_.own->next_chars.end());
        cursor_.next_chars_->insert(next_chars_.begin(), next_chars_.end());
    }
    eof_ = true;
    gist_cursor_.close();
}

// m caps the matched entries (only with two or more keywords), n caps the examined entries (0
// means no cap), and a non-zero deadline is checked every 64 entries, including at the first one
// of each call.
void Map_hier_name_cursor::Query_state::fetch_items(int m, int n, uint64_t deadline) {
    if (eof_) return;
    const bool multi = scope_.keywords->size() >= 2;
    int examined = 0, matched = 0;
    for (;;) {
        if ((multi && matched >= m) || (n != 0 && examined >= n) ||
            (deadline != 0 && examined % 64 == 0 && cursor_.now() >= deadline)) {
            if (last_key_) {
                check(last_klen_ <= keyword_bound_buffer_size, "item.klen <= sizeof(current_key)");
                // The stopping point is copied out of the page, where it would not outlive the
                // pin.
                current_key_.assign(last_key_, last_key_ + last_klen_);
            }
            platform::log_printf(
                "Map_hier_name_cursor::Query_state::fetch_items(%d, %d): keyword %s: more available, retrieved %d "
                "items (%d matched)",
                m, n, scope_.own->search_text.c_str(), examined, matched);
            return;
        }
        // An interrupt ends the state for good, just as the end of the tree does.
        if (interrupt_ && interrupt_->load(std::memory_order_relaxed) != 0) {
            platform::log_printf("Map_hier_name_cursor::Query_state::fetch_items(%d, %d): keyword %s: interrupt", m, n,
                                 scope_.own->search_text.c_str());
            eof_ = true;
            gist_cursor_.close();
            return;
        }
        Name_item item;
        const uint8_t* data = nullptr;
        uint32_t dlen = 0;
        bool at_end = false;
        tree_.set_db(db());
        check(tree_.fetch_buf(gist_cursor_, item.key, item.klen, data, dlen, at_end) == RCOK,
              "gist_index->fetch_buf(gist_cursor, &item.key, item.klen, &item.data, item.dlen, eof) == RCOK");
        if (!at_end) check(item.klen > 0, "eof || item.klen > 0");
        // Keys carry a trailing zero. The first key that is shorter than the prefix or does not
        // begin with it ends the range, since the tree is ordered.
        if (at_end || item.klen - 1 < prefix_.size() || std::memcmp(item.key, prefix_.data(), prefix_.size()) != 0) {
            finish(examined, matched);
            return;
        }
        last_key_ = item.key;
        last_klen_ = item.klen;
        // Shared, so that every item cut from this entry keeps the payload alive after the state
        // drops it.
        auto payload = std::make_shared<const Keyword_payload>(cursor_.dataset_.pager(), db(), data, dlen);
        // A damaged entry is skipped and counted as examined but not as matched; the search goes
        // on.
        if (payload->damaged()) {
            cursor_.note_damage(db(), payload->damage());
            ++examined;
            continue;
        }
        // With one keyword the prefix match is the whole test. With more, the entry is kept when
        // any one of its records passes all keywords.
        bool accepted = !multi;
        for (uint32_t i = 0; !accepted && i < payload->name_count(); ++i) accepted = passes(*payload, i);
        if (!accepted) {
            ++examined;
            continue;
        }
        item.payload = payload;
        // A group is kept whole and is ordered by its key without the trailing zero.
        if (payload->group()) {
            item.order = item.key;
            item.order_length = item.klen - 1;
            front_matches_.push_back(item);
            matched_count_ += int32_t(payload->name_count());
        } else {
            for (uint32_t i = 0; i < payload->name_count(); ++i) {
                if (multi && !passes(*payload, i)) continue;
                Name_item single = item;
                single.record = int32_t(i);
                auto [bytes, size] = payload->name_record(i);
                // A record begins with the little-endian length of its normalised name, and that
                // name must fit after those 2 bytes: with a size of 10, a length of 8 fits and 9
                // is damage.
                uint32_t length = size >= 2 ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 : 0;
                if (size < 2 || length > size - 2) {
                    cursor_.note_damage(db(), "damaged name record");
                    continue;
                }
                single.order = bytes + 2;
                single.order_length = length;
                sorted_other_matches_.insert(single);
                ++matched_count_;
            }
        }
        // Keys come sorted, so skipping a code point equal to the one before removes most repeats;
        // the set the characters go into drops the rest.
        if (last() && item.klen - 1 > prefix_.size()) {
            uint32_t cp = bocu1_code_point_at(decoder_state_, item.key + prefix_.size(), item.key + item.klen - 1);
            if (cp && (next_chars_.empty() || next_chars_.back() != cp)) next_chars_.push_back(cp);
        }
        ++examined;
        ++matched;
    }
}

Map_hier_name_cursor::Map_hier_name_cursor(Global_dataset& dataset, Shared_ptr<Keyword_index::Query> query,
                                           std::unordered_set<uint32_t> db_set, std::set<uint32_t>* next_chars,
                                           const std::atomic<int32_t>* interrupt, uint32_t time_limit_ms,
                                           Keyword_index::Clock clock)
    : dataset_(dataset), query_(std::move(query)), db_set_(db_set.begin(), db_set.end()), clock_(std::move(clock)) {
    // Sorted, so that states and counts run in database order.
    std::sort(db_set_.begin(), db_set_.end());
    matcher_ = std::make_unique<Name_matcher>(nullptr, true, dataset_);
    // Every name the matcher reads goes to name_text_step, which turns it into candidates.
    matcher_->on_name_text = [this](Name_matcher& m, const String& text) { return name_text_step(m, text); };
    next_chars_ = next_chars;
    const std::vector<Keyword>& keywords = query_->keywords;
    if (!keywords.empty()) {
        uint64_t deadline = time_limit_ms ? now() + time_limit_ms : 0;
        size_t queries = db_set_.size() * keywords.size();
        // About 10000 examined entries are shared among all the searches: 4 databases with 5
        // keywords give 20 searches of 500 entries each.
        int budget = queries ? int(10000 / queries) : 0;
        int ended = 0, ended_last = 0;
        try {
            for (uint32_t db : db_set_)
                for (const Keyword& k : keywords) {
                    states_.emplace_back(new Query_state(*this, db, k, 10, budget, interrupt, deadline));
                    if (states_.back()->eof()) {
                        ++ended;
                        if (states_.back()->last()) ++ended_last;
                    }
                }
        } catch (...) {
            // The caller's set must not be written to once the constructor is left, whether it
            // throws or returns.
            next_chars_ = nullptr;
            throw;
        }
        platform::log_printf("Map_hier_name_cursor(): %d keyword queries of %d are complete", ended, int(queries));
        if (next_chars_) {
            // Separators that may follow any word are always offered.
            for (uint32_t c : {0x20u, 0x09u, 0x0Du, 0x0Au, uint32_t('/'), uint32_t('\\'), uint32_t(','), uint32_t(':'),
                               uint32_t(';'), uint32_t('-'), 0x2116u, 0x22u, 0x27u, uint32_t('('), uint32_t(')'),
                               uint32_t('?'), uint32_t('#')})
                next_chars_->insert(c);
            const String& text = query_->text;
            const char* end = text.data() + text.size();
            const char* p = end;
            uint32_t last_cp = text.empty() ? 0 : utf8_decode_prev(p);
            bool ends_in_word = !text.empty() && !is_name_separator(last_cp) && !(last_cp >= '0' && last_cp <= '9');
            // The set is only trustworthy when the text ends inside a word (not on a separator or
            // a digit) and the last keyword's search reached its end in every database; otherwise
            // nothing is offered.
            if (!ends_in_word || size_t(ended_last) != db_set_.size()) next_chars_->clear();
        }
    }
    // Later fetches stop adding characters.
    next_chars_ = nullptr;
}

Map_hier_name_cursor::~Map_hier_name_cursor() {
    Hier_name_cache& cache = dataset_.hier_names();
    // The names this cursor put into the dataset's name cache leave it again with the cursor.
    for (obj_id id : transient_ids_) cache.remove(id);
    output_.clear();
    candidates_.clear();
    states_.clear();
}

// The injected clock, when given, replaces the platform's ticks, and with them every deadline.
uint64_t Map_hier_name_cursor::now() const { return clock_ ? clock_() : platform::tick_count_ms(); }

size_t Map_hier_name_cursor::pinned_pages() const {
    size_t n = 0;
    for (const auto& s : states_) n += s->pinned_pages();
    return n;
}

void Map_hier_name_cursor::note_damage(uint32_t db, const char* what) {
    // Each damaged database is logged once, however often the damage turns up.
    if (!damaged_dbs_.insert(db).second) return;
    platform::log_printf("Map_hier_name_cursor: database %u: %s skipped; the search goes on with the rest", db, what);
}

bool Map_hier_name_cursor::name_text_step(Name_matcher& m, const String& text) {
    Map_hier_name& name = m.name_record();
    name.value = 0;
    name.display_name = text;
    // The name record is refilled from scratch for each text, since the matcher reuses it.
    name.normalized_name = normalize_name(text);
    const std::vector<Keyword>& keywords = query_->keywords;
    // Matching reads the name's objects (their regions, house numbers): a
    // damaged object record costs this name only.
    Hier_search_record plain, houses;
    bool named = false, housed = false;
    try {
        named = evaluate_name_match(keywords, name, plain, m.flags(), dataset_.objects());
        // When the match names certain tags, only the objects with those tags stay with the name.
        if (named && !plain.matched_tags.empty())
            for (auto it = name.objects.begin(); it != name.objects.end();)
                it = plain.matched_tags.count(it->first) ? std::next(it) : name.objects.erase(it);
        housed = evaluate_house_number_match(keywords, name, houses, m.flags(), dataset_.objects());
    } catch (const E_store_db_error&) {
        note_damage(m.scope() ? m.scope()->db_slot : 0, "damaged object record");
    } catch (const E_bocu1_error&) {
        note_damage(m.scope() ? m.scope()->db_slot : 0, "object record with a damaged text");
    }
    // When the text both names the street ("2-я Парковая улица 2" holds
    // its "2") and one of its houses, the two merge into the first: the
    // houses go first so that the merged result keeps them.
    if (housed) candidates_.push_back({&dataset_.hier_names().put(name), std::move(houses)});
    if (named) candidates_.push_back({&dataset_.hier_names().put(name), std::move(plain)});
    return true;
}

// Fetches until at least one result waits in output_, and returns false only when every state is
// exhausted in both phases.
bool Map_hier_name_cursor::fetch_hier_names() {
    while (output_.empty()) {
        const Name_item* best = nullptr;
        for (auto& s : states_) {
            const Name_item* item = s->current_item();
            if (item && (!best || item_less(*item, *best))) best = item;
        }
        // With nothing left in front mode, every state must be at its end: all switch to their
        // sorted records, which is the only other source of items.
        if (!best) {
            if (!front_phase_) return false;
            for (auto& s : states_) {
                check(s->front_done(), "eof && front_matches.empty()");
                s->set_front_mode(false);
            }
            front_phase_ = false;
            continue;
        }
        // A copy, since removing items from states drops their payloads.
        Name_item chosen = *best;  // keeps the payload while states drop theirs
        // Every record of the chosen name, in every state: the equal ones
        // merge below.
        for (auto& s : states_)
            for (const Name_item* item = s->current_item(); item && item_equal(*item, chosen); item = s->current_item()) {
                matcher_->bind(&s->scope());
                Name_item reading = *item;
                s->remove_current_item();
                bool ok = reading.record >= 0 ? reading.payload->read_name(uint32_t(reading.record), *matcher_)
                                              : read_group(*reading.payload, *matcher_);
                if (!ok) note_damage(s->db(), "damaged name record");
            }
        // A group entry yields all of its records' names in record order; sorting by normalised
        // name brings equal names together so that the merge below meets them one after another.
        if (front_phase_) {
            candidates_.sort([](const Candidate& a, const Candidate& b) {
                const String& x = a.name->normalized_name;
                const String& y = b.name->normalized_name;
                return compare_bytes(reinterpret_cast<const uint8_t*>(x.data()), uint32_t(x.size()),
                                     reinterpret_cast<const uint8_t*>(y.data()), uint32_t(y.size())) < 0;
            });
        }
        for (Candidate& c : candidates_) {
            transient_ids_.insert(c.name->id);
            if (!output_.empty() && mergeable_p(*output_.back().name, *c.name)) {
                Candidate& out = output_.back();
                // The two results of one name share its record.
                if (out.name == c.name) {
                    out.record.merge(c.record);
                    continue;
                }
                // The same name read through another keyword, or another
                // record of it (a stop named like a street), adds its
                // objects and houses. A record's houses and the objects of
                // another record merely named so stay apart, as a result
                // with houses lists the houses alone.
                const bool same_kind = out.record.house_numbers.empty() == c.record.house_numbers.empty();
                // A result with houses and one without stay apart unless they show the same
                // display name.
                if (!same_kind && out.name->display_name != c.name->display_name) {
                    output_.push_back(std::move(c));
                    continue;
                }
                if (same_kind) join_objects(out.record, *out.name, c.record, *c.name);
                merge_name_record(*out.name, *c.name);
                out.record.merge(c.record);
                continue;
            }
            std::string display(c.name->display_name.c_str(), c.name->display_name.size());
            // Display names are remembered for the cursor's whole life, so a name already returned
            // is not returned again.
            if (!seen_names_.insert(display).second) continue;  // a duplicate
            output_.push_back(std::move(c));
        }
        candidates_.clear();
    }
    return true;
}

bool Map_hier_name_cursor::step() {
    if (output_.empty() && !fetch_hier_names()) {
        // Once exhausted, the current id and record read as empty.
        current_id_ = invalid_obj_id;
        current_item_ = Hier_search_record();
        return false;
    }
    current_id_ = output_.front().name->id;
    current_item_ = output_.front().record;
    output_.pop_front();
    return true;
}

// Within one database every keyword must match, so the keyword with the most matches bounds it:
// counts of 12 and 7 contribute 12. The databases' bounds are then added up.
std::int32_t Map_hier_name_cursor::approximate_count() {
    int32_t total = 0;
    for (uint32_t db : db_set_) {
        int32_t count = 0;
        for (const auto& s : states_)
            if (s->db() == db) count = std::max(count, s->matched_count());
        total += count;
    }
    return total;
}

// Returns -1 while any database with searches has no search at its end yet; after that the
// approximate count is final.
std::int32_t Map_hier_name_cursor::exact_count() {
    for (uint32_t db : db_set_) {
        bool final = false;
        for (const auto& s : states_)
            if (s->db() == db && s->eof()) final = true;
        // A database without states (a query without keywords) has
        // nothing more to find.
        bool has_states = std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s->db() == db; });
        if (has_states && !final) return -1;
    }
    return approximate_count();
}

}  // namespace navcore
