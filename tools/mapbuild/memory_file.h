#pragma once
// A database file held in memory, behind the engine's file interface: lets
// tests and the fuzz target open built or arbitrary bytes without touching
// the disk, and counts the reads the engine makes.
#include <memory>
#include <string>

#include "navcore/engine_file.h"

namespace mapbuild {

struct Memory_file_stats {
    int reads = 0;
    int writes = 0;
};

class Memory_file final : public navcore::Engine_file {
public:
    Memory_file(std::shared_ptr<std::string> bytes, std::shared_ptr<Memory_file_stats> stats)
        : bytes_(std::move(bytes)), stats_(std::move(stats)) {}

    bool is_open() const override { return open_; }
    int64_t size() override { return open_ ? static_cast<int64_t>(bytes_->size()) : -1; }
    int64_t seek(uint64_t offset) override {
        if (!open_) return -1;
        pos_ = offset;
        return static_cast<int64_t>(offset);
    }
    int64_t read(void* buffer, size_t count) override;
    int64_t write(const void* buffer, size_t count) override;
    void close() override { open_ = false; }

private:
    std::shared_ptr<std::string> bytes_;
    std::shared_ptr<Memory_file_stats> stats_;
    uint64_t pos_ = 0;
    bool open_ = true;
};

// A file factory that serves `bytes` under every path and counts into
// `stats` (either may be shared with the caller).
navcore::Engine_file_factory memory_file_factory(std::shared_ptr<std::string> bytes,
                                                 std::shared_ptr<Memory_file_stats> stats = nullptr);

}  // namespace mapbuild
