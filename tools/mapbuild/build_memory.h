#pragma once
// How a map build uses the C library's heap, which holds the engine heap's
// blocks of more than a few hundred bytes and its pool's chunks (the pool
// keeps its small blocks to the end, for speed). A build holds its memory in
// phases (the extract while it is read, the database spec while it is
// mapped, one block at a time while it is written), and what one phase
// let go should serve the next or go back to the system, not stay with the
// process until it ends.
namespace mapbuild {

// Large blocks (1 MiB and more: the lists and buffers that grow with the
// input) get a mapping of their own and go back to the system when freed,
// so that they never pin the heap's top; smaller ones, and those of every
// thread, come from one heap. Call once, before the build.
void prefer_returned_memory();

// Gives the heap's free pages back to the system; call between phases.
void give_back_free_memory();

// While it lives, the heap keeps up to 8 MiB free at its top instead of
// giving it back as soon as 128 KiB are: the reader's threads decode each
// block of the input into blocks of their own (libosmium's, not to be
// reused from here) that the main thread frees once it has taken the
// block, and the heap's top went back to the system and was faulted in
// again for every few blocks. Wrap the read of an input in one.
class Kept_heap_top {
public:
    Kept_heap_top();
    ~Kept_heap_top();
    Kept_heap_top(const Kept_heap_top&) = delete;
    Kept_heap_top& operator=(const Kept_heap_top&) = delete;
};

}  // namespace mapbuild
