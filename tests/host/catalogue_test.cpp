// The map catalogue: which files it lists, the texts it picks for the
// language, what it leaves open, when it reads files again, and its order.
#include <algorithm>
#include <atomic>
#include <filesystem>

#include <json/reader.h>

#include "host/map_fixture.h"
#include "navcore/engine_file.h"
#include "navcore/store2/global_dataset.h"
#include "support/log_capture.h"
#include "zozodi/host/CMapCatalogue.h"
#include "zozodi/host/CMapList.h"
#include "zozodi/host/MapLocalizedText.h"

namespace hosttest {
namespace {

// Tests the map catalogue and its parts. get_maps_list collects map files from a folder, and
// json_localized_text picks one text out of a JSON value for a language. CMapProperties reads a
// single file's metadata, CMapCatalogue lists a folder's maps through these, and CMapList with
// compareDottedNumbers orders them. Fixture tests check that reading metadata leaves open exactly
// the databases that were open before. The helper here parses JSON and records a test failure
// naming the text when it is malformed, so a bad literal in a case table shows up at once.
Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// Display names in list order, so a whole ordering can be compared in one assertion.
std::vector<std::string> names(const CMapList& list) {
    std::vector<std::string> out;
    for (const CMapProperties& p : list) out.push_back(p.m_Name.str());
    return out;
}

TEST(MapCatalogue, ListsFilesWithTheMapExtensionInAnyLetterCase) {
    navtest::TempDir dir;
    dir.write("maps/a.ndb", "x");
    dir.write("maps/b.NDB", "x");
    dir.write("maps/c.txt", "x");
    // A directory whose name ends in the extension must not be listed, only regular files.
    std::filesystem::create_directories(dir.path() / "maps/folder.ndb");
    CDynArray<CString> list;
    // The test expects the files in the order a.ndb, b.NDB, with c.txt left out.
    EXPECT_TRUE(get_maps_list(list, CPath(dir.str().c_str())));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(CPath(list[0]).getFileName(), CString("a.ndb"));
    EXPECT_EQ(CPath(list[1]).getFileName(), CString("b.NDB"));

    navtest::TempDir empty;
    CDynArray<CString> none;
    // A folder without maps makes the call return false and leaves the output list empty.
    EXPECT_FALSE(get_maps_list(none, CPath(empty.str().c_str())));
    EXPECT_TRUE(none.empty());
}

TEST(MapCatalogue, LocalizedTextsPickTheLanguageThenTheSecondChoiceThenNeutral) {
    struct Case {
        const char* json;
        const char* lang;
        const char* expected;  // null: not a text
    };
    // Rows show each choice in turn: "EN_us" finds "en_US" whatever the letter case. Without it,
    // "neutral" wins, then "ru_RU", which is passed below as the second choice. With none of
    // these, a member is still taken: the lone fr_FR, or a_A rather than zz_ZZ. An empty object or
    // null gives "", a plain string or true gives its text, and numbers, arrays and a member that
    // is no string throw.
    const Case cases[] = {
        {R"({"en_US": "Town", "neutral": "Stadt"})", "EN_us", "Town"},
        {R"({"en_US": "Town", "neutral": "Stadt"})", "de_DE", "Stadt"},
        {R"({"fr_FR": "Ville"})", "de_DE", "Ville"},
        {R"({})", "en_US", ""},
        {R"({"ru_RU": "Город", "zz_ZZ": "Zz"})", "en_US", "Город"},
        {R"({"a_A": "first", "zz_ZZ": "last"})", "en_US", "first"},
        {R"("plain")", "en_US", "plain"},
        {R"(null)", "en_US", ""},
        {R"(true)", "en_US", "true"},
        {R"(12)", "en_US", nullptr},
        {R"(1.5)", "en_US", nullptr},
        {R"(["a"])", "en_US", nullptr},
        {R"({"en_US": 3})", "en_US", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.json) + " " + c.lang);
        // Preset so the empty-text rows show that the output is really overwritten.
        CString out("previous");
        if (!c.expected) {
            EXPECT_THROW(json_localized_text(parse(c.json), out, CString(c.lang), "ru_RU"), std::invalid_argument);
            continue;
        }
        // The call returns the same text it stores in its output argument, so both are checked.
        EXPECT_EQ(json_localized_text(parse(c.json), out, CString(c.lang), "ru_RU").str(), c.expected);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST_F(MapHostTest, PropertiesAreReadFromTheMetadataAndWhatWasOpenedIsClosedAgain) {
    const std::string full = writeMap("maps/full.ndb", R"({"dataset:name": {"en_US": "Town", "neutral": "Stadt"},
        "ext-map-id": "ext-1", "dataset:supplier": "Supplier", "dataset:copyright": 5,
        "dataset:coverage": "Coverage", "dataset:description": ["x"], "dataset:source-date": "1.2.2013",
        "dataset:release-date": "3.4.2014"})");
    const std::string nameless = writeMap("maps/nameless.ndb", R"({"dataset:name": 7, "dataset:supplier": "S"})");
    CMapProperties::Source source;
    source.language = CString("en_US");

    CMapProperties p(CString(full.c_str()), source);
    EXPECT_TRUE(p.m_bOpened);
    EXPECT_EQ(p.m_Path.str(), full);
    EXPECT_EQ(p.m_Name.str(), "Town");
    EXPECT_EQ(p.m_ExtMapId.str(), "ext-1");
    EXPECT_EQ(p.m_Supplier.str(), "Supplier");
    EXPECT_EQ(p.m_Copyright.str(), "");  // a number is no text
    EXPECT_EQ(p.m_Coverage.str(), "Coverage");
    EXPECT_EQ(p.m_Description.str(), "");
    EXPECT_EQ(p.m_SourceDate.str(), "1.2.2013");
    EXPECT_EQ(p.m_ReleaseDate.str(), "3.4.2014");
    // Reading the metadata must leave no database slot open behind it.
    EXPECT_TRUE(openSlots().empty());

    source.language = CString("de_DE");
    // With no de_DE text, the name falls back to the neutral one.
    EXPECT_EQ(CMapProperties(CString(full.c_str()), source).m_Name.str(), "Stadt");

    // A name that is no text leaves the record marked as not opened and named after its file, yet
    // the supplier is still read.
    CMapProperties q(CString(nameless.c_str()), source);
    EXPECT_FALSE(q.m_bOpened);
    EXPECT_EQ(q.m_Name.str(), "nameless.ndb");
    EXPECT_EQ(q.m_Supplier.str(), "S");

    navtest::LogCapture lines;
    const std::string missing = tmp.str() + "/maps/missing.ndb";
    // A file that does not exist also falls back to its file name and logs one line naming the
    // path.
    CMapProperties r(CString(missing.c_str()), source);
    EXPECT_FALSE(r.m_bOpened);
    EXPECT_EQ(r.m_Name.str(), "missing.ndb");
    EXPECT_TRUE(lines.contains("CMapProperties::open( " + missing + " ): unable to open file"));
    EXPECT_TRUE(openSlots().empty());
}

TEST_F(MapHostTest, TheOpenMapAndAMapOpenedBesideItAreListedAndStayOpen) {
    // Named as the catalogue names them: device paths.
    const std::string town = platform::to_device_path(writeMap("maps/Town.ndb", R"({"dataset:name": "Zeta"})"));
    const std::string beside = platform::to_device_path(writeMap("maps/beside.ndb", R"({"dataset:name": "Beta"})"));
    writeMap("maps/other.ndb", R"({"dataset:name": "alpha"})");
    tmp.write("maps/broken.ndb", "not a map");
    // Town.ndb becomes the host's active map, while beside.ndb is opened directly on the engine;
    // other.ndb and broken.ndb stay closed.
    CMapDataset& h = makeMapHost();
    ASSERT_TRUE(h.openMapDataset(CString(town.c_str())));
    const uint32_t besideSlot = navcore::open_map_database(beside);
    // Snapshot of the open slots, to check that listing the folder neither closes these two nor
    // leaves others open.
    const std::vector<uint32_t> before = openSlots();

    CMapCatalogue::Sources sources;
    sources.properties.language = CString("en_US");
    // Read at refresh time, so the catalogue puts whatever map the host has active first.
    sources.activeMapPath = [&] { return h.activeMapSettings()->m_Path.get(); };
    CMapCatalogue catalogue(CPath(tmp.str().c_str()), sources);
    EXPECT_TRUE(catalogue.refreshMaps());
    // The active map, Zeta, comes first, then alpha before Beta: names compare without regard to
    // letter case.
    EXPECT_EQ(names(catalogue.maps()), (std::vector<std::string>{"Zeta", "alpha", "Beta"}));
    // All four files are listed, including broken.ndb, which yields no entry in maps().
    EXPECT_EQ(catalogue.mapFiles().size(), 4u);
    EXPECT_EQ(openSlots(), before);
    // The host's active database index still points at Town.ndb after the refresh.
    EXPECT_EQ(uint32_t(h.currentDbIndex()), navcore::Env_ref::get().pager->find_db(town));
    EXPECT_TRUE(navcore::Env_ref::get().pager->is_opened(besideSlot));
    // The test opened this slot itself, so it closes it.
    navcore::close_map_database(besideSlot);
}

TEST(MapCatalogue, ASecondRefreshOverTheSameFilesReadsNoMetadata) {
    navtest::TempDir dir;
    for (const auto& [file, name] : {std::pair{"b.ndb", "Bravo"}, std::pair{"a.ndb", "Alpha"}}) {
        dir.write(std::string("maps/") + file,
                  buildScene(townScene(std::string(R"({"dataset:name": ")") + name + "\"}")).image.bytes());
    }
    // Shared, because the options hold their own copy of the lambda.
    auto opens = std::make_shared<std::atomic<int>>(0);
    navcore::Store2_pager::Options options;
    // Counts every file the pager opens, so the test can tell whether a refresh read metadata.
    options.open_file = [opens](const std::string& path, navcore::Engine_file::Mode mode) {
        ++*opens;
        return navcore::open_engine_file(path, mode);
    };
    navcore::Shared_ptr<navcore::Store2_pager> pager(new navcore::Store2_pager(options));
    CMapCatalogue::Sources sources;
    // A dataset over this pager, so every read the catalogue makes goes through the counting hook.
    sources.properties.dataset = navcore::Shared_ptr<navcore::Global_dataset>(new navcore::Global_dataset(pager));
    sources.properties.language = CString("en_US");
    // No active map, so only names decide the order.
    sources.activeMapPath = [] { return CString(); };
    CMapCatalogue catalogue(CPath(dir.str().c_str()), sources);

    EXPECT_TRUE(catalogue.refreshMaps());
    EXPECT_EQ(names(catalogue.maps()), (std::vector<std::string>{"Alpha", "Bravo"}));
    const int first = opens->load();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(catalogue.refreshMaps());
    // The same files a second time: no file is opened at all.
    EXPECT_EQ(opens->load(), first);
    EXPECT_EQ(names(catalogue.maps()), (std::vector<std::string>{"Alpha", "Bravo"}));

    // A language change reads every file again; so does another file.
    catalogue.markDirty();
    // markDirty forces the next refresh to read every file again.
    EXPECT_TRUE(catalogue.refreshMaps());
    EXPECT_GT(opens->load(), first);
    const int second = opens->load();
    // A new file in the folder also makes the refresh read again, without markDirty.
    dir.write("maps/c.ndb", buildScene(townScene(R"({"dataset:name": "Charlie"})")).image.bytes());
    EXPECT_TRUE(catalogue.refreshMaps());
    EXPECT_GT(opens->load(), second);
    EXPECT_EQ(names(catalogue.maps()), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    // Every database the pager opened while reading has been closed again.
    EXPECT_TRUE(pager->opened_dbs().empty());
}

// A record with only path, name and dates set: the fields the list order looks at.
CMapProperties record(const char* path, const char* name, const char* source, const char* release = "") {
    CMapProperties p;
    p.m_Path = CString(path);
    p.m_Name = CString(name);
    p.m_SourceDate = CString(source);
    p.m_ReleaseDate = CString(release);
    return p;
}

// Parts are compared from the last one: 01.02.2012 against 15.12.2011 gives 1, since 2012 beats
// 2011 before 01 and 15 are seen. The result -2 marks values that cannot be ordered: a different
// number of parts, a part that is no number, an empty string, or equal numbers written
// differently, such as 1.2.2012 against 01.02.2012. A number too long for an integer still
// compares as larger than 1.
TEST(MapListOrder, DottedNumbersCompareFromTheLastPart) {
    struct Case {
        const char* x;
        const char* y;
        int expected;
    };
    const Case cases[] = {
        {"01.02.2012", "01.02.2012", 0},  {"01.02.2012", "15.12.2011", 1}, {"15.12.2011", "01.02.2012", -1},
        {"1.2.2012", "01.02.2012", -2},   {"2012", "2011", 1},             {"2012", "1.1.2012", -2},
        {"1.1.2012", "5.5.2012", -1},     {"x.3", "y.3", -2},              {"", "0", -2},
        {"99999999999999999999", "1", 1}, {"a.b", "0.0", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " vs " + c.y);
        EXPECT_EQ(compareDottedNumbers(CString(c.x), CString(c.y)), c.expected);
    }
}

// Each case builds a list, sorts it with the active path, and compares the resulting order of
// paths.
TEST(MapListOrder, ActiveMapFirstThenNameThenNewestData) {
    struct Case {
        const char* name;
        std::vector<CMapProperties> records;
        const char* active;
        std::vector<std::string> sortedPaths;
    };
    const Case cases[] = {
        {"active first, whatever its letter case",
         {record("/m/a.ndb", "Alpha", ""), record("/m/c.ndb", "Charlie", ""), record("/m/b.ndb", "Bravo", "")},
         "/M/C.NDB",
         {"/m/c.ndb", "/m/a.ndb", "/m/b.ndb"}},
        {"names differing in case by source date",
         {record("/m/1", "town", "1.1.2012"), record("/m/2", "Town", "5.5.2012")},
         "",
         {"/m/2", "/m/1"}},
        {"newer source date first",
         {record("/m/1", "Town", "15.12.2011"), record("/m/2", "Town", "01.02.2012")},
         "",
         {"/m/2", "/m/1"}},
        {"equal source dates by release date",
         {record("/m/1", "Town", "1.1.2012", "1.1.2013"), record("/m/2", "Town", "1.1.2012", "1.1.2014")},
         "",
         {"/m/2", "/m/1"}},
        {"a date without dots is one number",
         {record("/m/1", "Town", "2011"), record("/m/2", "Town", "2012")},
         "",
         {"/m/2", "/m/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapList list;
        for (const CMapProperties& r : c.records) list.append(r);
        // The active path matches a record ignoring letter case: "/M/C.NDB" picks "/m/c.ndb".
        list.sort(CString(c.active));
        std::vector<std::string> paths;
        for (const CMapProperties& p : list) paths.push_back(p.m_Path.str());
        EXPECT_EQ(paths, c.sortedPaths);
    }
    // Leading zeros only: equal, without looking at the release dates.
    const CMapProperties a = record("/m/1", "Town", "1.2.2012", "1.1.2000");
    const CMapProperties b = record("/m/2", "Town", "01.02.2012", "1.1.2020");
    EXPECT_FALSE(mapListLess(a, b, CString()));
    EXPECT_FALSE(mapListLess(b, a, CString()));
}

TEST(MapListOrder, InsertingAndSortingStayWithinTheList) {
    CMapList list;
    // The test expects insertAt to return the index of the list's last record: 0 here, 3 below
    // after four records.
    EXPECT_EQ(list.insertAt(0, record("/b", "B", "")), 0u);
    list.append(record("/c", "C", ""));
    list.append(record("/d", "D", ""));
    EXPECT_EQ(list.insertAt(0, record("/a", "A", "")), 3u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B", "C", "D"}));
    CMapList three;
    for (const char* n : {"A", "B", "C"}) three.append(record(n, n, ""));
    // A position equal to the size of a three-record list is ignored: X is not added and 2 is
    // returned.
    EXPECT_EQ(three.insertAt(3, record("/x", "X", "")), 2u);
    EXPECT_EQ(names(three), (std::vector<std::string>{"A", "B", "C"}));
    // The inserted record is a reference into the same list; the result shows a copy of C lands at
    // 1 although the records after it move.
    EXPECT_EQ(three.insertAt(1, three[2]), 3u);
    EXPECT_EQ(names(three), (std::vector<std::string>{"A", "C", "B", "C"}));

    // Dates that make the order no strict weak ordering: every order of
    // them sorts without leaving the list, keeping every record.
    std::vector<std::string> dates = {"2012", "1.1.2012", "5.5.2012", "2012", "x"};
    // Sorted first, so next_permutation walks every distinct order, 60 for five values with one
    // duplicate.
    std::sort(dates.begin(), dates.end());
    const std::vector<std::string> all = dates;
    do {
        CMapList l;
        // All names are equal, so only the dates can decide the order; each path doubles as its
        // date.
        for (const std::string& d : dates) l.append(record(d.c_str(), "Same", d.c_str()));
        l.sort(CString());
        std::vector<std::string> got;
        for (const CMapProperties& p : l) got.push_back(p.m_SourceDate.str());
        // Sorted before comparing: the check is only that no record was lost or duplicated, not
        // any order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, all);
    } while (std::next_permutation(dates.begin(), dates.end()));
}

}  // namespace
}  // namespace hosttest
