#pragma once
// The lock over every bookmark's links, name, id and modified flag. The
// store changes them holding its own lock and then this one; readers on any
// thread take only this one, for the moment of a copy. It is never held
// while anything else is called, so it cannot take part in a deadlock.
#include <mutex>

namespace zozodi {

std::mutex& bookmark_field_lock();

class BookmarkFieldGuard {
public:
    BookmarkFieldGuard() : m_Guard(bookmark_field_lock()) {}

private:
    std::lock_guard<std::mutex> m_Guard;
};

}  // namespace zozodi
