/*
 * Opens map database files into numbered slots and serves their pages to callers as pinned,
 * locked, cached buffers, writing changed pages back with a checksum when they are released. A
 * page id joins a slot number with a page index, and index 0 or a bare index means "the calling
 * thread's current database", which each thread sets for itself. The slots, the page states, the
 * set of open databases and the one-entry page-state cache are shared by all threads and guarded
 * by one recursive pager mutex; lock() drops every hold on it while it waits. A database must be
 * opened before its pages are pinned, each successful pin needs one unpin, and a write pin needs a
 * writable database and a transaction. Rollback restores shadow copies taken at the first write
 * pin.
 */
#include "navcore/store2/store_pager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cinttypes>
#include <filesystem>
#include <json/reader.h>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "navcore/assert.h"
#include "navcore/store2/json_text.h"
#include "navcore/store2/txn_log.h"
#include "navcore/store2/utf8_file.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "platform/paths.h"

namespace navcore {
namespace {

// Each pager takes the next number from here; starting at 1 keeps 0 free, so a thread's empty
// cache in thread_record() never matches a live pager.
std::atomic<uint64_t> next_pager_serial{1};

// Last-use times keep the low 32 bits of the tick.
uint32_t tick_ms() { return static_cast<uint32_t>(platform::tick_count_ms()); }

// Metadata is outside input: no comments kept, and the nesting limit of
// every JSON text, so that a hostile text cannot exhaust the stack.
bool parse_metadata(const std::string& text, Json::Value& out) {
    // The parser's error text is not used; only whether parsing succeeded is returned.
    std::string errors;
    return parse_json_text(text, out, errors);
}

// lock() retries every 100 ms and gives up after 5000 ms, which is 50 waits.
constexpr unsigned lock_wait_step_ms = 100;
constexpr unsigned lock_timeout_ms = 5000;

}  // namespace

// Reads from an absolute offset, with no cache. It throws E_fail when there is no file, when the
// file's size cannot be known (-1) or when the seek lands elsewhere. It returns what the file's
// read returns, and callers compare that with the count they asked for.
int64_t unbuffered_read(Engine_file* file, uint64_t offset, void* buffer, size_t count) {
    if (!file || file->size() == -1) throw E_fail("unbuffered_read() i/o error");
    // Map files address their pages with 32-bit offsets.
    NAVCORE_ASSERT(offset <= std::numeric_limits<uint32_t>::max());
    if (file->seek(offset) != static_cast<int64_t>(offset)) throw E_fail("unbuffered_read() seek error");
    return file->read(buffer, count);
}

// Mirrors unbuffered_read: the same checks, then one write of count bytes at offset, returning the
// file's own result.
int64_t unbuffered_write(Engine_file* file, uint64_t offset, const void* buffer, size_t count) {
    if (!file || file->size() == -1) throw E_fail("unbuffered_write() i/o error");
    NAVCORE_ASSERT(offset <= std::numeric_limits<uint32_t>::max());
    if (file->seek(offset) != static_cast<int64_t>(offset)) throw E_fail("unbuffered_write() seek error");
    return file->write(buffer, count);
}

namespace {
// Lets write_page pass the slot's owning pointer as it stands; the slot keeps ownership.
int64_t unbuffered_write(const std::unique_ptr<Engine_file>& file, uint64_t offset, const void* buffer, size_t count) {
    return unbuffered_write(file.get(), offset, buffer, count);
}
}  // namespace

Store2_pager::Store2_pager() : Store2_pager(Options{}) {}

// Missing options are filled in, then slot 0 is reserved, so the first real database gets index 1.
Store2_pager::Store2_pager(Options options)
    : options_(std::move(options)),
      serial_(next_pager_serial.fetch_add(1)),
      allocator_(new Store_buffer_alloc_impl) {
    // A caller may supply its own file opener and sleep through Options; otherwise the engine file
    // open and a real thread sleep are used.
    if (!options_.open_file) options_.open_file = open_engine_file;
    if (!options_.sleep) options_.sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    Mutex_hold lock(*this);
    // Slot 0 is never opened. Many calls read db 0 as "the current database", and find_db returns
    // 0 for "not open", so no real database may sit at 0.
    auto placeholder = std::make_unique<Db_slot>();
    placeholder->header = fresh_header();
    slots_.push_back(std::move(placeholder));
}

Store2_pager::~Store2_pager() {
    Mutex_hold lock(*this);
    // The set is copied first, because close() erases from open_slots_ while the loop runs.
    std::vector<uint32_t> open(open_slots_.begin(), open_slots_.end());
    for (uint32_t db : open) {
        try {
            close(db);
        } catch (const std::exception& e) {
            // A destructor must not throw, so a failing close is logged and the rest are still
            // closed.
            platform::log_printf("Store2_pager::~Store2_pager(): closing db %u failed: %s", db, e.what());
        }
    }
}

// Every slot starts with a metadata object holding version 1 and the text of the header's db_id;
// read_metadata later replaces it with the file's own.
Db_header Store2_pager::fresh_header() {
    Db_header h;
    h.metadata.reset(new Json::Value(Json::objectValue));
    (*h.metadata)["version"] = 1;
    (*h.metadata)["uuid"] = h.db_id.text();
    return h;
}

// Returns the calling thread's record for this pager and creates it on first use. The thread_local
// cache skips the map lookup when a thread asks the same pager again.
Store2_pager::Thread_record& Store2_pager::thread_record() {
    // One-entry cache per thread, keyed by serial rather than address: a
    // later pager at the same address must not see a dead one's record.
    thread_local uint64_t cached_serial = 0;
    thread_local Thread_record* cached = nullptr;
    if (cached_serial == serial_) return *cached;
    // Records have their own mutex, so the current db and txn can be read without the pager mutex.
    std::lock_guard<std::mutex> lock(records_mutex_);
    Thread_record& record = records_[std::this_thread::get_id()];
    cached_serial = serial_;
    cached = &record;
    return record;
}

// Current db and txn are per thread: db 0 and invalid_txn_id passed to other calls resolve to
// whatever the calling thread set here.
uint32_t Store2_pager::current_db() { return thread_record().db; }
void Store2_pager::set_current_db(uint32_t db) { thread_record().db = db; }
Txn_id Store2_pager::current_txn() { return thread_record().txn; }
void Store2_pager::set_current_txn(Txn_id txn) { thread_record().txn = txn; }

// A slot is usable when it is in range and not freed; close and a failed open both mark it free.
bool Store2_pager::valid_slot(uint32_t db) const { return db < slots_.size() && !slots_[db]->free; }

Store2_pager::Db_slot& Store2_pager::checked_slot(uint32_t db) {
    NAVCORE_ASSERT(valid_slot(db));
    return *slots_[db];
}

void Store2_pager::store_error(const Db_slot& s, const char* reason) { throw E_store_db_error(reason, s.path, reason); }

// Builds the comparison key by lexical normalisation only. "maps/./a.map" and "maps/a.map"
// therefore match, but the file system is not consulted, so links to one file stay distinct keys.
std::string Store2_pager::same_file_key(const std::string& path) {
    return std::filesystem::path(platform::to_native_path(path)).lexically_normal().string();
}

// Searches every slot in turn and returns 0 when none matches, which is why slot 0 is kept as a
// placeholder.
uint32_t Store2_pager::find_db(const std::string& path) {
    const std::string key = same_file_key(path);
    Mutex_hold lock(*this);
    for (const auto& s : slots_)
        if (!s->free && s->key == key) return s->index;
    return 0;
}

bool Store2_pager::is_file_opened(const std::string& path) { return find_db(path) != 0; }

bool Store2_pager::is_opened(uint32_t db) {
    Mutex_hold lock(*this);
    return open_slots_.count(db) != 0;
}

std::unordered_set<uint32_t> Store2_pager::opened_dbs() {
    Mutex_hold lock(*this);
    return open_slots_;
}

std::string Store2_pager::db_file_name(uint32_t db) {
    Mutex_hold lock(*this);
    NAVCORE_ASSERT(db != invalid_db_slot_index && is_opened(db));
    return checked_slot(db).path;
}

Shared_ptr<Json::Value> Store2_pager::metadata(uint32_t db) {
    if (db == 0) db = current_db();
    // Opens append to the slot array, so even this read takes the mutex.
    Mutex_hold lock(*this);
    // The shared pointer lets a caller keep using the metadata after close() drops the slot's own
    // reference.
    return checked_slot(db).header.metadata;
}

uint32_t Store2_pager::page_count(uint32_t db) {
    Mutex_hold lock(*this);
    return checked_slot(db == 0 ? current_db() : db).page_count;
}

uint32_t Store2_pager::page_size(uint32_t db) {
    Mutex_hold lock(*this);
    return checked_slot(db == 0 ? current_db() : db).header.page_size;
}

// Adds up the pin counts of all pages of all databases.
uint32_t Store2_pager::pin_count() {
    Mutex_hold lock(*this);
    uint32_t pins = 0;
    for (const auto& entry : pages_) pins += entry.second.ref_count;
    return pins;
}

// Opening is split into a check under the mutex, the file open without it, and a second check with
// the slot set-up under it again.
uint32_t Store2_pager::open(const std::string& path, bool writable) {
    {
        Mutex_hold lock(*this);
        // A path that is already open returns the existing index, and the writable flag of that
        // first open stays as it was.
        if (uint32_t existing = find_db(path)) return existing;
        // Checked before the file is opened, so no file is opened that no slot could take.
        check_free_slot(path);
    }
    // The file is opened without the pager's mutex, which every page pin of
    // every thread needs; the open itself never waits (a FIFO or a device
    // is refused at once).
    std::unique_ptr<Engine_file> file =
        options_.open_file(path, writable ? Engine_file::read_write : Engine_file::read_only);
    // The error text comes from the file's open error when it has one; otherwise "not readable" is
    // used.
    if (!file || !file->is_open() || file->size() == -1) {
        const int error = file ? file->open_error() : 0;
        throw E_unable_to_open_file("cannot open " + path + ": " +
                                    (error ? platform::file_error_text(error) : std::string("not readable")));
    }

    Mutex_hold lock(*this);
    // Another thread may have opened it meanwhile: theirs is kept.
    if (uint32_t existing = find_db(path)) return existing;
    check_free_slot(path);
    auto fresh = std::make_unique<Db_slot>();
    // The index is the slot's position in slots_, so with the placeholder the first open gets 1.
    fresh->index = static_cast<uint32_t>(slots_.size());
    fresh->path = path;
    fresh->key = same_file_key(path);
    fresh->header = fresh_header();
    fresh->file = std::move(file);
    fresh->writable = writable;
    slots_.push_back(std::move(fresh));
    // The reference stays valid across later push_backs because slots_ holds pointers and not the
    // slots themselves.
    Db_slot& slot = *slots_.back();
    try {
        read_header(slot);
        NAVCORE_ASSERT(slot.header.page_size >= min_page_size);
        // One page-size area is counted off for the header: a 40960-byte file with 4096-byte pages
        // gives 10 - 1 = 9 pages. A file shorter than one page gives -1, which is clamped to 0.
        int64_t pages = slot.file->size() / slot.header.page_size - 1;
        slot.page_count = static_cast<uint32_t>(std::clamp<int64_t>(pages, 0, UINT32_MAX));
        // Reading the metadata pins pages of this slot, and that is why the catch below searches
        // pages_ for them.
        read_metadata(slot.index);
    } catch (...) {
        // Nothing of a failed open stays: find_db must not find it.
        for (auto it = pages_.begin(); it != pages_.end();) {
            if (page_id_db_slot(it->first) == slot.index) {
                // The one-entry cache in page_state() must not keep pointing at an erased entry.
                if (last_state_ == &it->second) last_state_ = nullptr, last_page_ = 0;
                it = pages_.erase(it);
            } else {
                ++it;
            }
        }
        slot.free = true;
        slot.file.reset();
        // No page id of it has left this call, so its slot can serve the
        // next open; one that another open has followed meanwhile stays free.
        if (slots_.back().get() == &slot) slots_.pop_back();
        throw;
    }
    // The database counts as open only after its header and metadata have been read, and it
    // becomes the calling thread's current database.
    open_slots_.insert(slot.index);
    set_current_db(slot.index);
    return slot.index;
}

// Counting the placeholder, an open is refused once slots_ already holds more than
// max_db_slot_index entries, so the new index (slots_.size()) never exceeds max_db_slot_index.
void Store2_pager::check_free_slot(const std::string& path) const {
    // Slots of closed maps are never reused (page ids of theirs may still be
    // held elsewhere), and a page id names slots up to 255.
    if (slots_.size() > max_db_slot_index)
        throw E_unable_to_open_file("cannot open " + path + ": too many open maps (" +
                                    std::to_string(max_db_slot_index) + " in one run)");
}

// Reads and checks the fixed header from offset 0, then reads header_size bytes and copies three
// fields into the slot. The page count and metadata are set by open() afterwards.
void Store2_pager::read_header(Db_slot& slot) {
    uint8_t fixed[Db_header_fmt::size];
    // A short read or a header that fails verify_header trips these assertions.
    NAVCORE_ASSERT(Db_header_fmt::size == unbuffered_read(slot.file.get(), 0, fixed, Db_header_fmt::size));
    Db_header_fmt fmt = Db_header_fmt::decode(fixed);
    NAVCORE_ASSERT(verify_header(fmt));
    // The whole header is read (it must be there) though only the fixed
    // part means anything.
    std::vector<uint8_t> buffer(fmt.header_size, 0);
    NAVCORE_ASSERT(fmt.header_size == unbuffered_read(slot.file.get(), 0, &buffer[0], fmt.header_size));
    Db_header_fmt taken = Db_header_fmt::decode(buffer.data());
    slot.header.header_size = taken.header_size;
    slot.header.page_size = taken.page_size;
    slot.header.first_metadata_page = taken.first_metadata_page;
}

void Store2_pager::read_metadata(uint32_t db) {
    Db_slot& s = checked_slot(db);
    // The page count rule (file size / page size - 1) can be one short of
    // the slots actually present; loops and sizes are bounded by those.
    int64_t file_size = s.file->size();
    // Rounds up where page_count rounds down: a 10000-byte file with a 4096-byte header and
    // 4096-byte pages gives (5904 + 4095) / 4096 = 2 pages here, but 10000 / 4096 - 1 = 1 in
    // page_count.
    uint64_t pages_in_file = file_size > int64_t(s.header.header_size)
                                 ? (uint64_t(file_size) - s.header.header_size + s.header.page_size - 1) / s.header.page_size
                                 : 0;
    std::string buffer;
    uint32_t visited = 0;
    bool first = true;
    // A first metadata page of 0 means the file has no chain, and the loop is skipped.
    Page_id page = s.header.first_metadata_page ? make_page_id(db, s.header.first_metadata_page) : 0;
    while (page != 0) {
        // A chain longer than the file has pages runs in a loop.
        if (++visited > pages_in_file) store_error(s, "metadata chain error");
        const uint8_t* data = pin_page(page, false, invalid_txn_id);
        // The guard unpins on every way out, including a store_error throw. It discards the buffer
        // instead of caching it.
        struct Unpin {
            Store2_pager* pager;
            Page_id page;
            ~Unpin() { pager->unpin_page(page, true, tick_ms()); }
        } unpin{this, page};
        Store2_page blob_page(data);
        const Store2_page* blob_page_ptr = &blob_page;
        NAVCORE_ASSERT(blob_page_ptr->tag() == Store2_page::tag_metadata);
        // read_page has checked that a tagged page fits its slot.
        uint32_t payload = blob_page.logical_size() - Store2_page::header_size;
        uint32_t next_ref = blob_page.word(Store2_page::metadata_next_offset);
        uint32_t count = blob_page.word(Store2_page::metadata_count_offset);
        if (first) {
            // The expected size comes from the file: reserve no more than
            // the file can hold.
            uint64_t bound = pages_in_file * payload;
            // The first page's count sizes the reservation, capped at what the file's pages could
            // carry. With 3 pages of 4080 payload bytes, even a count of 4294967295 reserves at
            // most 12240 bytes.
            buffer.reserve(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(count, buffer.size()), bound)));
            first = false;
        }
        // The last page of a chain carries count bytes, and they must fit in its payload.
        if (next_ref == 0 && count > payload) store_error(s, "metadata chain error");
        // Pages that have a successor give their whole payload and the last gives only count. With
        // 4080-byte payloads, 5000 bytes arrive as 4080 and then 920.
        uint32_t take = next_ref != 0 ? payload : count;
        buffer.append(reinterpret_cast<const char*>(data) + Store2_page::header_size, take);
        // Links are resolved within this database; a link of 0 ends the chain.
        page = resolve_page_ref(next_ref, db);
    }
    auto parsed = Shared_ptr<Json::Value>(new Json::Value);
    NAVCORE_ASSERT(parse_metadata(buffer, *parsed));
    // Replaces the placeholder metadata made by fresh_header().
    s.header.metadata = parsed;
}

