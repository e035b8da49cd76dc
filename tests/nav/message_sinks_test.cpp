// Message sinks: connecting the application's provider to guidance and
// route following, and the current street name that route following shows
// through its sink and the renderer.
#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "nav_scene_fixture.h"
#include "navcore/msg_sink_provider.h"
#include "navcore/street_name.h"
#include "navcore/store2/map_objects.h"

namespace {

using namespace navcore;

// Every sink call with its arguments, in order, and every sink destroyed.
struct Journal {
    // Every recording sink and the provider fill this through a raw pointer, so a journal must
    // live longer than the sinks that write to it.
    std::vector<std::string> calls;
    // Counts sink destructors, which shows when a reconnect releases the old sinks.
    int destroyed = 0;
};

// Each street and text sink call is logged with its argument, so the journal shows both the order
// and the values.
struct Recording_street_sink : Street_name_sink {
    Journal* j;
    explicit Recording_street_sink(Journal* journal) : j(journal) {}
    ~Recording_street_sink() override { ++j->destroyed; }
    void set_edge(obj_id edge) override { j->calls.push_back("street set_edge " + std::to_string(edge)); }
    void show(const String& text) override { j->calls.push_back("street show " + std::string(text.c_str())); }
    void hide() override { j->calls.push_back("street hide"); }
};
struct Recording_text_sink : Text_sink {
    Journal* j;
    explicit Recording_text_sink(Journal* journal) : j(journal) {}
    ~Recording_text_sink() override { ++j->destroyed; }
    void set_edge(obj_id edge) override { j->calls.push_back("text set_edge " + std::to_string(edge)); }
    void show(const String& text) override { j->calls.push_back("text show " + std::string(text.c_str())); }
    void hide() override { j->calls.push_back("text hide"); }
};
struct Recording_bitmap_sink : Bitmap_sink {
    Journal* j;
    explicit Recording_bitmap_sink(Journal* journal) : j(journal) {}
    ~Recording_bitmap_sink() override { ++j->destroyed; }
    void clear() override { j->calls.push_back("bitmap clear"); }
    void push_id(int32_t, double, bool, uint8_t) override { j->calls.push_back("bitmap push_id"); }
    void push_id_text(int32_t, const String&, bool, uint8_t) override { j->calls.push_back("bitmap push_id_text"); }
    void push_named(const String&, double, uint8_t) override { j->calls.push_back("bitmap push_named"); }
    void push_to_route(const String&, double) override { j->calls.push_back("bitmap push_to_route"); }
    void show() override { j->calls.push_back("bitmap show"); }
    void hide() override { j->calls.push_back("bitmap hide"); }
};
struct Recording_audio_sink : Audio_sink {
    Journal* j;
    explicit Recording_audio_sink(Journal* journal) : j(journal) {}
    ~Recording_audio_sink() override { ++j->destroyed; }
    // The audio sink records only its destruction; length answers 0.
    int32_t length(const String&) override { return 0; }
    void push(const String&) override {}
    void push_pause(int32_t) override {}
    void pop() override {}
    void clear() override {}
    void play() override {}
    void stop() override {}
};

// Each call logs a make line and then returns a new sink on the same journal, so the order of the
// make lines is the order in which the sinks were asked for.
struct Recording_provider : Msg_sink_provider {
    Journal* j;
    explicit Recording_provider(Journal* journal) : j(journal) {}
    Shared_ptr<Audio_sink> audio_sink() override {
        j->calls.push_back("make audio");
        return Shared_ptr<Audio_sink>(new Recording_audio_sink(j));
    }
    Shared_ptr<Bitmap_sink> bitmap_sink() override {
        j->calls.push_back("make bitmap");
        return Shared_ptr<Bitmap_sink>(new Recording_bitmap_sink(j));
    }
    Shared_ptr<Text_sink> text_sink() override {
        j->calls.push_back("make text");
        return Shared_ptr<Text_sink>(new Recording_text_sink(j));
    }
    Shared_ptr<Street_name_sink> street_name_sink() override {
        j->calls.push_back("make street");
        return Shared_ptr<Street_name_sink>(new Recording_street_sink(j));
    }
};

TEST(Message_sinks, ConnectingTakesTheSinksInOrderAndReleasesOldOnes) {
    Journal j;
    Shared_ptr<Msg_sink_provider> provider(new Recording_provider(&j));
    Route_nav nav;
    Route_nav_fix fix;
    // A null provider throws for both objects before any sink is made, which is why the journal
    // holds only three make lines at the next check.
    EXPECT_THROW(nav.msg_sink_connect(Shared_ptr<Msg_sink_provider>()), std::exception);
    EXPECT_THROW(fix.msg_sink_connect(Shared_ptr<Msg_sink_provider>()), std::exception);
    nav.msg_sink_connect(provider);
    EXPECT_EQ(j.calls, (std::vector<std::string>{"make audio", "make bitmap", "make text"}));
    EXPECT_TRUE(nav.audio_sink && nav.bitmap_sink && nav.text_sink);
    // Reconnecting makes three new sinks and releases the three old ones, which nothing else
    // holds, so three destructors have run.
    nav.msg_sink_connect(provider);
    EXPECT_EQ(j.destroyed, 3);
    j.calls.clear();
    fix.msg_sink_connect(provider);
    EXPECT_EQ(j.calls, (std::vector<std::string>{"make street"}));
    fix.msg_sink_connect(provider);
    // Route_nav_fix takes only a street name sink, and its reconnect releases one more, for four
    // in all.
    EXPECT_EQ(j.destroyed, 4);
}

class Connect_message_sinks : public ::testing::Test {
protected:
    // The environment is global to the process, so the objects put into it are removed and routing
    // is switched back on after each test.
    void TearDown() override {
        Env_write_lock lock;
        lock.env().route_nav = Shared_ptr<Route_nav>();
        lock.env().nav_fix = Shared_ptr<Route_nav_fix>();
        lock.env().routing_enabled = true;
    }
    void install(bool nav, bool fix, bool routing) {
        Env_write_lock lock;
        lock.env().route_nav = nav ? nav_ : Shared_ptr<Route_nav>();
        lock.env().nav_fix = fix ? fix_ : Shared_ptr<Route_nav_fix>();
        lock.env().routing_enabled = routing;
    }
    // The sinks write to their journal when they go, with the objects
    // below: the journals outlive them.
    std::list<Journal> journals_;
    // journals_ is a std::list, so emplace_back never moves a journal that a sink already points
    // to. Being declared before nav_ and fix_, it is destroyed after them.
    Shared_ptr<Route_nav> nav_{new Route_nav};
    Shared_ptr<Route_nav_fix> fix_{new Route_nav_fix};
};

TEST_F(Connect_message_sinks, BothInOrderOrNothing) {
    struct Case {
        bool nav, fix, routing;
        std::vector<std::string> calls;
    } cases[] = {
        {true, true, true, {"make audio", "make bitmap", "make text", "make street"}},
        {true, true, false, {}},
        {false, true, true, {}},
        {true, false, true, {}},
    };
    // connect_message_sinks connects only when route_nav, nav_fix and routing are all present. It
    // then asks for route_nav's three sinks before nav_fix's street sink; if any of the three is
    // missing, no sink is made.
    for (const Case& c : cases) {
        Journal& j = journals_.emplace_back();
        install(c.nav, c.fix, c.routing);
        connect_message_sinks(Shared_ptr<Msg_sink_provider>(new Recording_provider(&j)));
        EXPECT_EQ(j.calls, c.calls) << c.nav << c.fix << c.routing;
        // Connecting nav_ again on the same journal replaces the sinks it holds from an earlier
        // case, after this case's calls have been checked.
        nav_->msg_sink_connect(Shared_ptr<Msg_sink_provider>(new Recording_provider(&j)));
    }
}

// A street named in three languages, one in a single language, an unnamed
// road, and a street named in two languages.
const char* named_roads = R"({"origin": [9.5, 47.1], "databases": [{"map-id": "roads", "block-size": 300,
    "languages": ["en_US", "de_DE", "fr_FR"], "layers": [{"name": "road local MI", "type": 2}], "features": [
    {"highway": "residential", "line": [[0, 0], [500, 0]],
     "names": {"en_US": "Main Street", "de_DE": "Hauptstrasse", "fr_FR": "Rue Principale"}},
    {"highway": "residential", "line": [[500, 0], [1000, 0]], "names": {"fr_FR": "Rue Longue"}},
    {"highway": "residential", "line": [[1000, 0], [1500, 0]]},
    {"highway": "residential", "line": [[1500, 0], [2000, 0]], "names": {"de_DE": "Ringweg", "fr_FR": "Chemin"}}]}]})";

