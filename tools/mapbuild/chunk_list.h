#pragma once
// A list that grows at the back and is let go from the front a chunk at a
// time, each chunk one block of at least 1 MiB. The build's heap gives such
// a block a mapping of its own (build_memory.h), so a chunk emptied from the
// front goes back to the system at once, in one call, and leaves no holes
// in the heap that only a trim of the whole heap would give back. A
// std::deque grows by blocks of 512 bytes instead, which stay with the heap
// when freed.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace mapbuild {

template <class T>
class Chunk_list {
public:
    // Elements per chunk: enough for 1 MiB.
    static constexpr size_t chunk_size = std::max<size_t>(1, ((size_t(1) << 20) + sizeof(T) - 1) / sizeof(T));

    Chunk_list() = default;
    Chunk_list(Chunk_list&& other) noexcept { swap(other); }
    Chunk_list& operator=(Chunk_list&& other) noexcept {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    Chunk_list(const Chunk_list&) = delete;
    Chunk_list& operator=(const Chunk_list&) = delete;
    ~Chunk_list() { clear(); }

    size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }

    T& operator[](size_t i) { return at(begin_ + i); }
    const T& operator[](size_t i) const { return at(begin_ + i); }
    T& front() { return at(begin_); }
    const T& front() const { return at(begin_); }

    void push_back(T&& value) {
        if (end_ == chunks_.size() * chunk_size) chunks_.push_back(allocate());
        new (&at(end_)) T(std::move(value));
        ++end_;
    }

    // The chunk of the first element goes once that element was its last.
    void pop_front() {
        at(begin_).~T();
        ++begin_;
        const size_t chunk = (begin_ - 1) / chunk_size;
        if (begin_ == end_ || begin_ % chunk_size == 0) release(chunk);
        if (begin_ == end_) reset();
    }

    void clear() {
        for (size_t i = begin_; i < end_; ++i) at(i).~T();
        for (size_t c = begin_ / chunk_size; c < chunks_.size(); ++c) release(c);
        reset();
    }

    void swap(Chunk_list& other) noexcept {
        chunks_.swap(other.chunks_);
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
    }

    template <class List, class Value>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(List* list, size_t i) : list_(list), i_(i) {}
        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        reference operator[](difference_type n) const { return (*list_)[size_t(difference_type(i_) + n)]; }
        Iterator& operator++() { return ++i_, *this; }
        Iterator operator++(int) { Iterator old = *this; ++i_; return old; }
        Iterator& operator--() { return --i_, *this; }
        Iterator operator--(int) { Iterator old = *this; --i_; return old; }
        Iterator& operator+=(difference_type n) { return i_ = size_t(difference_type(i_) + n), *this; }
        Iterator& operator-=(difference_type n) { return i_ = size_t(difference_type(i_) - n), *this; }
        friend Iterator operator+(Iterator a, difference_type n) { return a += n; }
        friend Iterator operator+(difference_type n, Iterator a) { return a += n; }
        friend Iterator operator-(Iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return difference_type(a.i_) - difference_type(b.i_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

    private:
        List* list_ = nullptr;
        size_t i_ = 0;
    };
    using iterator = Iterator<Chunk_list, T>;
    using const_iterator = Iterator<const Chunk_list, const T>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    static T* allocate() { return std::allocator<T>().allocate(chunk_size); }
    void release(size_t chunk) {
        if (chunks_[chunk]) std::allocator<T>().deallocate(chunks_[chunk], chunk_size);
        chunks_[chunk] = nullptr;
    }
    void reset() {
        std::vector<T*>().swap(chunks_);
        begin_ = end_ = 0;
    }
    T& at(size_t i) const { return chunks_[i / chunk_size][i % chunk_size]; }

    std::vector<T*> chunks_;  // null once let go
    size_t begin_ = 0;        // absolute index of the first element
    size_t end_ = 0;
};

}  // namespace mapbuild
