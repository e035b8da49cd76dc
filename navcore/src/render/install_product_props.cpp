#include "navcore/env.h"
#include "navcore/render/props_reader.h"

namespace navcore {
namespace {

Product_props& process_props() {
    // Renderers keep pointers into it for the rest of the run.
    static Product_props* props = new Product_props;
    return *props;
}

}  // namespace

bool install_product_props(const String& path) {
    // A failed read resets or half-fills its record, so the file is tried on
    // a scratch record first: renderers working from the installed one must
    // not lose their style to a bad file.
    {
        Product_props scratch;
        String scratch_path;
        if (!read_product_props(scratch, path, scratch_path)) return false;
    }
    static String installed_path;
    Product_props& props = process_props();
    if (!read_product_props(props, path, installed_path)) return false;
    Env_write_lock lock;
    lock.env().product_props = &props;
    return true;
}

}  // namespace navcore