// The scan and the close run under one hold of the mutex, so no pin can arrive between them.
bool Store2_pager::close_unless_pinned(uint32_t db) {
    Mutex_hold lock(*this);
    for (const auto& entry : pages_)
        if (page_id_db_slot(entry.first) == db && entry.second.ref_count > 0) return false;
    close(db);
    return true;
}

// Drops every page of the database, pinned or not, closes the file and frees the slot. db 0 means
// the caller's current database.
void Store2_pager::close(uint32_t db) {
    Mutex_hold lock(*this);
    if (db == 0) db = current_db();
    uint32_t still_pinned = 0;
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (page_id_db_slot(it->first) != db) {
            ++it;
            continue;
        }
        Page_state& ps = it->second;
        if (ps.ref_count > 0) ++still_pinned;
        // Buffers waiting in the cache belong to this database too: take
        // them back so that they go now, not when the cache is squeezed.
        if (!ps.buffer)
            ps.buffer = static_pointer_cast<Page_buffer>(
                Cache_manager::instance().dequeue_buffer(Weak_ptr<Managed_buffer>(ps.weak_buffer)));
        // Discarding writes a dirty page back first, then frees its buffers instead of caching
        // them.
        release_page(ps, true);
        if (last_state_ == &it->second) last_state_ = nullptr, last_page_ = 0;
        it = pages_.erase(it);
    }
    if (still_pinned)
        platform::log_printf("Store2_pager::close(%u): %u pages still pinned; their pointers are invalid now", db,
                             still_pinned);
    // Asserts that the slot is still in use, so closing the same database twice fails here.
    Db_slot& s = checked_slot(db);
    if (s.file) {
        if (s.file->is_open()) s.file->close();
        s.file.reset();
    }
    // The slot itself stays (its number is never given again); what the
    // database brought goes with it.
    s.header.metadata.reset();
    s.free = true;
    open_slots_.erase(db);
    // Only the calling thread's current db is cleared. Other threads that still name this index
    // are refused by valid_slot on their next pin.
    set_current_db(0);
}

