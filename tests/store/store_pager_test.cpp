/*
 * Exercises Store2_pager against database images held in memory or written to disk: opening and
 * validating headers and metadata chains, pinning pages with checksum and size checks, caching and
 * discarding buffers, slot numbering, write locks with their timeout, and concurrent use beside
 * cache shrinking. Pager_over_image copies an image's bytes into a memory-file factory, so every
 * test gets a pager whose file reads are counted and whose lock-wait sleeps only increment a
 * counter. Failures are compared through what_of, which turns a thrown exception into its message
 * so has() can match the engine's assertion text or error reason.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "navcore/errors.h"
#include "navcore/store2/store_pager.h"
#include "platform/thread.h"
#include "support/stack_run.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace navcore;
using mapbuild::Db_image;

// A pager whose files are one in-memory image, with the reads counted.
struct Pager_over_image {
    // Shared with the factory's files, so every file the pager opens reads this one copy of the
    // image.
    std::shared_ptr<std::string> bytes;
    // Counts the factory's file reads; the cache tests compare it before and after a pin.
    std::shared_ptr<mapbuild::Memory_file_stats> stats = std::make_shared<mapbuild::Memory_file_stats>();
    // Incremented by the injected sleep in place of waiting; a 5,000 ms lock timeout in 100 ms
    // steps shows up here as 50.
    int sleeps = 0;
    // Declared after bytes, stats and sleeps on purpose: members are initialised in declaration
    // order, and the pager's initialiser reads all three.
    Store2_pager pager;

    // The sleep callback ignores the requested duration, so a lock wait returns at once and only
    // the count records it.
    explicit Pager_over_image(const Db_image& image)
        : bytes(std::make_shared<std::string>(image.bytes())),
          pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes, stats), [this](unsigned) { ++sleeps; }}) {}
};

// Returns the message of any std::exception that f throws, or the marker "(no exception)";
// anything thrown that is not a std::exception propagates to the test.
std::string what_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first open takes slot 1, becomes the thread's current database, and keeps the name exactly
// as given.
TEST(StorePager, OpensAndReadsMetadata) {
    Db_image image = mapbuild::make_metadata_db(R"({"props": {"map-id": "town"}, "version": 3})", 4096);
    Pager_over_image p(image);
    uint32_t db = p.pager.open("maps/town.ndb", false);
    EXPECT_EQ(db, 1u);
    EXPECT_EQ((*p.pager.metadata(db))["props"]["map-id"].asString(), "town");
    EXPECT_EQ(p.pager.page_count(db), 7u);
    EXPECT_EQ(p.pager.db_file_name(db), "maps/town.ndb");
    EXPECT_EQ(p.pager.current_db(), db);
}

// Metadata pages carry at most 4,080 bytes of text each, so 8,170 bytes need three pages and the
// last holds 10.
TEST(StorePager, MetadataChainsOfOneAndThreePages) {
    // 2 x 4,080 + 10 bytes over three pages.
    std::string text = "[\"" + std::string(2 * 4080 + 10 - 5, 'x') + "\"]";
    // The brackets and quotes add 4 characters to the 8,155 x's, giving 8,159; the space appended
    // next makes 8,170 = 4,080 + 4,080 + 10.
    ASSERT_EQ(text.size(), 2u * 4080 + 10 - 1);
    text += " ";
    Db_image image(4096);
    std::vector<uint32_t> chain = image.write_metadata(text, 1);
    ASSERT_EQ(chain.size(), 3u);
    // Byte 12 of a metadata page holds its text length; the damage cases below write 4,081 there
    // to exceed a page.
    EXPECT_EQ(load_u32le(image.page(chain[2]) + 12), 10u);
    Pager_over_image p(image);
    uint32_t db = p.pager.open("three", false);
    EXPECT_EQ((*p.pager.metadata(db))[0].asString().size(), 2u * 4080 + 10 - 5);

    // Before any file is read a slot's metadata is the default record.
    Store2_pager fresh;
    // Slot 0 is never handed out by open, yet metadata(0) is valid on a pager that has opened
    // nothing.
    Json::Value& placeholder = *fresh.metadata(0);
    EXPECT_EQ(placeholder["version"].asInt(), 1);
    EXPECT_EQ(placeholder["uuid"].asString().size(), 38u);
}

// Header sizes 120 to 65,536 and format 1 are accepted; pages must reach a minimum size and also
// be a size the buffer allocator can serve.
TEST(StorePager, RefusesBadHeadersAndPageSizes) {
    struct Case {
        const char* name;
        uint32_t header_size, page_size, format;
        const char* expected;
    } cases[] = {
        {"header 119", 119, 4096, 1, "verify_header(fmt)"},
        {"header 65537", 65537, 4096, 1, "verify_header(fmt)"},
        {"format 2", 120, 4096, 2, "verify_header(fmt)"},
        {"pages of 2048", 120, 2048, 1, "slot.header.page_size >= min_page_size"},
        {"pages of 12288", 120, 12288, 1, "chunk_size >= get_vm_page_size() && size % chunk_size == 0"},
    };
    for (const Case& c : cases) {
        Db_image image(c.page_size, c.header_size);
        image.header().format_number = c.format;
        image.page(1);
        // Only the 12,288-byte case needs a metadata chain: its header is accepted, so its failure
        // comes from the allocator's chunk-size check when a page buffer is requested.
        if (c.page_size == 12288) image.write_metadata("{}", 1);
        Pager_over_image p(image);
        std::string error = what_of([&] { p.pager.open("bad", false); });
        EXPECT_TRUE(has(error, c.expected)) << c.name << ": " << error;
        // A failed open leaves nothing behind: the next attempt fails alike.
        EXPECT_EQ(what_of([&] { p.pager.open("bad", false); }), error) << c.name;
        EXPECT_FALSE(p.pager.is_file_opened("bad"));
    }
    // Both ends of the header range open.
    for (uint32_t header_size : {120u, 65536u}) {
        Db_image image(4096, header_size);
        image.write_metadata("{}", 1);
        Pager_over_image p(image);
        EXPECT_NO_THROW(p.pager.open("ok", false)) << header_size;
    }
    // A file shorter than its header.
    Db_image image(4096, 4000);
    auto bytes = std::make_shared<std::string>(image.bytes().substr(0, 3000));
    Store2_pager pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr});
    EXPECT_TRUE(has(what_of([&] { pager.open("short", false); }), "fmt.header_size == unbuffered_read"));
}

// These open real paths through the default file factory, so the message carries the operating
// system's reason.
TEST(StorePager, FilesThatCannotBeOpenedSayWhy) {
    navtest::TempDir dir;
    Store2_pager pager;
    const std::string unreadable = dir.write("unreadable.ndb", "x").string();
    ::chmod(unreadable.c_str(), 0);
    std::filesystem::create_directories(dir.path() / "folder.ndb");
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {(dir.path() / "missing.ndb").string(), "No such file or directory"},
        {(dir.path() / "folder.ndb").string(), "Is a directory"},
        {unreadable, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The superuser reads any file.
        if (c.path == unreadable && ::geteuid() == 0) continue;
        std::string first = what_of([&] { pager.open(c.path, false); });
        EXPECT_TRUE(has(first, "cannot open " + c.path + ": " + c.reason)) << first;
        // Nothing of the failure stays: the next attempt fails alike.
        EXPECT_EQ(what_of([&] { pager.open(c.path, false); }), first);
        EXPECT_FALSE(pager.is_file_opened(c.path));
    }

    // And a real file on disk opens, in the first slot: failed opens gave
    // theirs back.
    std::string good = (dir.path() / "good.ndb").string();
    mapbuild::make_metadata_db(R"({"version": 1})").write_file(good);
    // Slot 1 proves that none of the six failed opens above held on to a slot.
    EXPECT_EQ(pager.open(good, false), 1u);
}

// Pages tagged 0 are never checksummed; pages tagged as map blocks or tree nodes are verified
// against the checksum stored in their first four bytes.
TEST(StorePager, ChecksumsOnlyOnTaggedPages) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    image.page(2)[0] = 0x11;  // tag 0: any checksum
    image.page(2)[500] = 0x22;
    image.set_page_kind(3, Store2_page::tag_map_block);
    image.page(3)[0] ^= 0xFF;
    image.keep_checksum(3);  // tag 3 with a wrong checksum
    image.set_page_kind(4, Store2_page::tag_tree_node);  // tag 2, right checksum
    image.page(4)[4000] = 0x33;
    Pager_over_image p(image);
    uint32_t db = p.pager.open("crc", false);

    EXPECT_EQ(p.pager.pin_page(make_page_id(db, 2))[500], 0x22);
    EXPECT_EQ(p.pager.pin_page(make_page_id(db, 4))[4000], 0x33);
    // The damaged page is checked again on the second attempt, so a failure is never remembered as
    // a success.
    for (int attempt = 0; attempt < 2; ++attempt) {  // on every pin, not just the first
        try {
            p.pager.pin_page(make_page_id(db, 3));
            ADD_FAILURE() << "damaged page pinned";
        } catch (const E_store_db_error& e) {
            EXPECT_EQ(e.reason(), "checksum error");
            EXPECT_EQ(e.db_path(), "crc");
        }
    }
    // The failed pins left no pin behind.
    EXPECT_TRUE(has(what_of([&] { p.pager.unpin_page(make_page_id(db, 3), false, 0); }), "ps.ref_count > 0"));
}

TEST(StorePager, PageLargerThanItsSlotIsRefused) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    image.set_page_kind(2, Store2_page::tag_map_block, 15);  // claims 16 MiB in a 4 KiB slot
    image.set_page_kind(3, Store2_page::tag_unchecked, 15);  // never checked: harmless
    Pager_over_image p(image);
    uint32_t db = p.pager.open("big", false);
    try {
        p.pager.pin_page(make_page_id(db, 2));
        ADD_FAILURE() << "oversized page pinned";
    } catch (const E_store_db_error& e) {
        EXPECT_EQ(e.reason(), "page size error");
    }
    // A page tagged unchecked is pinned whatever size it claims.
    EXPECT_NE(p.pager.pin_page(make_page_id(db, 3)), nullptr);

    // The same damage on a metadata page fails the open.
    Db_image meta = mapbuild::make_metadata_db("{}", 4096);
    // Here page 1 is the metadata chain's first page, so the open itself reads it and fails.
    meta.set_page_kind(1, Store2_page::tag_metadata, 4);
    Pager_over_image q(meta);
    EXPECT_THROW(q.pager.open("big-meta", false), E_store_db_error);
}

// In a metadata page byte 8 holds the reference to the next page and byte 12 the text length; each
// case damages one of these or the text and expects a distinct failure.
TEST(StorePager, DamagedMetadataChainsFailTheOpen) {
    struct Case {
        const char* name;
        std::function<void(Db_image&)> damage;
        const char* expected;
    } cases[] = {
        {"loop", [](Db_image& im) { store_u32le(im.page(1) + 8, make_page_ref(1, 1)); }, "metadata chain error"},
        {"two-page loop",
         [](Db_image& im) {
             store_u32le(im.page(1) + 8, make_page_ref(1, 2));
             im.set_page_kind(2, Store2_page::tag_metadata);
             store_u32le(im.page(2) + 8, make_page_ref(1, 1));
         },
         "metadata chain error"},
        {"past the end", [](Db_image& im) { store_u32le(im.page(1) + 8, make_page_ref(1, 5000)); },
         "unbuffered_read error"},
        {"count beyond page", [](Db_image& im) { store_u32le(im.page(1) + 12, 4081); }, "metadata chain error"},
        {"wrong tag", [](Db_image& im) { im.set_page_kind(1, Store2_page::tag_map_block); },
         "blob_page_ptr->tag() == Store2_page::tag_metadata"},
        {"foreign database", [](Db_image& im) { store_u32le(im.page(1) + 8, make_page_ref(2, 2)); },
         "ext_db_index == default_ext_db_index"},
        {"not json", [](Db_image& im) { im.page(1)[17] = '['; }, "parse_metadata"},
        {"empty text", [](Db_image& im) { store_u32le(im.page(1) + 12, 0); }, "parse_metadata"},
        {"no chain", [](Db_image& im) { im.header().first_metadata_page = 0; }, "parse_metadata"},
        {"deep nesting",
         [](Db_image& im) {
             std::string deep(2000, '[');
             im.write_metadata(deep + std::string(2000, ']'), 1);
         },
         "parse_metadata"},
    };
    for (const Case& c : cases) {
        Db_image image = mapbuild::make_metadata_db("{}", 4096);
        c.damage(image);
        Pager_over_image p(image);
        std::string error = what_of([&] { p.pager.open("damaged", false); });
        EXPECT_TRUE(has(error, c.expected)) << c.name << ": " << error;
        // Whatever the failure, no database stays registered as open.
        EXPECT_TRUE(p.pager.opened_dbs().empty()) << c.name;
    }
}

TEST(StorePager, CachedPagesComeBackWithoutFileReads) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    image.page(5)[100] = 0x5A;
    Pager_over_image p(image);
    uint32_t db = p.pager.open("cache", false);
    Page_id page = make_page_id(db, 5);
    int reads = p.stats->reads;

    // The first pin reads the file once; a second pin of the same page returns the same buffer
    // without a read.
    uint8_t* first = p.pager.pin_page(page);
    EXPECT_EQ(p.stats->reads, reads + 1);
    EXPECT_EQ(p.pager.pin_page(page), first);  // pinned twice
    p.pager.unpin_page(page, false, 1);
    p.pager.unpin_page(page, false, 2);  // now only in the cache
    EXPECT_EQ(p.pager.pin_page(page)[100], 0x5A);
    EXPECT_EQ(p.stats->reads, reads + 1);  // no read for the cached page

    // Passing true on the last unpin drops the buffer, so the next pin reads the file again: two
    // reads in all.
    p.pager.unpin_page(page, true, 3);  // discard
    EXPECT_EQ(p.pager.pin_page(page)[100], 0x5A);
    EXPECT_EQ(p.stats->reads, reads + 2);
    p.pager.unpin_page(page, false, 4);

    // A bare page index means the thread's current database.
    EXPECT_EQ(p.pager.qualify_page_id(5), page);
    EXPECT_EQ(p.pager.pin_page(5)[100], 0x5A);
    p.pager.unpin_page(5, false, 5);
    // Pins and unpins are balanced at this point, so one more unpin fails the reference-count
    // assertion.
    EXPECT_TRUE(has(what_of([&] { p.pager.unpin_page(page, false, 6); }), "ps.ref_count > 0"));
}

TEST(StorePager, CloseFreesCachedBuffersOfItsDatabase) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    Pager_over_image p(image);
    uint64_t before = Cache_manager::instance().currently_allocated();
    uint32_t db = p.pager.open("close", false);
    for (uint32_t i = 2; i <= 6; ++i) {
        p.pager.pin_page(make_page_id(db, i));
        p.pager.unpin_page(make_page_id(db, i), false, 0);
    }
    // Exactly 5 × 4,096 above the figure taken before open, so reading the metadata during open
    // left no buffer counted.
    EXPECT_EQ(Cache_manager::instance().currently_allocated(), before + 5 * 4096);
    p.pager.close(db);
    EXPECT_EQ(Cache_manager::instance().currently_allocated(), before);
}

TEST(StorePager, CacheManagerMayDropCachedPages) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    Pager_over_image p(image);
    uint32_t db = p.pager.open("shrink", false);
    Page_id page = make_page_id(db, 6);
    p.pager.pin_page(page);
    p.pager.unpin_page(page, false, 1);
    int reads = p.stats->reads;
    // The widest request with its second argument true drops the unpinned page, so the next pin
    // costs one read.
    Cache_manager::instance().shrink_caches(UINT32_MAX, true);
    p.pager.pin_page(page);
    EXPECT_EQ(p.stats->reads, reads + 1);
    p.pager.unpin_page(page, false, 2);
}

TEST(StorePager, OneFileUnderAnyOfItsNamesIsOneDatabase) {
    navtest::TempDir dir;
    // The files exist on disk so their names can be resolved, while the pager's data still comes
    // from the in-memory image.
    const std::string town = dir.write("Maps/Town.ndb", "x").string();
    dir.write("Maps/Other.ndb", "x");
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    Pager_over_image p(image);
    const uint32_t db = p.pager.open(town, false);
    const std::string names[] = {
        platform::to_device_path(town),
        dir.str() + "/maps/TOWN.ndb",
        dir.str() + "/Maps/./Town.ndb",
        dir.str() + "/Maps/../Maps/Town.ndb",
        dir.str() + "//Maps//Town.ndb",
    };
    // Each spelling, differing in device form, letter case, dot segments or doubled slashes, finds
    // and reopens the same slot.
    for (const std::string& name : names) {
        EXPECT_EQ(p.pager.find_db(name), db) << name;
        EXPECT_EQ(p.pager.open(name, false), db) << name;
    }
    EXPECT_EQ(p.pager.db_file_name(db), town);  // named as it was first opened
    EXPECT_FALSE(p.pager.is_file_opened(dir.str() + "/Maps/Other.ndb"));
    // A different file in the same folder gets a slot of its own.
    EXPECT_NE(p.pager.open(dir.str() + "/Maps/Other.ndb", false), db);
    p.pager.close(db);
    EXPECT_FALSE(p.pager.is_file_opened(platform::to_device_path(town)));
}

TEST(StorePager, SlotsAreNumberedInOpenOrderAndNeverReused) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    Pager_over_image p(image);
    EXPECT_EQ(p.pager.open("a", false), 1u);
    EXPECT_EQ(p.pager.open("b", false), 2u);
    p.pager.set_current_db(2);
    EXPECT_EQ(p.pager.open("a", false), 1u);  // already open: same slot...
    EXPECT_EQ(p.pager.current_db(), 2u);      // ...and the current database stays
    // Neither name is a file on disk, so they are compared as given and "A" is not "a".
    EXPECT_FALSE(p.pager.is_file_opened("A"));  // no file of either name: two names

    p.pager.close(1);
    EXPECT_FALSE(p.pager.is_opened(1));
    // After closing slot 1 the current database reads 0, though slot 2 had been made current.
    EXPECT_EQ(p.pager.current_db(), 0u);
    // The reopened file gets slot 3: slot 1 is not reused.
    EXPECT_EQ(p.pager.open("a", false), 3u);
    EXPECT_EQ(p.pager.opened_dbs(), (std::unordered_set<uint32_t>{2, 3}));
    EXPECT_TRUE(has(what_of([&] { p.pager.db_file_name(0); }), "db != invalid_db_slot_index && is_opened(db)"));
    EXPECT_TRUE(has(what_of([&] { p.pager.metadata(1); }), "valid_slot(db)"));
    EXPECT_TRUE(has(what_of([&] { p.pager.resolve_page_ref(make_page_ref(3, 2), 2); }),
                    "ext_db_index == default_ext_db_index"));
    // Reference 0 resolves to 0, and external index 1 means the referring database itself, so (1,
    // 9) from slot 2 becomes page 9 of slot 2.
    EXPECT_EQ(p.pager.resolve_page_ref(0, 2), 0u);
    EXPECT_EQ(p.pager.resolve_page_ref(make_page_ref(1, 9), 2), make_page_id(2, 9));
}

TEST(StorePager, FailedOpensGiveTheirSlotsBackAndOpenMapsRunOutAfter255) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    auto bytes = std::make_shared<std::string>(image.bytes());
    auto damaged = std::make_shared<std::string>(*bytes);
    (*damaged)[0] ^= 1;  // the magic number
    auto good = mapbuild::memory_file_factory(bytes);
    auto bad = mapbuild::memory_file_factory(damaged);
    navtest::TempDir dir;
    const std::string fifo = (dir.path() / "fifo.ndb").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The factory routes each path to a failure kind; only the fifo goes to the real file opener,
    // which refuses it as not a regular file.
    Store2_pager pager(Store2_pager::Options{
        [&](const std::string& path, Engine_file::Mode mode) -> std::unique_ptr<Engine_file> {
            // A factory returning null is reported as "not readable".
            if (path == "missing") return nullptr;
            if (path == "damaged") return bad(path, mode);
            if (path == fifo) return open_engine_file(path, mode);
            return good(path, mode);
        },
        nullptr});
    // Missing, damaged and no regular file: a thousand failures leave every
    // slot free.
    for (int i = 0; i < 1000; ++i) {
        // The three kinds of failure alternate, about 333 of each.
        const std::string path = i % 3 == 0 ? "missing" : i % 3 == 1 ? "damaged" : fifo;
        EXPECT_NE(what_of([&] { pager.open(path, false); }), "(no exception)") << path;
    }
    EXPECT_EQ(what_of([&] { pager.open("missing", false); }),
              "unable-to-open-file-error: cannot open missing: not readable (0)");
    EXPECT_EQ(what_of([&] { pager.open(fifo, false); }),
              "unable-to-open-file-error: cannot open " + fifo + ": not a regular file (0)");
    EXPECT_TRUE(pager.opened_dbs().empty());
    // Slots 1 to 254 open in order after all the failures, so none was lost.
    for (uint32_t i = 1; i < 255; ++i) EXPECT_EQ(pager.open("map " + std::to_string(i), false), i);
    EXPECT_EQ(pager.open("last", false), 255u);
    // A clear refusal, not an engine check; the maps already open stay
    // usable. A closed map's slot is not handed out again.
    pager.close(3);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(what_of([&] { pager.open("one too many", false); }),
                  "unable-to-open-file-error: cannot open one too many: too many open maps (255 in one run) (0)");
    // The database in the last slot still answers after the refusals.
    EXPECT_EQ(pager.page_count(255), 7u);
    EXPECT_EQ(pager.open("map 2", false), 2u);
}

TEST(StorePager, FileOfTenPagesReportsNine) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    image.page(10);
    auto bytes = std::make_shared<std::string>(image.bytes());
    // 40,960 bytes are ten 4,096-byte slots, and the pager reports nine pages.
    bytes->resize(10 * 4096);  // header plus pages cut to ten slots' worth
    Store2_pager pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr});
    EXPECT_EQ(pager.page_count(pager.open("ten", false)), 9u);
}

TEST(StorePager, WriteLocksConflictAndTimeOut) {
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    Pager_over_image p(image);
    uint32_t db = p.pager.open("locks", true);
    Page_id page = make_page_id(db, 4);
    // A write pin needs a transaction id; the default one is refused by assertion.
    EXPECT_TRUE(has(what_of([&] { p.pager.pin_page(page, true); }), "!write || txn != invalid_txn_id"));

    uint8_t* data = p.pager.pin_page(page, true, 7);
    data[1000] = 0x77;
    // The owning transaction may lock again; any other is refused while transaction 7 holds the
    // page exclusively.
    EXPECT_TRUE(p.pager.try_lock(page, true, 7));   // the owner again
    EXPECT_FALSE(p.pager.try_lock(page, false, 8));  // others wait
    try {
        p.pager.pin_page(page, false, 8);
        ADD_FAILURE() << "no timeout";
    } catch (const E_txn_aborted& e) {
        EXPECT_STREQ(e.what(), "txn-aborted-error: timeout (0)");
    }
    EXPECT_EQ(p.sleeps, 50);  // 100 ms steps up to 5,000 ms
    // Transaction 8 owned nothing; 7's change rolls back on demand.
    p.pager.rollback(7);
    EXPECT_EQ(p.pager.pin_page(page, false, 8)[1000], 0);
}

}  // namespace

namespace {

// Several readers pin and unpin while another thread squeezes the cache:
// pages always read back whole, and the locks (pager, cache manager,
// allocator) never deadlock.
TEST(StorePager, ConcurrentReadersAndCacheShrinks) {
    // Pages 2 to 40 are checksummed map blocks whose byte 100 holds their own index, so a torn or
    // misplaced buffer shows up as a wrong byte.
    Db_image image = mapbuild::make_metadata_db("{}", 4096);
    for (uint32_t i = 2; i <= 40; ++i) {
        image.set_page_kind(i, Store2_page::tag_map_block);
        image.page(i)[100] = uint8_t(i);
    }
    Pager_over_image p(image);
    uint32_t db = p.pager.open("shared", false);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 400; ++round) {
                // Indices cycle over 2 to 40; for round 1 on thread 3, (7 + 3) % 39 = 10 gives
                // page 12.
                uint32_t index = 2 + uint32_t(round * 7 + t) % 39;
                Page_id page = make_page_id(db, index);
                if (p.pager.pin_page(page)[100] != index) ++wrong;
                // Every fifth unpin discards the buffer, forcing fresh reads alongside the
                // squeezer's evictions.
                p.pager.unpin_page(page, round % 5 == 0, uint32_t(round));
            }
        });
    }
    std::thread squeezer([&] {
        while (!stop) Cache_manager::instance().shrink_caches(64 << 10, true);
    });
    for (auto& r : readers) r.join();
    // Stop is set only after every reader has finished, so shrinking overlaps the whole read
    // phase.
    stop = true;
    squeezer.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// Map metadata is read where a map is opened (the map-opening thread, the
// remote control's workers), on the program's default stack: a text nested
// as deep as allowed opens, one level more fails the open, and no depth
// overflows the stack.
TEST(StorePager, MetadataNestingIsLimitedTo64LevelsOnTheOpeningThreadsStack) {
    // The outer object is one level and depth − 1 arrays nest inside it; depth 64 gives 63
    // brackets each way, 64 levels in all.
    auto nested = [](size_t depth) {
        return R"({"props": {}, "deep": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    const struct {
        size_t depth;
        bool opens;
    } cases[] = {{64, true}, {65, false}, {20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // 8,192-byte pages give the 20,000-level text, 40,000 bracket characters plus the object
        // around them, fewer pages in its chain.
        Pager_over_image p(mapbuild::make_metadata_db(nested(c.depth), 8192));
        // The open runs on a stack of the size the program gives its threads, and ASSERT_TRUE
        // checks that the run completed.
        ASSERT_TRUE(navtest::run_on_stack(platform::program_thread_stack_size(0), [&] {
            const std::string what = what_of([&] { p.pager.open("deep.ndb", false); });
            EXPECT_EQ(what == "(no exception)", c.opens) << what;
            // A refused open registers nothing; an accepted one registers exactly one database.
            EXPECT_EQ(p.pager.opened_dbs().size(), c.opens ? 1u : 0u);
        }));
    }
}

}  // namespace
