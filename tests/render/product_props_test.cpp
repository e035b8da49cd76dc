/*
 * Tests the property nodes: a root node owns every default, and a node built with From_parent
 * shares its parent's values until a setting is read through get(). Only then does the child make
 * its own copy, and concurrent first reads must all end up with the same copy. The file also
 * checks the global count of image pixel bytes as images are copied, moved, reassigned and
 * destroyed, and that reset() restores the defaults but keeps the load counter.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "navcore/render/image_bytes.h"
#include "navcore/render/product_props.h"

namespace {

using navcore::From_parent;
using navcore::Ld_packet;
using navcore::Rgba_colour;
using navcore::System_settings;

TEST(ProductProps, ARootOwnsEveryDefaultAndAChildSharesThem) {
    navcore::Product_props props;
    EXPECT_TRUE(props.children.empty());
    EXPECT_EQ(props.system.language.peek(), "ru_RU");
    EXPECT_EQ(props.system.name_search_max_results.peek(), 1000);
    EXPECT_EQ(props.layer_display.visible_scale.peek(), navcore::Number_pair(0.0f, 1.0e12f));
    EXPECT_EQ(props.layer_display.legend_font_halo_color.peek(), Rgba_colour(255, 255, 255, 255));
    EXPECT_EQ(props.display_mode.legend_name_format.peek(), "brief");
    EXPECT_EQ(props.display_mode.perspective_angle_scale_multiplier.peek(), "1");
    EXPECT_EQ(props.layer_settings.common_name_format.peek(), "full");
    // Pins the number of entries in each fields() table, so adding or removing a key means
    // updating these counts.
    EXPECT_EQ(Ld_packet::fields().size(), 48u);
    EXPECT_EQ(navcore::Display_mode_packet::fields().size(), 33u);
    EXPECT_EQ(System_settings::fields().size(), 19u);
    EXPECT_EQ(navcore::Layer_settings::fields().size(), 4u);

    // Each field's member is a variant of member pointers, so std::visit applies the right pointer
    // type to the node.
    for (const auto& field : Ld_packet::fields())
        std::visit([&](auto member) { EXPECT_TRUE((props.layer_display.*member).owned()) << field.key; }, field.member);
    Ld_packet child(From_parent{}, props.layer_display);
    for (const auto& field : Ld_packet::fields())
        std::visit(
            [&](auto member) {
                EXPECT_FALSE((child.*member).owned()) << field.key;
                // Equal addresses show the child reads the parent's storage itself and holds no
                // copy of its own.
                EXPECT_EQ((child.*member).address(), (props.layer_display.*member).address()) << field.key;
            },
            field.member);

    // "Layers" of the non-display tree starts empty in every node.
    props.layer_settings.layers.get().push_back("road*");
    // Unlike the other members, "Layers" is owned and empty in the child, even though the parent's
    // list already holds "road*".
    navcore::Layer_settings layer_child(From_parent{}, props.layer_settings);
    EXPECT_TRUE(layer_child.layers.owned());
    EXPECT_TRUE(layer_child.layers.peek().empty());
    EXPECT_FALSE(layer_child.common_name_format.owned());
}

TEST(ProductProps, AChildFollowsItsParentUntilTheSettingIsReadThroughIt) {
    Ld_packet root;
    Ld_packet child(From_parent{}, root);

    root.line_color.get() = Rgba_colour(10, 20, 30, 40);
    // peek() follows the parent without taking a copy, so the root's later write shows through.
    EXPECT_EQ(child.line_color.peek(), Rgba_colour(10, 20, 30, 40));

    // get() copies the parent's current value into the child and marks it owned, so the later
    // change to the root at the next line is not seen.
    EXPECT_EQ(child.line_color.get(), Rgba_colour(10, 20, 30, 40));  // the child's own copy from now on
    EXPECT_TRUE(child.line_color.owned());
    root.line_color.get() = Rgba_colour(1, 2, 3, 4);
    EXPECT_EQ(child.line_color.get(), Rgba_colour(10, 20, 30, 40));

    child.line_color.get() = Rgba_colour(7, 7, 7, 7);  // a write through the child stays there
    EXPECT_EQ(root.line_color.get(), Rgba_colour(1, 2, 3, 4));

    // Settings not read through the child still follow.
    root.line_width.get() = "2.5";
    EXPECT_EQ(child.line_width.peek(), "2.5");
}

TEST(ProductProps, FirstReadsFromManyThreadsGetOneValueObject) {
    System_settings root;
    root.language.get() = "de_DE";
    for (int round = 0; round < 20; ++round) {
        // The child is built in the current props arena, and each of the 20 rounds uses a fresh
        // child so that every round races on a first read.
        auto* child = navcore::props_arena().make<System_settings>(From_parent{}, root);
        constexpr int threads = 8;
        std::vector<const navcore::String*> seen(threads);
        // The latch releases all 8 threads together, so their first get() calls overlap as much as
        // possible.
        std::latch start(threads);
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &child->language.get();
            });
        for (auto& t : pool) t.join();
        for (int i = 0; i < threads; ++i) {
            EXPECT_EQ(seen[i], seen[0]);
            EXPECT_EQ(*seen[i], "de_DE");
        }
        // The shared object is the child's own copy, not the root's storage.
        EXPECT_NE(seen[0], root.language.address());
    }
}

TEST(ProductProps, ImagesCountTheirPixelBytes) {
    const int64_t before = navcore::image_bytes_in_use();
    {
        navcore::Rgba_img image(2, 1);
        // A 2 x 1 image counts 4 bytes per pixel, so 8 bytes.
        EXPECT_EQ(navcore::image_bytes_in_use(), before + 8);
        EXPECT_EQ(image.pixels()[1], navcore::Rgba_pixel{});

        navcore::Rgba_img copy(image);
        EXPECT_EQ(navcore::image_bytes_in_use(), before + 16);
        navcore::Rgba_img moved(std::move(copy));
        // Moving hands over the pixels without counting them again: 8 for image plus 8 for moved.
        EXPECT_EQ(navcore::image_bytes_in_use(), before + 16);

        image.assign(3, 3);  // replaced
        // image now holds 3 x 3 = 36 bytes in place of its 8, and moved still holds 8; the
        // moved-from copy counts nothing.
        EXPECT_EQ(navcore::image_bytes_in_use(), before + 36 + 8);
        image = navcore::Rgba_img(2, 1);
        EXPECT_EQ(navcore::image_bytes_in_use(), before + 16);
        image.clear();
        EXPECT_EQ(navcore::image_bytes_in_use(), before + 8);
    }
    EXPECT_EQ(navcore::image_bytes_in_use(), before);  // destroyed
}

TEST(ProductProps, ResetGoesBackToDefaultsAndKeepsTheLoadCount) {
    navcore::Product_props props;
    props.system.language.get() = "de_DE";
    props.layer_display.children.push_back(
        navcore::props_arena().make<Ld_packet>(From_parent{}, props.layer_display));
    props.count_load();
    props.reset();
    EXPECT_EQ(props.system.language.peek(), "ru_RU");
    EXPECT_TRUE(props.layer_display.children.empty());
    // Only the earlier count_load() call is counted; reset() does not clear it.
    EXPECT_EQ(props.load_count(), 1u);
}

}  // namespace