// Values at most 0xFFFFFF are taken as bare page indexes and joined with the current database.
// Larger values are returned as they are.
Page_id Store2_pager::qualify_page_id(Page_id page) {
    if (page > 0xFFFFFF) return page;
    return make_page_id(current_db(), page);
}

// Turns a stored page link into a page id within db (0 meaning the current database). Only links
// to the database itself, the default external index, are accepted, and a link of 0 resolves to 0.
Page_id Store2_pager::resolve_page_ref(uint32_t ref, uint32_t db) {
    if (ref == 0) return 0;
    if (db == 0) db = current_db();
    uint32_t ext_db_index = page_ref_ext_db_index(ref);
    NAVCORE_ASSERT(ext_db_index == default_ext_db_index);
    return make_page_id(db, page_ref_page_index(ref));
}

// Creates the state the first time a page is asked for. The last lookup is remembered, and every
// erase from pages_ clears that memory.
Store2_pager::Page_state& Store2_pager::page_state(Page_id page) {
    if (last_state_ && last_page_ == page) return *last_state_;
    auto [it, inserted] = pages_.try_emplace(page);
    if (inserted) {
        it->second.page = page;
        it->second.last_use = tick_ms();
    }
    last_page_ = page;
    last_state_ = &it->second;
    return it->second;
}

