#pragma once
// A FIFO in a test's folder, standing where the program expects a file, and
// a way to see that something named it without waiting for a writer.
#include <filesystem>
#include <functional>

namespace navtest {

// Makes a FIFO at `path` (the folder must exist); false when it could not.
bool make_fifo(const std::filesystem::path& path);

// Runs `body` on a thread of its own and true when it returns within the
// polling limit. When it does not (it waits on the FIFO), the FIFO is
// opened from both ends so that the body can end, and the answer is false:
// the test fails instead of hanging.
bool returns_without_waiting_on(const std::filesystem::path& fifo, const std::function<void()>& body);

}  // namespace navtest
