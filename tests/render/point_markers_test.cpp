// Point markers: where their files are looked for, how they are prepared
// and how the render manager caches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/resource_manager.h"
#include "platform/paths.h"
#include "render/png_test_image.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"

namespace navcore {
namespace {

namespace fs = std::filesystem;

// Counts the files the marker lookup opens, and reads them from disk.
class Spy_resources : public Resource_manager_fs_impl {
public:
    Spy_resources() : Resource_manager_fs_impl(String()) {}
    Fs_resource* open(const char* name) override {
        opened.emplace_back(name);
        return Resource_manager_fs_impl::open(name);
    }
    std::vector<std::string> opened;
};

// A temporary program folder with the marker folders below "img\poi", an
// application that names an icon set and a product, and a render manager.
class PointMarkers : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(dir_.str());
        set_marker_folder_source({[this] { return String(icon_set_.c_str()); }, [] { return String("Wayfindorix 5"); }});
        rm_ = std::make_unique<Render_manager>(&props_);
        spy_ = new Spy_resources;
        Env_write_lock lock;
        lock.env().resource_manager = Shared_ptr<Resource_manager>(spy_);
    }
    void TearDown() override {
        rm_.reset();
        set_marker_folder_source({});
    }

    fs::path poi() const { return dir_.path() / "img" / "poi"; }
    void put(const fs::path& file, const std::vector<uint8_t>& png) { navtest::write_file(file, png); }
    std::string path_of(const char* name) {
        const String p = get_point_marker_path(*rm_, name);
        return platform::to_native_path(std::string_view(p.data(), p.size()));
    }

    navtest::TempDir dir_;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::string icon_set_ = "Night icons";
    Product_props props_;
    std::unique_ptr<Render_manager> rm_;
    Spy_resources* spy_ = nullptr;
};

TEST_F(PointMarkers, DpiClasses) {
    const struct {
        float dpi;
        int32_t dpi_class;
    } rows[] = {{96, 50}, {124.9f, 50}, {125, 125}, {159.9f, 125}, {160, 160}, {199, 160}, {200, 200},
                {240, 240}, {274.9f, 240}, {275, 275}, {600, 275}};
    for (const auto& row : rows) EXPECT_EQ(point_marker_dpi_class(row.dpi), row.dpi_class) << row.dpi;
}

TEST_F(PointMarkers, FileNamesAndFolderPrecedence) {
    rm_->screen_dpi_x = 160.0f;
    // No folder at all: the icon-set path, which does not exist.
    EXPECT_EQ(path_of("poi:fuel"), (poi() / "Night icons" / "160" / "poi_fuel.png").string());

    // Only the plain folder holding the file: the plain file.
    put(poi() / "160" / "fuel.png", navtest::solid_rgba_png(2, 2, 1, 2, 3, 255));
    EXPECT_EQ(path_of("fuel"), (poi() / "160" / "fuel.png").string());
    rm_->screen_dpi_x = 96.0f;
    EXPECT_EQ(path_of("fuel"), (poi() / "Night icons" / "50" / "fuel.png").string());
    rm_->screen_dpi_x = 160.0f;

    // A product folder shadows the plain folder even without the file.
    fs::create_directories(poi() / "Wayfindorix 5" / "160");
    EXPECT_EQ(path_of("fuel"), (poi() / "Night icons" / "160" / "fuel.png").string());
    put(poi() / "Wayfindorix 5" / "160" / "fuel.png", navtest::solid_rgba_png(2, 2, 1, 2, 3, 255));
    EXPECT_EQ(path_of("fuel"), (poi() / "Wayfindorix 5" / "160" / "fuel.png").string());

    // The icon set's file comes first.
    put(poi() / "Night icons" / "160" / "fuel.png", navtest::solid_rgba_png(2, 2, 1, 2, 3, 255));
    EXPECT_EQ(path_of("fuel"), (poi() / "Night icons" / "160" / "fuel.png").string());
}

