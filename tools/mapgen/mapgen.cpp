// mapgen: builds map databases from OpenStreetMap data (PBF or XML), from a
// town plan, or from a JSON scene of the test tree.
//
//   mapgen [--languages ru_RU,de_DE] [--default-language LOCALE] [--map-id ID]
//          [--categories FILE] INPUT OUTPUT
//
// INPUT ending in ".json" is a scene (or a town plan when it has a member
// "town"); anything else is read as OpenStreetMap data. A scene with
// several databases writes OUTPUT/<map-id>.ndb for each. OpenStreetMap data
// and town plans take their categories of points of interest and the
// display names of object kinds from the category table (by default the
// project's resources/maps/categories.json); a table that cannot be used
// ends the run with exit code 2 before anything is written.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>

#include "mapbuild/build_memory.h"
#include "mapbuild/category_table.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/scene.h"
#include "mapbuild/town_plan.h"
#include "mapgen/progress.h"

namespace {

using Clock = std::chrono::steady_clock;

// Today (UTC) as d.m.yyyy: the release date of the maps written now.
std::string build_date() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::to_string(utc.tm_mday) + "." + std::to_string(utc.tm_mon + 1) + "." + std::to_string(utc.tm_year + 1900);
}

int usage() {
    fprintf(stderr,
            "usage: mapgen [--languages LOCALE,...] [--default-language LOCALE] [--map-id ID]\n"
            "              [--categories FILE] INPUT OUTPUT\n"
            "  INPUT: OpenStreetMap data (.osm.pbf, .osm, .osm.bz2) or a scene or town plan (.json)\n"
            "  --languages: name:xx tags that become name records (default none: only `name`)\n"
            "  --default-language: the language of the `name` tags (default ru_RU when most\n"
            "    street names are Cyrillic, else en_US)\n"
            "  --categories: the category table (default %s)\n",
            MAPGEN_CATEGORIES);
    return 2;
}

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// A failure of the output, reported with the output's name.
struct Output_error : std::runtime_error {
    Output_error(const std::string& path, const std::string& what) : std::runtime_error(path + ": " + what) {}
};

// True when both name one existing file (same device and inode), so that
// writing one would destroy the other.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What a file that is neither a regular file, a folder nor a link is; null
// for those three (and for a name that does not exist).
const char* special_kind(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return nullptr;
}

// The map replaces what stands at its name by a rename: only a regular file
// (or a link, which the rename replaces and whose target stays) may stand
// there. A device or FIFO would be replaced (/dev/full by a map file, when
// run as root), and a link to one is refused as well.
void refuse_special(const std::string& path) {
    struct stat st {};
    const char* kind = nullptr;
    if (::lstat(path.c_str(), &st) == 0) kind = special_kind(st.st_mode);
    if (!kind && ::stat(path.c_str(), &st) == 0) kind = special_kind(st.st_mode);
    if (kind) throw Output_error(path, std::string("is ") + kind + ", not a regular file; name a map file");
}

