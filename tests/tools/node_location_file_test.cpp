// The node locations of a large input live in a file with a table of the
// first id of every page: every lookup must find what libosmium's sparse
// array (sorted, then searched for the first entry of an id) finds, also
// for ids at the edges of pages, ids set twice, ids out of order and nodes
// added after the lookups began.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <osmium/index/index.hpp>
#include <osmium/index/map/sparse_mem_array.hpp>
#include <string>
#include <utility>
#include <vector>

#include "mapbuild/node_location_file.h"
#include "support/temp_dir.h"

namespace {

using Id = osmium::unsigned_object_id_type;
using Reference = osmium::index::map::SparseMemArray<Id, osmium::Location>;

struct Node {
    Id id;
    osmium::Location at;
};

// A page of the system holds this many entries of the file.
size_t per_page() { return size_t(::sysconf(_SC_PAGESIZE)) / sizeof(mapbuild::Node_location_file::Entry); }

std::vector<Node> rising(Id first, Id step, size_t count) {
    std::vector<Node> nodes;
    for (size_t i = 0; i < count; ++i)
        nodes.push_back({first + i * step, osmium::Location(int32_t(i), -int32_t(i))});
    return nodes;
}

class Node_location_file_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (dir_.path() / "nodes-XXXXXX").string();
        fd_ = ::mkstemp(name.data());
        ASSERT_GE(fd_, 0);
        ::unlink(name.c_str());
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
    }

    navtest::TempDir dir_;
    int fd_ = -1;
};

// Every id in `asked` is looked up in both; so are the ids next to each.
void expect_same_lookups(const mapbuild::Node_location_file& file, const Reference& reference,
                         const std::vector<Id>& asked) {
    for (Id id : asked)
        for (Id near : {id - 1, id, id + 1}) {
            SCOPED_TRACE("id " + std::to_string(near));
            EXPECT_EQ(file.get_noexcept(near), reference.get_noexcept(near));
        }
}

TEST_F(Node_location_file_test, FindsWhatTheSparseArrayFinds) {
    const size_t page = per_page();
    struct Case {
        const char* name;
        std::vector<Node> nodes;
    };
    std::vector<Case> cases = {
        {"one node", {{7, osmium::Location(1, 2)}}},
        {"rising ids over many pages and writes", rising(1, 3, 40 * page + 17)},
        {"exactly one page", rising(100, 1, page)},
        {"one page and one node", rising(100, 1, page + 1)},
        {"falling ids", {}},
        {"an id set twice across a page edge", rising(10, 2, 2 * page)},
        {"large ids", rising(Id(1) << 40, 5, 3 * page)},
    };
    cases[4].nodes = rising(1, 2, 3 * page);
    std::reverse(cases[4].nodes.begin(), cases[4].nodes.end());
    // The same id ends one page and starts the next, with the larger
    // location first: the lookup answers the smaller, as the array does.
    cases[5].nodes[page].id = cases[5].nodes[page - 1].id;
    cases[5].nodes[page - 1].at = osmium::Location(50, 50);
    cases[5].nodes[page].at = osmium::Location(-50, 50);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapbuild::Node_location_file file(fd_);
        Reference reference;
        std::vector<Id> asked;
        for (const Node& n : c.nodes) {
            file.set(n.id, n.at);
            reference.set(n.id, n.at);
            asked.push_back(n.id);
        }
        file.sort();
        reference.sort();
        EXPECT_EQ(file.size(), c.nodes.size());
        expect_same_lookups(file, reference, asked);
        expect_same_lookups(file, reference, {0, Id(1) << 62});
        file.drop_pages();
        expect_same_lookups(file, reference, asked);
        file.clear();
        EXPECT_EQ(file.size(), 0u);
        EXPECT_FALSE(file.get_noexcept(c.nodes.front().id).valid());
    }
}

TEST_F(Node_location_file_test, NodesAfterTheLookupsBeganAreFoundToo) {
    mapbuild::Node_location_file file(fd_);
    Reference reference;
    std::vector<Id> asked;
    auto add = [&](const std::vector<Node>& nodes) {
        for (const Node& n : nodes) {
            file.set(n.id, n.at);
            reference.set(n.id, n.at);
            asked.push_back(n.id);
        }
        file.sort();
        reference.sort();
    };
    add(rising(1000, 2, 5 * per_page()));
    expect_same_lookups(file, reference, asked);
    add(rising(1000000, 1, per_page() / 2));  // rising on
    expect_same_lookups(file, reference, asked);
    add(rising(1001, 2, 2 * per_page()));  // between the first ones
    expect_same_lookups(file, reference, asked);
}

TEST_F(Node_location_file_test, AnIdNeverSetIsNotFound) {
    mapbuild::Node_location_file file(fd_);
    file.sort();
    EXPECT_FALSE(file.get_noexcept(1).valid());
    for (const Node& n : rising(10, 10, 3)) file.set(n.id, n.at);
    file.sort();
    EXPECT_EQ(file.get(20), osmium::Location(1, -1));
    EXPECT_THROW(file.get(15), osmium::not_found);
    EXPECT_THROW(file.get(40), osmium::not_found);
}

TEST_F(Node_location_file_test, AFileThatCannotBeWrittenIsAnError) {
    const int read_only = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(read_only, 0);
    {
        mapbuild::Node_location_file file(read_only);
        for (const Node& n : rising(1, 1, 10)) file.set(n.id, n.at);
        EXPECT_THROW(file.sort(), std::runtime_error);
    }
    ::close(read_only);
}

}  // namespace
