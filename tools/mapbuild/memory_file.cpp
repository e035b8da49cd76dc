/*
 * Backs the engine's file interface with one byte string that every file opened by the factory
 * shares; each file keeps its own position and open flag, while the bytes and counters are shared.
 */
#include "mapbuild/memory_file.h"

#include <cstring>

namespace mapbuild {

int64_t Memory_file::read(void* buffer, size_t count) {
    if (!open_) return -1;
    ++stats_->reads;
    // A read at or past the end still counts but returns 0.
    if (pos_ >= bytes_->size()) return 0;
    size_t n = std::min<uint64_t>(count, bytes_->size() - pos_);
    std::memcpy(buffer, bytes_->data() + pos_, n);
    pos_ += n;
    return static_cast<int64_t>(n);
}

int64_t Memory_file::write(const void* buffer, size_t count) {
    if (!open_) return -1;
    ++stats_->writes;
    // Writing past the end grows the string, filling any gap left by a seek with zero bytes.
    if (bytes_->size() < pos_ + count) bytes_->resize(pos_ + count);
    std::memcpy(bytes_->data() + pos_, buffer, count);
    pos_ += count;
    return static_cast<int64_t>(count);
}

navcore::Engine_file_factory memory_file_factory(std::shared_ptr<std::string> bytes,
                                                 std::shared_ptr<Memory_file_stats> stats) {
    if (!stats) stats = std::make_shared<Memory_file_stats>();
    return [bytes, stats](const std::string&, navcore::Engine_file::Mode) -> std::unique_ptr<navcore::Engine_file> {
        return std::make_unique<Memory_file>(bytes, stats);
    };
}

}  // namespace mapbuild