// lock_state 0 is free, 1 is shared and 2 is exclusive for owner. Shared locks keep no holder
// count: any read is granted, any write is refused (even an upgrade by the same transaction), and
// the lock ends when unpin drops the pin count to 0. An exclusive lock admits only its owner's
// transaction, for reads and writes.
bool Store2_pager::try_lock(Page_id page, bool write, Txn_id txn) {
    Mutex_hold lock(*this);
    Page_state& ps = page_state(page);
    switch (ps.lock_state) {
    case 0:
        ps.lock_state = write ? 2 : 1;
        if (write) ps.owner = txn;
        return true;
    case 1:
        return !write;
    case 2:
        return ps.owner == txn;
    default:
        NAVCORE_ASSERT(false);
        return false;
    }
}

// Blocks until try_lock succeeds. On timeout the waiting transaction is rolled back and
// E_txn_aborted is thrown.
void Store2_pager::lock(Page_id page, bool write, Txn_id txn) {
    page = qualify_page_id(page);
    if (txn == invalid_txn_id) txn = current_txn();
    Mutex_hold lock(*this);
    if (try_lock(page, write, txn)) return;
    for (unsigned waited = 0;;) {
        platform::log_printf("Store2_pager::lock(%08x, %d, %" PRId64 "): try_lock failed, waiting for %ums", page,
                             write, txn, lock_wait_step_ms);
        // The holder of the conflicting lock needs the mutex to let it go.
        sleep_without_mutex(lock_wait_step_ms);
        waited += lock_wait_step_ms;
        if (waited >= lock_timeout_ms) {
            platform::log_printf("Store2_pager::lock(%08x, %d, %" PRId64 "): timeout, rolling back", page, write, txn);
            rollback(txn);
            throw E_txn_aborted("timeout");
        }
        // A close meanwhile took the page's state with it: a lock granted
        // now would belong to no database.
        uint32_t db = page_id_db_slot(page);
        NAVCORE_ASSERT(valid_slot(db));
        if (try_lock(page, write, txn)) return;
    }
}

