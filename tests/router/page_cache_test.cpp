// The graph vectors' page cache: references per page, pins with other
// arguments, releases without a reference, purges asked for by the cache
// manager from another thread, and the page size rule.
#include <gtest/gtest.h>

#include <thread>

#include "graph_fixture.h"
#include "navcore/router/crouter.h"
#include "navcore/router/store2_vector.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// Each test runs against a 600-vertex chain graph.
class PageCache : public navtest::Routing_state_test {
protected:
    void SetUp() override {
        Routing_state_test::SetUp();
        map_ = std::make_unique<navtest::Graph_map>(
            mapbuild::build_database(navtest::graph_db_spec(navtest::chain_graph(600))).image);
        // Pins the pager already holds before the router exists are subtracted, so pins() counts
        // only the router's pins.
        base_pins_ = map_->pager->pin_count();
        router_ = std::make_unique<CRouter>(map_->dataset, map_->slot);
    }
    void TearDown() override {
        // The router is released before the map it was built over.
        router_.reset();
        map_.reset();
        Routing_state_test::TearDown();
    }
    Store2_vector::Page_cache& edge_cache() { return router_->graph().edges().cache(); }
    uint32_t pins() { return map_->pager->pin_count() - base_pins_; }

    std::unique_ptr<navtest::Graph_map> map_;
    std::unique_ptr<CRouter> router_;
    uint32_t base_pins_ = 0;
};

TEST_F(PageCache, GetsCountReferencesAndOtherPinArgumentsPinAfresh) {
    Store2_vector::Page_cache& cache = edge_cache();
    EXPECT_EQ(cache.name(), "page-cache");
    EXPECT_EQ(cache.slot_count(), 3u);
    Page_pin pin;
    // The same pin arguments return the same pointer and add a reference, while the pager still
    // sees a single pin.
    uint8_t* page = cache.get_page_ptr(1, pin);
    EXPECT_EQ(cache.get_page_ptr(1, pin), page);
    EXPECT_EQ(cache.slot(1).ref_count, 2u);
    EXPECT_EQ(cache.pinned_pages(), 1u);
    EXPECT_EQ(pins(), 1u);  // the pager sees one pin

    Page_pin other;
    other.mode[0] = 1;
    other.args[1] = 7;
    // Other pin arguments replace the slot's pin but keep adding to its reference count.
    cache.get_page_ptr(1, other);
    EXPECT_EQ(cache.slot(1).pin, other);
    EXPECT_EQ(cache.slot(1).ref_count, 3u);
    EXPECT_EQ(cache.pinned_pages(), 1u);
    EXPECT_EQ(pins(), 1u);  // unpinned, then pinned again

    // A page whose count falls to 0 stays held and pinned until purge() drops it.
    for (int i = 0; i < 3; ++i) cache.release_page_ptr(1);
    EXPECT_TRUE(cache.holds(1));
    cache.purge();
    EXPECT_FALSE(cache.holds(1));
    EXPECT_EQ(cache.pinned_pages(), 0u);
    EXPECT_EQ(pins(), 0u);
}

TEST_F(PageCache, ReleaseWithoutReferenceIsLoggedAndThePageStaysUntilThePurge) {
    Store2_vector::Page_cache& cache = edge_cache();
    cache.get_page_ptr(0, Page_pin{});
    cache.release_page_ptr(0);
    {
        navtest::LogCapture log;
        // The extra release only logs. The count stays at 0 rather than wrapping around.
        cache.release_page_ptr(0);
        EXPECT_TRUE(log.contains("Store2_vector<>::Page_cache::release_page_ptr(0): zero ref_count"));
    }
    EXPECT_EQ(cache.slot(0).ref_count, 0u);
    EXPECT_TRUE(cache.holds(0));
    EXPECT_EQ(pins(), 1u);
    cache.purge();
    EXPECT_EQ(pins(), 0u);
}

