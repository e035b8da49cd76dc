#pragma once
// The bytes the process's heap has handed out and not had back: the
// sanitizer allocator's count in sanitizer builds, malloc's otherwise. For
// tests that check memory is given back.
#include <cstddef>

namespace navtest {

size_t heap_in_use();

}  // namespace navtest