TEST_F(PointMarkers, WithoutAnApplicationOnlyThePlainFolderCounts) {
    set_marker_folder_source({});
    put(poi() / "50" / "fuel.png", navtest::solid_rgba_png(2, 2, 1, 2, 3, 255));
    EXPECT_EQ(path_of("fuel"), (poi() / "50" / "fuel.png").string());
}

TEST_F(PointMarkers, FileMarkersArePreparedWithTheDefaultOpacity) {
    put(poi() / "50" / "cafe.png", navtest::solid_rgba_png(10, 20, 200, 100, 50, 255));
    icon_set_.clear();
    Shared_ptr<Rgba_img> marker = load_point_marker_image(*rm_, nullptr, "cafe");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->width(), 10);
    EXPECT_EQ(marker->pixel(0, 0), (Rgba_pixel{200 * 200 >> 8, 100 * 200 >> 8, 50 * 200 >> 8, 200}));

    // A screen turned by exactly a quarter turn turns the marker.
    rm_->render_state.viewport.screen_angle = 1.5707964f;
    Shared_ptr<Rgba_img> turned = load_point_marker_image(*rm_, nullptr, "cafe");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width(), 20);
    EXPECT_EQ(turned->height(), 10);
    rm_->render_state.viewport.screen_angle = 1.5707964f + 1e-5f;
    EXPECT_EQ(load_point_marker_image(*rm_, nullptr, "cafe")->width(), 10);
}

TEST_F(PointMarkers, PacketsGiveTheirOwnImageOrTheirFileSettings) {
    // Own image, forced colour, own transparency: no file is touched.
    Ld_packet own;
    own.point_marker_image.get() = Rgba_img(3, 3);
    own.point_marker_image.get().set_pixel(1, 1, Rgba_pixel{1, 2, 3, 255});
    own.force_point_marker_image_color.get() = true;
    own.point_marker_image_forced_color.get() = Rgba_colour(10, 20, 30, 99);
    own.point_marker_image_transparency.get() = 255;
    Shared_ptr<Rgba_img> marker = load_point_marker_image(*rm_, &own, "ignored");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->pixel(1, 1), (Rgba_pixel{10, 20, 30, 255}));
    EXPECT_EQ(marker->pixel(0, 0), (Rgba_pixel{0, 0, 0, 0}));  // alpha 0 premultiplies to black
    EXPECT_NE(marker.get(), nullptr);
    EXPECT_EQ(own.point_marker_image.peek().pixel(1, 1), (Rgba_pixel{1, 2, 3, 255}));  // a copy was prepared

    Ld_packet empty;  // "Use layer-default point marker image" false, no image
    EXPECT_FALSE(load_point_marker_image(*rm_, &empty, "fuel"));
    EXPECT_TRUE(spy_->opened.empty());

    // A file packet: the override names the file, its transparency applies.
    put(poi() / "Night icons" / "50" / "bank.png", navtest::solid_rgba_png(4, 4, 100, 100, 100, 255));
    Ld_packet file;
    file.use_layer_default_point_marker_image.get() = true;
    file.point_marker_image_name_override.get() = "bank";
    file.point_marker_image_transparency.get() = 127;
    Shared_ptr<Rgba_img> from_file = load_point_marker_image(*rm_, &file, "atm");
    ASSERT_TRUE(from_file);
    EXPECT_EQ(from_file->pixel(3, 3).a, 127);
    ASSERT_EQ(spy_->opened.size(), 1u);
    EXPECT_NE(spy_->opened[0].find("bank.png"), std::string::npos);
}