// Releases every recursive hold this thread has on the pager mutex, sleeps, then takes the same
// number back. The guard restores them even when the sleep throws, so callers find the mutex held
// as before.
void Store2_pager::sleep_without_mutex(unsigned ms) {
    unsigned depth = mutex_depth_;
    mutex_depth_ = 0;
    for (unsigned i = 0; i < depth; ++i) pager_mutex_.unlock();
    struct Retake {
        Store2_pager& pager;
        unsigned depth;
        ~Retake() {
            for (unsigned i = 0; i < depth; ++i) pager.pager_mutex_.lock();
            pager.mutex_depth_ = depth;
        }
    } retake{*this, depth};
    options_.sleep(ms);
}

// Resolves the page id and transaction, refuses writes to read-only databases, takes the page
// lock, counts the pin, and loads the buffer from the cache or the file. A write pin marks the
// page dirty and keeps a shadow copy of it.
uint8_t* Store2_pager::pin_page(Page_id page, bool write, Txn_id txn) {
    page = qualify_page_id(page);
    if (txn == invalid_txn_id) txn = current_txn();
    NAVCORE_ASSERT(!write || txn != invalid_txn_id);
    Mutex_hold guard(*this);
    if (write) {
        // Refused before the lock: a change to a file that cannot be
        // written would only fail at close, and keep failing there.
        uint32_t db = page_id_db_slot(page);
        NAVCORE_ASSERT(valid_slot(db));
        if (!slots_[db]->writable) store_error(*slots_[db], "read-only database");
    }
    lock(page, write, txn);
    Page_state& ps = page_state(page);
    // The pin is counted before any loading, so the catch below has a single state to undo.
    ++ps.ref_count;
    try {
        // A released page may still sit in the cache manager; its weak pointer is used to take the
        // buffer back before reading the file again.
        if (!ps.buffer) {
            ps.buffer = static_pointer_cast<Page_buffer>(
                Cache_manager::instance().dequeue_buffer(Weak_ptr<Managed_buffer>(ps.weak_buffer)));
            if (!ps.buffer) {
                ps.io_pending = true;
                read_page(page);
            }
        }
        if (write) {
            ps.dirty = true;
            // Only the first write pin takes a copy. It holds the page as it was before the
            // transaction changed it, and rollback puts it back.
            if (!ps.shadow_buffer) ps.shadow_buffer = new_buffer(page, ps.buffer->data());
        }
    } catch (...) {
        // The caller does not unpin after a failed pin: undo the pin and
        // its shared lock here.
        Page_state& failed = page_state(page);
        --failed.ref_count;
        failed.io_pending = false;
        // Only a shared lock is given back; an exclusive lock stays with its transaction.
        if (failed.ref_count == 0 && failed.lock_state == 1) failed.lock_state = 0;
        throw;
    }
    ps.last_use = tick_ms();
    return ps.buffer->data();
}

