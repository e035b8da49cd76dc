#include "mapbuild/db_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace mapbuild {

using navcore::Store2_page;

// The file a streamed image writes its finished pages to.
struct Db_image::File {
    std::string path;
    int fd = -1;

    explicit File(const std::string& p) : path(p) {
        fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw Db_file_error("cannot write " + p + ": " + std::strerror(errno));
    }
    ~File() {
        if (fd >= 0) ::close(fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void write_at(uint64_t offset, const void* data, size_t size) const {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            ssize_t n = ::pwrite(fd, bytes, size, off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Db_file_error("cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC));
            bytes += n;
            size -= size_t(n);
            offset += uint64_t(n);
        }
    }
    void read_at(uint64_t offset, void* data, size_t size) const {
        auto* bytes = static_cast<uint8_t*>(data);
        while (size > 0) {
            ssize_t n = ::pread(fd, bytes, size, off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Db_file_error("cannot read back " + path);
            bytes += n;
            size -= size_t(n);
            offset += uint64_t(n);
        }
    }
};

namespace {

// The largest page kind that fits the slot: the whole slot for the usual
// power-of-two page sizes.
uint32_t fill_exponent(uint32_t page_size) {
    uint32_t e = 0;
    while (e < 15 && (512u << (e + 1)) <= page_size) ++e;
    return e;
}

}  // namespace

Db_image::Db_image(uint32_t page_size, uint32_t header_size) : page_size_(page_size) {
    header_.header_size = header_size;
    header_.page_size = page_size;
    header_.first_metadata_page = 0;
}

Db_image::~Db_image() = default;
Db_image::Db_image(Db_image&&) noexcept = default;
Db_image& Db_image::operator=(Db_image&&) noexcept = default;

Db_image::Db_image(const Db_image& other)
    : page_size_(other.page_size_), header_(other.header_), pages_(other.pages_) {
    for (uint32_t index = 1; index <= pages_.size(); ++index) {
        Page& p = pages_[index - 1];
        if (!p.on_file) continue;
        p.data = other.page_copy(index);
        p.on_file = false;
    }
}

Db_image& Db_image::operator=(const Db_image& other) {
    if (this != &other) *this = Db_image(other);
    return *this;
}

uint8_t* Db_image::page(uint32_t index) {
    if (index == 0) throw std::invalid_argument("page index 0 is no page");
    while (pages_.size() < index) append_page();
    Page& p = pages_[index - 1];
    if (p.on_file) {
        // Back in memory until it is released again; the file keeps its
        // copy, which the final write overwrites.
        p.data.resize(page_size_);
        file_->read_at(offset_of(index), p.data.data(), p.data.size());
        p.on_file = false;
    }
    return p.data.data();
}

uint64_t Db_image::offset_of(uint32_t index) const {
    return uint64_t(header_.header_size) + uint64_t(index - 1) * page_size_;
}

void Db_image::stream_to(const std::string& path) { file_ = std::make_unique<File>(path); }

void Db_image::finish_page(const Page& p, std::vector<uint8_t>& data) const {
    data = p.data;
    Store2_page view(data.data());
    if (view.tag() != Store2_page::tag_unchecked && !p.keep_checksum && view.logical_size() <= data.size())
        navcore::store_u32le(data.data(), navcore::page_checksum(data.data(), view.logical_size()));
}

void Db_image::release_pages(uint32_t first, uint32_t last) {
    if (!file_ || first == 0) return;
    std::vector<uint8_t> data;
    for (uint32_t index = first; index <= last && index <= pages_.size(); ++index) {
        Page& p = pages_[index - 1];
        if (p.on_file) continue;
        finish_page(p, data);
        file_->write_at(offset_of(index), data.data(), data.size());
        std::vector<uint8_t>().swap(p.data);
        p.on_file = true;
    }
}

std::vector<uint8_t> Db_image::page_copy(uint32_t index) const {
    if (index == 0 || index > pages_.size()) throw std::invalid_argument("no page " + std::to_string(index));
    const Page& p = pages_[index - 1];
    if (!p.on_file) return p.data;
    std::vector<uint8_t> data(page_size_);
    file_->read_at(offset_of(index), data.data(), data.size());
    return data;
}

uint32_t Db_image::append_page() {
    Page p;
    p.data.assign(page_size_, 0);
    navcore::store_u32le(p.data.data() + 4, Store2_page::make_descriptor(fill_exponent(page_size_), 0));
    pages_.push_back(std::move(p));
    return page_count();
}

void Db_image::set_page_kind(uint32_t index, uint32_t tag, int size_exponent, uint32_t kind_bits) {
    if (size_exponent < 0) size_exponent = int(fill_exponent(page_size_));
    navcore::store_u32le(page(index) + 4, Store2_page::make_descriptor(uint32_t(size_exponent), tag, kind_bits));
}

void Db_image::keep_checksum(uint32_t index) {
    page(index);
    pages_[index - 1].keep_checksum = true;
}

std::vector<uint32_t> Db_image::write_metadata(const std::string& text, uint32_t first) {
    uint32_t payload = (512u << fill_exponent(page_size_)) - Store2_page::header_size;
    std::vector<uint32_t> chain{first};
    size_t pages_needed = text.empty() ? 1 : (text.size() + payload - 1) / payload;
    page(first);
    while (chain.size() < pages_needed) chain.push_back(append_page());
    header_.first_metadata_page = first;
    for (size_t i = 0; i < chain.size(); ++i) {
        uint8_t* p = page(chain[i]);
        set_page_kind(chain[i], Store2_page::tag_metadata);
        size_t offset = i * payload;
        size_t take = std::min<size_t>(payload, text.size() - offset);
        // A page written before (a rewritten chain) keeps no old text.
        std::fill(p + Store2_page::header_size, p + page_size_, 0);
        bool last = i + 1 == chain.size();
        navcore::store_u32le(p + Store2_page::metadata_next_offset,
                             last ? 0 : navcore::make_page_ref(navcore::default_ext_db_index, chain[i + 1]));
        // The first page's count is read as the size of the whole text, the
        // last page's as its own payload; a one-page chain satisfies both.
        uint32_t count = last ? uint32_t(take) : i == 0 ? uint32_t(text.size()) : 0;
        navcore::store_u32le(p + Store2_page::metadata_count_offset, count);
        std::copy(text.begin() + long(offset), text.begin() + long(offset + take), p + Store2_page::header_size);
    }
    return chain;
}

std::vector<uint8_t> Db_image::header_bytes() const {
    std::vector<uint8_t> head(header_.header_size, 0);
    navcore::Db_header_fmt h = header_;
    // A header_size below the fixed part still writes the fixed part (bad
    // files for tests); the pages start at header_size all the same.
    std::vector<uint8_t> fixed(navcore::Db_header_fmt::size);
    h.encode(fixed.data());
    std::copy_n(fixed.begin(), std::min(fixed.size(), head.size()), head.begin());
    return head;
}

void Db_image::write_to(const std::function<void(const void*, size_t)>& sink) const {
    const std::vector<uint8_t> head = header_bytes();
    sink(head.data(), head.size());
    // One page at a time through one buffer: the checksum goes into the
    // copy, the image keeps its pages as they are. A page on file was
    // written finished.
    std::vector<uint8_t> data;
    for (uint32_t index = 1; index <= pages_.size(); ++index) {
        const Page& p = pages_[index - 1];
        if (p.on_file)
            data = page_copy(index);
        else
            finish_page(p, data);
        sink(data.data(), data.size());
    }
    // The reader counts file size / page size - 1 pages: pad the end so
    // that this is the number of pages written.
    if (header_.header_size < page_size_) {
        std::vector<uint8_t> pad(page_size_ - header_.header_size, 0);
        sink(pad.data(), pad.size());
    }
}

std::string Db_image::bytes() const {
    std::string out;
    out.reserve(size_t(header_.header_size) + size_t(page_size_) * (pages_.size() + 1));
    write_to([&](const void* data, size_t n) { out.append(static_cast<const char*>(data), n); });
    return out;
}

void Db_image::write_file(const std::string& path) const {
    if (file_ && path == file_->path) {
        // The released pages are in place: the header, the pages still
        // held and the end's padding complete the file.
        std::vector<uint8_t> data = header_bytes();
        file_->write_at(0, data.data(), data.size());
        uint64_t end = offset_of(uint32_t(pages_.size()) + 1);
        for (uint32_t index = 1; index <= pages_.size(); ++index) {
            const Page& p = pages_[index - 1];
            if (p.on_file) continue;
            finish_page(p, data);
            file_->write_at(offset_of(index), data.data(), data.size());
        }
        if (header_.header_size < page_size_) {
            std::vector<uint8_t> pad(page_size_ - header_.header_size, 0);
            file_->write_at(end, pad.data(), pad.size());
            end += pad.size();
        }
        if (::ftruncate(file_->fd, off_t(end)) != 0)
            throw Db_file_error("cannot write " + path + ": " + std::strerror(errno));
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write_to([&](const void* data, size_t n) { out.write(static_cast<const char*>(data), std::streamsize(n)); });
    // A full disk may show only when the last bytes are flushed.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

Db_image make_metadata_db(const std::string& metadata_json, uint32_t page_size) {
    Db_image image(page_size);
    image.page(7);
    image.write_metadata(metadata_json, 1);
    return image;
}

}  // namespace mapbuild