TEST_F(PointMarkers, BadFilesGiveNoMarker) {
    std::vector<uint8_t> truncated = navtest::solid_rgba_png(8, 8, 1, 2, 3, 255);
    truncated.resize(truncated.size() / 2);
    put(poi() / "Night icons" / "50" / "cut.png", truncated);
    put(poi() / "Night icons" / "50" / "grey.png", navtest::encode_png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {5}));
    put(poi() / "Night icons" / "50" / "empty.png", {});
    for (const char* name : {"cut", "grey", "empty", "missing"}) EXPECT_FALSE(load_point_marker_image(*rm_, nullptr, name)) << name;
    {
        Env_write_lock lock;
        lock.env().resource_manager = Shared_ptr<Resource_manager>();
    }
    put(poi() / "Night icons" / "50" / "fine.png", navtest::solid_rgba_png(1, 1, 1, 2, 3, 255));
    EXPECT_FALSE(load_point_marker_image(*rm_, nullptr, "fine"));
}

TEST_F(PointMarkers, TheCacheKeepsOneMarkerPerPacketAndRetriesFailuresAfterAPurge) {
    put(poi() / "Night icons" / "50" / "a.png", navtest::solid_rgba_png(2, 2, 1, 1, 1, 255));
    put(poi() / "Night icons" / "50" / "b.png", navtest::solid_rgba_png(5, 5, 1, 1, 1, 255));
    Ld_packet packet, late;
    packet.use_layer_default_point_marker_image.get() = true;
    late.use_layer_default_point_marker_image.get() = true;
    Shared_ptr<Rgba_img> first = get_point_marker(*rm_, &packet, "a");
    ASSERT_TRUE(first);
    EXPECT_EQ(get_point_marker(*rm_, &packet, "b").get(), first.get());

    EXPECT_FALSE(get_point_marker(*rm_, &late, "c"));
    put(poi() / "Night icons" / "50" / "c.png", navtest::solid_rgba_png(3, 3, 1, 1, 1, 255));
    EXPECT_FALSE(get_point_marker(*rm_, &late, "c"));  // the failure is cached
    const size_t opens = spy_->opened.size();
    purge_empty_point_markers(*rm_);
    EXPECT_EQ(rm_->point_marker_cache.size(), 1u);
    Shared_ptr<Rgba_img> retried = get_point_marker(*rm_, &late, "c");
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->width(), 3);
    EXPECT_EQ(spy_->opened.size(), opens + 1);
    EXPECT_EQ(get_point_marker(*rm_, &packet, "a").get(), first.get());  // kept by the purge

    // Markers named by points have one entry per name.
    EXPECT_EQ(get_point_marker(*rm_, nullptr, "a")->width(), 2);
    EXPECT_EQ(get_point_marker(*rm_, nullptr, "b")->width(), 5);

    rm_->purge_point_markers();
    EXPECT_TRUE(rm_->point_marker_cache.empty());
    EXPECT_TRUE(rm_->named_point_marker_cache.empty());
}

// A renderer drawn at another screen DPI (the remote control's drawings
// ask for theirs) takes the markers of that DPI's class, not the ones, or
// the absence of one, that it cached at the DPI before.
TEST_F(PointMarkers, AnotherDpiClassTakesItsOwnMarkers) {
    icon_set_.clear();
    put(poi() / "50" / "a.png", navtest::solid_rgba_png(16, 16, 1, 1, 1, 255));
    put(poi() / "160" / "a.png", navtest::solid_rgba_png(24, 24, 1, 1, 1, 255));
    Ld_packet packet;
    packet.use_layer_default_point_marker_image.get() = true;
    const struct Row {
        float dpi;
        int width;  // 0: none
    } rows[] = {{217, 0}, {96, 16}, {160, 24}, {170, 24}, {96, 16}, {217, 0}};
    for (const Row& row : rows) {
        rm_->set_screen_dpi(row.dpi, row.dpi);
        Shared_ptr<Rgba_img> by_packet = get_point_marker(*rm_, &packet, "a");
        Shared_ptr<Rgba_img> by_name = get_point_marker(*rm_, nullptr, "a");
        EXPECT_EQ(by_packet ? int(by_packet->width()) : 0, row.width) << row.dpi;
        EXPECT_EQ(by_name ? int(by_name->width()) : 0, row.width) << row.dpi;
    }
}

}  // namespace
}  // namespace navcore