TEST_F(PageCache, ShrinkFromAnotherThreadOnlyFlagsAndTheNextUsePurges) {
    Store2_vector::Page_cache& cache = edge_cache();
    cache.get_page_ptr(0, Page_pin{});
    cache.get_page_ptr(1, Page_pin{});
    cache.release_page_ptr(1);  // page 1 without references, page 0 in use
    EXPECT_EQ(cache.pinned_pages(), 2u);
    size_t freed = 1;
    // Called from another thread, shrink() frees nothing and only raises the purge request.
    std::thread other([&] { freed = cache.shrink(1 << 20); });
    other.join();
    EXPECT_EQ(freed, 0u);
    EXPECT_TRUE(cache.purge_requested());
    EXPECT_TRUE(cache.holds(1));  // nothing happened on the other thread
    EXPECT_EQ(pins(), 2u);

    // The request is served at the next get, before page 2 is loaded. Page 1, without references,
    // goes, while page 0 keeps its reference and stays.
    cache.get_page_ptr(2, Page_pin{});  // serves the request first
    EXPECT_FALSE(cache.purge_requested());
    EXPECT_FALSE(cache.holds(1));
    EXPECT_TRUE(cache.holds(0));
    EXPECT_TRUE(cache.holds(2));
    EXPECT_EQ(cache.pinned_pages(), 2u);
    EXPECT_EQ(pins(), 2u);

    cache.release_page_ptr(2);
    cache.shrink(0);
    // Because the request is served before the release takes effect, page 0 still holds its
    // reference during the purge and survives it.
    cache.release_page_ptr(0);  // a release serves it too: page 2 goes, then page 0 loses its reference
    EXPECT_FALSE(cache.holds(2));
    EXPECT_TRUE(cache.holds(0));
    EXPECT_EQ(cache.pinned_pages(), 1u);
}

TEST_F(PageCache, CursorsHoldOnePageAndRoutingFramesSetFractionsAndPurge) {
    Road_graph& g = router_->graph();
    // Setting a fraction of 0 leaves the stored 0.5 in place.
    EXPECT_EQ(g.vertices().cache().budget_fraction(), 0.2);
    EXPECT_EQ(g.edges().cache().budget_fraction(), 0.7);
    g.edges().set_budget_fraction(0.5);
    g.edges().set_budget_fraction(0);  // 0 keeps the stored fraction
    EXPECT_EQ(g.edges().cache().budget_fraction(), 0.5);

    Store2_vector::Cursor cursor(g.edges());
    cursor.seek(10);
    // Seeks within one page hold a single reference, not one per seek.
    cursor.seek(20);
    EXPECT_EQ(g.edges().cache().slot(0).ref_count, 1u);
    // Moving to another page drops the old page's reference before the new one is taken.
    cursor.seek(300);
    EXPECT_EQ(cursor.page_index(), 1);
    EXPECT_EQ(g.edges().cache().slot(0).ref_count, 0u);
    EXPECT_EQ(g.edges().cache().slot(1).ref_count, 1u);
    cursor.release();
    EXPECT_EQ(cursor.page_index(), -1);

    g.edge(0);
    // begin_routing restores the edge fraction to 0.7 and makes the graph's own cursor let go.
    router_->begin_routing();
    EXPECT_EQ(g.edges().cache().budget_fraction(), 0.7);
    EXPECT_EQ(g.edges().cache().slot(0).ref_count, 0u);  // the graph's own cursor let go
    EXPECT_EQ(pins(), 2u);
    router_->end_routing();
    EXPECT_EQ(pins(), 0u);

    // Record 599 is the last edge; the seek to 600 below is one past it.
    g.edge(599);
    g.vertex(0);
    EXPECT_EQ(pins(), 2u);
    router_.reset();  // no page stays pinned once the graph search object is gone
    EXPECT_EQ(pins(), 0u);
}

TEST_F(PageCache, VectorPagesMustBe8192Bytes) {
    Page_id first = router_->graph().edges().first_page();
    // A vector whose pages are 4096 bytes cannot be read: seek fails an unconditional assertion,
    // whose text quotes "false".
    Store2_vector small(*map_->pager, first, first, 4096, 10, 32, 255);
    Store2_vector::Cursor cursor(small);
    try {
        cursor.seek(0);
        FAIL() << "a 4,096-byte vector was read";
    } catch (const E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("\"false\""), std::string::npos) << e.what();
    }
    Store2_vector::Cursor in_range(router_->graph().edges());
    EXPECT_THROW(in_range.seek(600), E_assertion_failed);
}

}  // namespace
