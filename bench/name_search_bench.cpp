// Interactive prefix search over a generated town of 50,000 names: the time
// to the first result and to the exact count of a name query, as the
// address screen runs it after each typed character.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/store_pager.h"

namespace {

using namespace navcore;

// 50 districts holding 1,000 streets each; names from random syllables, so
// that short prefixes match thousands of names and long ones a few.
mapbuild::Database_spec town_of_names(int districts, int per_district) {
    // Twelve two-letter lowercase syllables; word(n) joins n of them, so district names have 3
    // syllables and street names 2 to 4 syllables, a space, then 2 more.
    static const char* syllables[] = {"ka", "lo", "mi", "ne", "sa", "to", "ru", "vi", "da", "po", "le", "zi"};
    // The fixed seed makes every run build the same town, so each prefix matches the same names
    // from run to run.
    std::mt19937 rng(7);
    auto word = [&](int n) {
        std::string w;
        for (int i = 0; i < n; ++i) w += syllables[rng() % 12];
        // Subtracting 32 turns the first lowercase ASCII letter into its uppercase form, e.g.
        // "kalo" becomes "Kalo".
        w[0] = char(w[0] - 32);
        return w;
    };
    mapbuild::Database_spec spec;
    // One language, one layer and one tag (index 0, "street") make up the vocabulary; every
    // street's tags entry of 0 refers to this tag.
    spec.vocabulary.languages.push_back({0, "en_US"});
    spec.vocabulary.layers.push_back({0, 2, "road"});
    spec.vocabulary.tags.push_back({0, 0, "street", {{0, "street"}}, {}, {0}});
    auto& objs = spec.content.hier_objs;
    for (int d = 0; d < districts; ++d) {
        // The district's index is read before it is pushed, so it equals the position the region
        // takes in objs and its streets can name it as parent.
        int district = int(objs.size());
        mapbuild::Hier_obj_spec region;
        region.names.push_back({0, 0, 0, mapbuild::no_number, word(3) + " District"});
        objs.push_back(region);
        for (int s = 0; s < per_district; ++s) {
            mapbuild::Hier_obj_spec street;
            street.parents.push_back({district, 0});
            street.tags.push_back(0);
            // The second word is two capitalised syllables, so a prefix such as "kalo ne" can span
            // the space between the words.
            street.names.push_back({0, 0, 0, mapbuild::no_number, word(2 + int(rng() % 3)) + " " + word(2)});
            // Five house items per street, named 2, 4, 6, 8 and 10.
            for (int h = 1; h <= 5; ++h) {
                mapbuild::Item_spec house;
                house.name = std::to_string(h * 2);
                street.items.push_back(house);
            }
            objs.push_back(street);
        }
    }
    return spec;
}

struct Names_town {
    std::shared_ptr<std::string> bytes;
    Shared_ptr<Store2_pager> pager;
    Shared_ptr<Global_dataset> dataset;
    Names_town() {
        // 50 districts and 50,000 streets are built once into an in-memory image; the shared bytes
        // back the memory file factory, so they outlive the pager.
        bytes = std::make_shared<std::string>(mapbuild::build_database(town_of_names(50, 1000)).image.bytes());
        pager = Shared_ptr<Store2_pager>(new Store2_pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr}));
        dataset = Shared_ptr<Global_dataset>(new Global_dataset(pager));
        dataset->register_db(pager->open("names.ndb", false));
    }
};

Names_town& town() {
    // Built on the first call, before either benchmark's timed loop, and shared by all twelve
    // runs.
    static Names_town t;
    return t;
}

// Indexed by DenseRange(0, 5), from one letter matching thousands of names to a full street name
// followed by a digit.
const char* prefixes[] = {"k", "ka", "kalo", "kalomi", "kalo ne", "kalo ne 4"};

void BM_FirstResult(benchmark::State& state) {
    Hier_manager_impl manager(town().dataset.get());
    const char* text = prefixes[state.range(0)];
    for (auto _ : state) {
        auto result = manager.name_query(text, 500);
        // Only the first step is taken, so the time covers building the query and reaching its
        // first result.
        benchmark::DoNotOptimize(result->item_cursor()->step());
    }
    state.SetLabel(text);
}

void BM_ExactCount(benchmark::State& state) {
    Hier_manager_impl manager(town().dataset.get());
    const char* text = prefixes[state.range(0)];
    int32_t count = 0;
    for (auto _ : state) {
        auto result = manager.name_query(text, 500);
        Name_cursor& cursor = *result->item_cursor();
        // A negative exact_count is treated as not yet known; the loop keeps stepping until the
        // count is known or the cursor runs out.
        while (cursor.exact_count() < 0 && cursor.step()) {
        }
        count = cursor.exact_count();
    }
    // The count from the last iteration; every iteration runs the same query.
    state.counters["names"] = count;
    state.SetLabel(text);
}

}  // namespace

BENCHMARK(BM_FirstResult)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCount)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
