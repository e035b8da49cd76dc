#pragma once
// Handles of the OS stand-in: events and threads are kernel objects that are
// waited on through the same calls (platform/wait.h). A handle is one counted
// reference; a running thread holds one more on its own object, so closing a
// thread's handle neither ends nor detaches anything the program still sees.
namespace platform {

class Kernel_object;
using Handle = Kernel_object*;

// Drops one reference; false for a null handle. Closing the pseudo-handle of
// get_current_thread() does nothing.
bool close_handle(Handle h);

}  // namespace platform