// Before any conversion: the output is not the input, a map file is not a
// folder nor a special file, and the folder that will hold it can take a
// new file.
void check_output(const std::string& input, const std::string& output, bool output_is_folder) {
    if (same_file(input, output)) throw Output_error(output, "is the input file; name another output");
    if (!output_is_folder) refuse_special(output);
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(output);
    if (!output_is_folder) {
        if (std::filesystem::is_directory(output, ec)) throw Output_error(output, "is a folder; name the map file");
        folder = folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
    }
    std::filesystem::create_directories(folder, ec);
    if (ec) throw Output_error(output, "cannot create the folder " + folder.string() + ": " + ec.message());
    std::string probe = (folder / ".mapgen-probe-XXXXXX").string();
    int fd = ::mkstemp(probe.data());
    if (fd < 0) throw Output_error(output, "cannot write in the folder " + folder.string() + ": " + strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

// Builds the map into a file beside the target and renames it, so that a
// failed run never leaves half a map where a good one was, and no half map
// either. `build` writes the file whose path it is given.
template <class Build>
void write(const std::string& input, const std::string& path, const Build& build) {
    if (same_file(input, path)) throw Output_error(path, "is the input file; name another output");
    refuse_special(path);
    std::filesystem::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::string partial = path + ".partial";
    // A FIFO there would stall the build at its first write.
    refuse_special(partial);
    try {
        build(partial);
        std::filesystem::rename(partial, path);
    } catch (const std::exception& e) {
        std::filesystem::remove(partial, ec);
        if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
            throw Output_error(path, fs->code().message());
        if (dynamic_cast<const mapbuild::Db_file_error*>(&e)) throw Output_error(path, e.what());
        throw;
    }
}

void write(const mapbuild::Built_database& db, const std::string& input, const std::string& path) {
    write(input, path, [&](const std::string& partial) {
        try {
            db.image.write_file(partial);
        } catch (const std::runtime_error& e) {
            throw mapbuild::Db_file_error(e.what());
        }
    });
}

void print_summary(const mapbuild::Map_summary& s, const mapbuild::Built_database& db, const std::string& out,
                   double seconds) {
    printf("mapgen: %s\n", out.c_str());
    printf("  paths per layer:\n");
    for (const auto& [layer, count] : s.paths_per_layer) printf("    %-28s %u\n", layer.c_str(), count);
    printf("  hierarchy objects: %u (streets %u)\n", s.hierarchy_objects, s.streets);
    printf("  points of interest: %u (%u named)\n", s.pois, s.named_pois);
    for (const auto& [category, count] : s.pois_per_category) printf("    %-28s %u\n", category.c_str(), count);
    printf("  names: %u\n", s.names);
    std::string languages;
    for (const std::string& l : s.languages) languages += (languages.empty() ? "" : ", ") + l;
    printf("  languages: %s (default %s)\n", languages.c_str(), s.default_language.c_str());
    printf("  tags in vocabulary: %u\n", s.tags);
    printf("  keywords: %u names, %u entries (%u of regions), %u parent entries of %u regions\n", db.keywords.names,
           db.keywords.keyword_entries, db.keywords.group_entries, db.keywords.parent_entries, db.keywords.regions);
    printf("  addresses: %u attached, %u not attached%s, %u streets without a road, %u attached above every "
           "settlement, %u numbers without a street name\n",
           s.addresses_attached, s.addresses_not_attached,
           s.addresses_not_attached ? " (a street name without a letter or digit)" : "", s.streets_without_road,
           s.addresses_above_settlements, s.numbers_without_street);
    printf("  skipped relations: %u\n", s.skipped_relations);
    const mapbuild::Graph_figures& g = s.graph;
    printf("  graph: %u vertices, %u edges, %.1f km of car roads, %u road paths without car edges, %.1f%% of the "
           "vertices strongly connected, %u forks\n",
           g.vertices, g.edges, g.car_network_km, g.paths_without_car_edges, 100 * g.largest_component_share,
           g.fork_vertices);
    printf("  maxspeed values not understood: %u\n", g.unparsed_maxspeeds);
    printf("  pages: %u, file size: %llu bytes\n", db.image.page_count(),
           static_cast<unsigned long long>(std::filesystem::file_size(out)));
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    printf("  time: %.2f s, peak memory: %ld MiB\n", seconds, usage.ru_maxrss / 1024);
}

int build_osm(const std::string& input, const std::string& output, const mapbuild::Mapping_options& options,
              bool plan) {
    check_output(input, output, false);
    const auto start = Clock::now();
    mapgen::Progress progress(stderr);
    mapbuild::Map_summary summary;
    mapbuild::Database_spec spec;
    {
        // The extract is let go part by part as it is mapped: the pages are
        // built from the database spec alone.
        mapbuild::Osm_extract extract;
        if (plan) {
            progress.update("reading town plan", 0);
            extract = mapbuild::read_town_plan(read_text(input));
            progress.done("reading town plan");
        } else {
            const mapbuild::Kept_heap_top decoding;
            extract = mapbuild::read_osm_file(
                input,
                [&](int pass, double fraction) {
                    progress.update(pass == 1 ? "reading relations" : "reading nodes and ways", fraction);
                },
                options.categories, mapbuild::default_node_file_from_bytes, true);
            progress.done("reading nodes and ways");
        }
        mapbuild::give_back_free_memory();
        progress.update("building hierarchy", 0);
        spec = mapbuild::map_osm_extract(std::move(extract), options, summary);
    }
    progress.done("building hierarchy");
    // Nothing here reads the written paths back; the pages go to the file
    // as they are finished.
    spec.options.keep_decoded = false;
    progress.update("writing pages", 0);
    mapbuild::Built_database db;
    write(input, output, [&](const std::string& partial) {
        db = mapbuild::build_database(std::move(spec), partial);
        db.image.write_file(partial);
    });
    progress.done("writing pages");
    print_summary(summary, db, output, std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

int build_scene(const std::string& input, const std::string& output) {
    std::vector<mapbuild::Database_spec> specs = mapbuild::read_scene(read_text(input));
    check_output(input, output, specs.size() > 1);
    for (const mapbuild::Database_spec& spec : specs) {
        std::string path = output;
        if (specs.size() > 1) {
            std::string id = "map" + std::to_string(&spec - specs.data());
            auto at = spec.metadata_json.find("\"map-id\":\"");
            if (at != std::string::npos) {
                at += 10;
                id = spec.metadata_json.substr(at, spec.metadata_json.find('"', at) - at);
            }
            path = (std::filesystem::path(output) / (id + ".ndb")).string();
        }
        mapbuild::Built_database db = mapbuild::build_database(spec);
        write(db, input, path);
        printf("mapgen: %s: %u pages\n", path.c_str(), db.image.page_count());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    mapbuild::prefer_returned_memory();
    mapbuild::Mapping_options options;
    options.build_date = build_date();
    std::string categories = MAPGEN_CATEGORIES;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--languages" && i + 1 < argc) {
            options.languages = split(argv[++i]);
        } else if (a == "--default-language" && i + 1 < argc) {
            options.default_language = argv[++i];
        } else if (a == "--categories" && i + 1 < argc) {
            categories = argv[++i];
        } else if (a == "--map-id" && i + 1 < argc) {
            options.map_id = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return usage();
    const std::string& input = files[0];
    const std::string& output = files[1];
    try {
        if (ends_with(input, ".json")) {
            std::string text = read_text(input);
            if (mapbuild::is_town_plan(text)) {
                if (options.map_id == "osm") options.map_id = "demo-town";
                options.categories = mapbuild::read_category_table(categories);
                return build_osm(input, output, options, true);
            }
            return build_scene(input, output);
        }
        if (options.map_id == "osm") options.map_id = std::filesystem::path(input).stem().stem().string();
        options.attribution = "© OpenStreetMap contributors, ODbL 1.0";
        options.categories = mapbuild::read_category_table(categories);
        return build_osm(input, output, options, false);
    } catch (const Output_error& e) {
        fprintf(stderr, "\nmapgen: %s\n", e.what());
        return 1;
    } catch (const mapbuild::Category_table_error& e) {
        fprintf(stderr, "mapgen: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        fprintf(stderr, "\nmapgen: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
}
