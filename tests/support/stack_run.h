#pragma once
// Runs a body on a thread with a stack of a given size, as a program thread
// of that size would have it (the sanitizer builds give the program's own
// threads larger stacks; this helper does not).
#include <cstddef>
#include <functional>

namespace navtest {

// False when no such thread could be made. An overflow ends the test
// program with a fault, as it would end the program.
bool run_on_stack(size_t stack_bytes, const std::function<void()>& body);

}  // namespace navtest