// Lowers the pin count and records the caller's time as the last use. A clean page with no pins
// left goes to the cache, or is freed when discard is set. A dirty page stays loaded until it is
// written back.
void Store2_pager::unpin_page(Page_id page, bool discard, uint32_t time) {
    page = qualify_page_id(page);
    Mutex_hold guard(*this);
    Page_state& ps = page_state(page);
    NAVCORE_ASSERT(ps.ref_count > 0);
    ps.last_use = time;
    if (--ps.ref_count == 0 && ps.lock_state == 1) ps.lock_state = 0;
    if (ps.ref_count == 0 && !ps.dirty) release_page(ps, discard);
}

bool Store2_pager::is_page_loaded(Page_id page) {
    page = qualify_page_id(page);
    Mutex_hold guard(*this);
    // A lookup only: page_state() would make a state for every page asked.
    auto it = pages_.find(page);
    if (it == pages_.end()) return false;
    return it->second.buffer || !it->second.weak_buffer.expired();
}

// Writes a dirty page back and drops its shadow copy, then frees the buffer or hands it to the
// cache manager. weak_buffer is kept only in the cached case, so pin_page can find the buffer
// there.
void Store2_pager::release_page(Page_state& ps, bool discard) {
    if (!ps.buffer) return;
    if (ps.dirty) {
        write_page(ps.page, ps.buffer->data());
        ps.shadow_buffer.reset();
    }
    if (discard) {
        ps.weak_buffer.reset();
        ps.buffer.reset();
    } else {
        Cache_manager::instance().enqueue_buffer(std::move(ps.buffer));
        ps.buffer.reset();
    }
}