// Each connect gives fix_ a new provider on the same journal, so its sinks and their calls land in
// journal.
class Current_street : public navtest::Nav_scene_test {
protected:
    void connect() {
        Shared_ptr<Msg_sink_provider> provider(new Recording_provider(&journal));
        fix_->msg_sink_connect(provider);
    }
    Journal journal;
};

TEST_F(Current_street, StreetNames) {
    set_up(named_roads);
    const obj_id main = scene_->path_starting_at(scene_->at(0, 0));
    const obj_id longue = scene_->path_starting_at(scene_->at(500, 0));
    const obj_id unnamed = scene_->path_starting_at(scene_->at(1000, 0));
    const obj_id ring = scene_->path_starting_at(scene_->at(1500, 0));
    struct Case {
        const char* language;
        const char* fallback;
        obj_id path;
        const char* name;
    } cases[] = {
        // The scene gives the first language's name class 0, the others 1.
        {"de_DE", "fr_FR", main, "Main Street"},  // class 0 before class 1
        {"it_IT", "es_ES", longue, "Rue Longue"},
        {"fr_FR", "en_US", ring, "Ringweg"},
        {"en_US", "en_US", unnamed, ""},
        {"en_US", "en_US", 0, ""},
        {"en_US", "en_US", make_path_obj_id(make_page_id(scene_->slot, 100000), 0, 0), ""},
        {"en_US", "en_US", make_path_obj_id(make_page_id(scene_->slot + 5, 1), 0, 0), ""},
    };
    // Ids outside the scene give an empty name rather than an error: id 0, a page index past the
    // scene's pages, and a page in another slot.
    for (const Case& c : cases) {
        props_.system.language.get() = c.language;
        props_.system.fallback_language.get() = c.fallback;
        EXPECT_EQ(std::string(street_name(c.path).c_str()), c.name) << c.language << " " << c.path;
    }
}

