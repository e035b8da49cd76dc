#pragma once
// Named resources of the engine (point-marker images), read through an
// interface so that a renderer need not know where they live.
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/heap_allocator.h"

namespace navcore {

struct Fs_resource {
    String path;
    std::vector<uint8_t, Heap_allocator<uint8_t>> data;  // empty until locked
};

class Resource_manager {
public:
    virtual ~Resource_manager() = default;
    virtual Fs_resource* open(const char16_t* name) = 0;
    virtual Fs_resource* open(const char* name) = 0;
    // The resource's bytes; false when they cannot be read.
    virtual bool lock(Fs_resource* resource, const uint8_t*& data, size_t& length) = 0;
    virtual void unlock(Fs_resource* resource) = 0;
    // Null is ignored.
    virtual void close(Fs_resource* resource) = 0;
};

// Resources are files below `root` (device paths; an empty root takes names
// as paths).
class Resource_manager_fs_impl : public Resource_manager {
public:
    explicit Resource_manager_fs_impl(String root);

    Fs_resource* open(const char16_t* name) override;
    Fs_resource* open(const char* name) override;
    bool lock(Fs_resource* resource, const uint8_t*& data, size_t& length) override;
    void unlock(Fs_resource* resource) override;
    void close(Fs_resource* resource) override;

    const String& root() const { return root_; }

private:
    String root_;
};

// Reads the whole file named by the resource's path into `bytes`. False when
// it cannot be opened or sized (bytes unchanged) or read (bytes emptied).
bool read_whole_file(const Fs_resource& resource, std::vector<uint8_t, Heap_allocator<uint8_t>>& bytes);

}  // namespace navcore