// Reads one whole page slot from the file, checks its size and checksum unless it is tagged
// unchecked, and installs the buffer in the page's state.
void Store2_pager::read_page(Page_id page) {
    uint32_t db = page_id_db_slot(page), index = page_id_page_index(page);
    NAVCORE_ASSERT(valid_slot(db));
    const Db_slot& s = *slots_[db];
    NAVCORE_ASSERT(index != 0);  // page index 0 never names a page
    Shared_ptr<Page_buffer> buffer = new_buffer(page, nullptr);
    uint32_t page_size = s.header.page_size;
    uint64_t offset = page_file_offset(s.header.header_size, page_size, index);
    int64_t got = unbuffered_read(s.file.get(), offset, buffer->data(), page_size);
    if (got != page_size) {
        platform::log_printf(
            "Store2_pager::read_page(page %u at file offset %" PRIu64
            "): unbuffered_read error (db.header.page_size %u, unbuffered_read returned %" PRId64 ")",
            index, offset, page_size, got);
        store_error(s, "unbuffered_read error");
    }
    Store2_page header(buffer->data());
    // Pages tagged unchecked are taken without the size and checksum tests.
    if (header.tag() != Store2_page::tag_unchecked) {
        // A damaged size exponent must not take the checksum (or anyone
        // after it) beyond the slot.
        if (header.logical_size() > page_size) {
            platform::log_printf("Store2_pager::read_page(): page %u claims %u bytes in a %u byte slot", index,
                                 header.logical_size(), page_size);
            store_error(s, "page size error");
        }
        if (page_checksum(buffer->data(), header.logical_size()) != header.checksum()) {
            platform::log_printf("Store2_pager::read_page(): checksum mismatch");
            store_error(s, "checksum error");
        }
    }
    Page_state& ps = page_state(page);
    if (!ps.io_pending) platform::log_printf("Store2_pager::read_page(): concurrent io was already completed");
    ps.io_pending = false;
    if (ps.buffer) platform::log_printf("Store2_pager::read_page(): buffer already exists; replacing");
    ps.buffer = buffer;
    // The weak pointer lets pin_page find this buffer in the cache after it has been released.
    ps.weak_buffer = buffer;
}

