// ndb-dump FILE: prints a map database's header, page count, page tags and
// metadata, reading it the way the engine does. A damaged file is reported
// with the reason and a non-zero exit status.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <json/writer.h>
#include <string>

#include "navcore/engine_file.h"
#include "navcore/errors.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

const char* tag_name(uint32_t tag) {
    switch (tag) {
    case navcore::Store2_page::tag_unchecked: return "unchecked";
    case navcore::Store2_page::tag_tree_node: return "tree node";
    case navcore::Store2_page::tag_map_block: return "map block";
    case 4: return "hierarchy";
    case navcore::Store2_page::tag_metadata: return "metadata";
    case 6: return "packed metadata";
    default: return "unknown";
    }
}

int usage() {
    fprintf(stderr, "usage: ndb-dump FILE\n");
    return 2;
}

bool print_header(const std::string& path) {
    auto file = navcore::open_engine_file(path, navcore::Engine_file::read_only);
    uint8_t bytes[navcore::Db_header_fmt::size];
    if (!file->is_open()) {
        fprintf(stderr, "ndb-dump: %s: cannot open the file\n", path.c_str());
        return false;
    }
    if (file->read(bytes, sizeof bytes) != int64_t(sizeof bytes)) {
        fprintf(stderr, "ndb-dump: %s: damaged database: shorter than its header\n", path.c_str());
        return false;
    }
    navcore::Db_header_fmt h = navcore::Db_header_fmt::decode(bytes);
    printf("file: %s\nsize: %lld bytes\n", path.c_str(), static_cast<long long>(file->size()));
    printf("header: magic 0x%08X, header size %u, format %u, page size %u, first metadata page %u, database id %s\n",
           h.magic, h.header_size, h.format_number, h.page_size, h.first_metadata_page, h.db_id.text().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') return usage();
    // The engine resolves relative paths against the program folder; a
    // command-line user means the current one.
    std::error_code ec;
    std::string path = std::filesystem::absolute(argv[1], ec).string();
    if (ec) path = argv[1];
    // The engine's own log lines would mix with the dump.
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);

    if (!print_header(path)) return 1;
    navcore::Store2_pager pager;
    uint32_t db = 0;
    try {
        db = pager.open(path, false);
    } catch (const std::exception& e) {
        fprintf(stderr, "ndb-dump: %s: damaged database: %s\n", path.c_str(), e.what());
        return 1;
    }
    uint32_t pages = pager.page_count(db);
    printf("pages: %u\n", pages);
    int damaged = 0;
    for (uint32_t index = 1; index <= pages; ++index) {
        navcore::Page_id page = navcore::make_page_id(db, index);
        try {
            navcore::Store2_page view(pager.pin_page(page));
            printf("page %u: tag %u (%s), size %u\n", index, view.tag(), tag_name(view.tag()), view.logical_size());
            pager.unpin_page(page, true, 0);
        } catch (const std::exception& e) {
            printf("page %u: damaged: %s\n", index, e.what());
            ++damaged;
        }
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    printf("metadata:\n%s\n", Json::writeString(writer, *pager.metadata(db)).c_str());
    if (damaged) {
        fprintf(stderr, "ndb-dump: %s: damaged database: %d damaged page%s\n", path.c_str(), damaged,
                damaged == 1 ? "" : "s");
        return 1;
    }
    return 0;
}