TEST_F(Current_street, ShownThroughTheSinkAndTheRenderer) {
    set_up(named_roads);
    props_.system.language.get() = "en_US";
    const obj_id main = scene_->path_starting_at(scene_->at(0, 0));
    const obj_id unnamed = scene_->path_starting_at(scene_->at(1000, 0));

    // No sink: nothing is called, nothing reaches the renderer.
    fix_at(100, 0, navtest::compass_east, 10);
    // Before connect the fix has no street sink, so it reaches neither the journal nor the
    // renderer.
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(renderer_->current_street_name(), String());

    connect();
    journal.calls.clear();
    struct Step {
        double east;
        std::vector<std::string> calls;
        const char* renderer;
    } steps[] = {
        {150, {"street show Main Street", "street set_edge " + std::to_string(main)}, "Main Street"},
        {200, {}, "Main Street"},  // the same edge again
        {1200, {"street hide"}, ""},
        {1250, {}, ""},
        {300, {"street show Main Street", "street set_edge " + std::to_string(main)}, "Main Street"},
        {3000, {"street hide"}, ""},  // off every road: edge 0
    };
    // Each step advances the clock a second before its fix. A new named edge gives show, then
    // set_edge, and the same edge again gives nothing. An unnamed road or no road at all gives one
    // hide, and further fixes there give nothing. The renderer's street name follows what was
    // shown.
    for (const Step& s : steps) {
        journal.calls.clear();
        now += 1000;
        fix_at(s.east, 0, navtest::compass_east, 10);
        EXPECT_EQ(journal.calls, s.calls) << s.east;
        EXPECT_EQ(std::string(renderer_->current_street_name().c_str()), s.renderer) << s.east;
    }
    (void)unnamed;
}

TEST_F(Current_street, LastNamedEdgeNeedsAStreetReference) {
    set_up(named_roads);
    // With an empty history there is no named edge to find.
    EXPECT_EQ(fix_->find_last_named_edge(30, scene_->objects()), invalid_obj_id);
    // Named, matched with edge speeds, but the scene's roads belong to no
    // street of the address hierarchy.
    fix_at(100, 0, navtest::compass_east, 10);
    EXPECT_EQ(fix_->find_last_named_edge(0, scene_->objects()), invalid_obj_id);
    // From another thread while this one holds the history: it waits.
    std::atomic<bool> done{false};
    obj_id seen = 1;
    // The history's lock is held here, so the other thread's call blocks until unlock. seen starts
    // at 1, so finding invalid_obj_id afterwards shows the thread did write it.
    Unique_lock lock(fix_->history().lock);
    std::thread other([&] {
        seen = fix_->find_last_named_edge(0, scene_->objects());
        done = true;
    });
    // done is still false because the other thread cannot get past the held lock.
    EXPECT_FALSE(done);
    lock.unlock();
    other.join();
    EXPECT_EQ(seen, invalid_obj_id);
}

}  // namespace