// Allocates a buffer of the database's page size and copies source into it when one is given. The
// buffer owns the memory and returns it to the allocator.
Shared_ptr<Page_buffer> Store2_pager::new_buffer(Page_id page, const uint8_t* source) {
    NAVCORE_ASSERT(valid_slot(page_id_db_slot(page)));
    uint32_t size = slots_[page_id_db_slot(page)]->header.page_size;
    auto* data = static_cast<uint8_t*>(allocator_->allocate(size));
    Shared_ptr<Page_buffer> buffer;
    try {
        buffer.reset(new Page_buffer(data, size, allocator_));
    } catch (...) {
        allocator_->deallocate(data, size);
        throw;
    }
    if (source) std::memcpy(data, source, size);
    return buffer;
}

// Stores the page's checksum little-endian in its first four bytes, then writes the whole slot and
// marks the page clean.
void Store2_pager::write_page(Page_id page, uint8_t* buffer) {
    NAVCORE_ASSERT(valid_slot(page_id_db_slot(page)));
    const Db_slot& db = *slots_[page_id_db_slot(page)];
    // A damaged size exponent must not take the checksum beyond the slot.
    Store2_page header(buffer);
    // Example: a page claiming 8192 bytes in a 4096-byte slot is checksummed over 4096.
    uint32_t logical = std::min(header.logical_size(), db.header.page_size);
    store_u32le(buffer, page_checksum(buffer, logical));
    uint64_t file_offset = page_file_offset(db.header.header_size, db.header.page_size, page_id_page_index(page));
    NAVCORE_ASSERT(db.header.page_size == unbuffered_write(db.file, file_offset, buffer, db.header.page_size));
    page_state(page).dirty = false;
}

// Clears the transaction as the thread's current one and restores the shadow copy of every dirty
// page it owns, releasing its locks. The transaction log is then read once to verify it and, if
// that succeeds, once more to apply it. Errors are logged and never thrown, since lock() calls
// this just before it throws its own abort.
void Store2_pager::rollback(Txn_id txn) {
    try {
        if (txn == invalid_txn_id) txn = current_txn();
        set_current_txn(invalid_txn_id);
        Mutex_hold guard(*this);
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            // Only exclusive locks set owner, so these are the pages the transaction wrote.
            if (it->second.owner != txn || !it->second.dirty) continue;
            NAVCORE_ASSERT(it->second.shadow_buffer);
            Page_state& ps = it->second;
            ps.buffer = ps.shadow_buffer;
            ps.weak_buffer = ps.shadow_buffer;
            ps.shadow_buffer.reset();
            ps.lock_state = 0;
            ps.dirty = false;
            // Clean and unpinned now: its buffer belongs in the cache like
            // any other released page.
            if (ps.ref_count == 0) release_page(ps, false);
        }
        std::string log_path = txn_log_path(options_.txn_log_folder, txn);
        bool verified = false;
        // The log is opened anew for each pass, so each pass reads from the start.
        if (std::FILE* log = fopen_utf8(log_path.c_str(), "rb")) {
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(log, std::fclose);
            verified = verify_txn_log_entry(log, verify_txn_log);
        }
        if (verified) {
            if (std::FILE* log = fopen_utf8(log_path.c_str(), "rb")) {
                std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(log, std::fclose);
                verify_txn_log_entry(log, apply_txn_log);
            }
        }
    } catch (const std::exception& e) {
        platform::log_printf("Store2_pager::rollback(%" PRId64 "): failed: %s", txn, e.what());
    } catch (...) {
        platform::log_printf("Store2_pager::rollback(%" PRId64 "): failed", txn);
    }
}

// Reads every entry of the log under the pager mutex and logs it. With apply_txn_log, a second
// line that includes the database path is logged as well.
bool Store2_pager::verify_txn_log_entry(std::FILE* file, int op) {
    NAVCORE_ASSERT(op == verify_txn_log || op == apply_txn_log);
    Mutex_hold guard(*this);
    return read_txn_log(file, [op](const Txn_log_entry& e) {
        platform::log_printf(
            "Store2_pager::verify_txn_log_entry(): txn %" PRId64 ", db_page_count %u, page_index %u, page_data_length %u",
            e.txn, e.db_page_count, e.page_index, e.page_data_length);
        if (op == apply_txn_log)
            platform::log_printf(
                "Store2_pager::apply_txn_log_entry(): txn %" PRId64
                ", db_page_count %u, db_path %s, page_index %u, page_data_length %u",
                e.txn, e.db_page_count, e.db_path.c_str(), e.page_index, e.page_data_length);
    });
}

}  // namespace navcore
