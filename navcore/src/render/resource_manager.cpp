/*
 * Serves resources as files under a root directory. open allocates a handle that holds only the
 * path. lock reads the whole file into that handle's buffer and exposes it. close deletes the
 * handle. A handle from open must be released by close, and the data from lock points into the
 * handle's buffer.
 */
#include "navcore/render/resource_manager.h"

#include <exception>
#include <memory>
#include <string>

#include "navcore/engine_file.h"
#include "platform/log.h"

namespace navcore {

Resource_manager_fs_impl::Resource_manager_fs_impl(String root) : root_(std::move(root)) {}

Fs_resource* Resource_manager_fs_impl::open(const char16_t* name) { return open(utf8_from_utf16(name).c_str()); }

Fs_resource* Resource_manager_fs_impl::open(const char* name) {
    auto* resource = new Fs_resource;
    // With an empty root, the name is used as given. Otherwise it is joined to the root with a
    // backslash.
    resource->path = root_.empty() ? String(name) : root_ + "\\" + name;
    return resource;
}

// Returns true only when the file read succeeded and is non-empty. An empty file, a read failure
// or an exception all leave data null and length 0.
bool Resource_manager_fs_impl::lock(Fs_resource* resource, const uint8_t*& data, size_t& length) {
    data = nullptr;
    length = 0;
    if (!resource) return false;
    try {
        if (read_whole_file(*resource, resource->data) && !resource->data.empty()) {
            data = resource->data.data();
            length = resource->data.size();
        }
    } catch (const std::exception& e) {
        platform::log_printf("Resource_manager_fs_impl::lock(%s): %s", resource->path.c_str(), e.what());
        data = nullptr;
        length = 0;
        return false;
    }
    if (!data) platform::log_printf("Resource_manager_fs_impl::lock(%s): no data", resource->path.c_str());
    return data != nullptr;
}

void Resource_manager_fs_impl::unlock(Fs_resource*) {}

void Resource_manager_fs_impl::close(Fs_resource* resource) {
    if (!resource) return;
    unlock(resource);
    delete resource;
}

bool read_whole_file(const Fs_resource& resource, std::vector<uint8_t, Heap_allocator<uint8_t>>& bytes) {
    std::unique_ptr<Engine_file> file =
        open_engine_file(std::string(resource.path.data(), resource.path.size()), Engine_file::read_only);
    if (!file || !file->is_open()) return false;
    int64_t size = file->size();
    if (size < 0) return false;
    // The buffer takes the reported size, then shrinks to the bytes actually read. A failed read
    // leaves it empty.
    bytes.resize(static_cast<size_t>(size));
    int64_t got = file->read(bytes.data(), bytes.size());
    if (got < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<size_t>(got));
    return true;
}

}  // namespace navcore
