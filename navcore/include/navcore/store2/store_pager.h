#pragma once
// Store2_pager: the engine's only gateway to map database files. It opens
// databases into numbered slots, checks their headers, reads their metadata
// and hands out pinned page bytes by Page_id. Unpinned clean pages keep
// their buffers in the cache manager's queue, so pinning a recently used
// page again costs no file read; the cache manager decides how much memory
// they may hold.
//
// Every operation takes pager_mutex_ (reentrant); metadata(),
// qualify_page_id() and resolve_page_ref() read without it. A page-lock
// wait lets go of the mutex while it sleeps, so that the holder of the
// conflicting lock can release it meanwhile.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <json/value.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/engine_file.h"
#include "navcore/named_mutex.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/store_buffer_alloc.h"

namespace navcore {

using Txn_id = int64_t;
constexpr Txn_id invalid_txn_id = 0;

// The memory of one page: a chunk of the pager's allocator, returned to it
// when the last reference goes (which may be in the cache manager's queue,
// after the pager itself is gone, hence the shared allocator).
class Page_buffer final : public Managed_buffer {
public:
    Page_buffer(uint8_t* data, uint32_t size, Shared_ptr<Store_buffer_alloc> allocator)
        : data_(data), size_(size), allocator_(std::move(allocator)) {}
    ~Page_buffer() override { allocator_->deallocate(data_, size_); }
    size_t size() const override { return size_; }
    uint8_t* data() const { return data_; }

private:
    uint8_t* data_;
    uint32_t size_;
    Shared_ptr<Store_buffer_alloc> allocator_;
};

struct Db_header {
    uint32_t page_size = 0;
    uint32_t header_size = 0;
    uint32_t first_metadata_page = 1;
    Db_id db_id = Db_id::make_new();
    // {"version": 1, "uuid": db_id.text()} until the file's metadata is read.
    Shared_ptr<Json::Value> metadata;
};

class Store2_pager : public Managed_cache {
public:
    static constexpr uint32_t default_rtree_root_page_index = 2;
    static constexpr uint32_t default_keyword_btree_root_page_index = 4;
    static constexpr uint32_t default_parent_keyword_btree_root_page_index = 5;
    static constexpr uint32_t default_source_id_map_btree_root_page_index = 6;

    // Seams for tests: where files come from, how the page-lock wait
    // sleeps, and the folder (a device path) that holds transaction logs.
    struct Options {
        Engine_file_factory open_file = open_engine_file;
        std::function<void(unsigned ms)> sleep;
        std::string txn_log_folder = ".";
    };

    Store2_pager();
    explicit Store2_pager(Options options);
    ~Store2_pager() override;

    std::string name() const override { return "pager"; }
    size_t shrink(size_t) override { return 0; }

    // The slot of the database already open under `path` or another name
    // of the same file (same_file_key), else a new slot that becomes the
    // calling thread's current database.
    // Bad files fail with E_assertion_failed or E_store_db_error and leave
    // no slot in use.
    uint32_t open(const std::string& path, bool writable);
    // db 0: the calling thread's current database.
    void close(uint32_t db);
    // A database is found under any name of its file (same_file_key): '\'
    // or '/', relative or absolute, in any letter case.
    uint32_t find_db(const std::string& path);
    bool is_file_opened(const std::string& path);
    // What names a file for the pager: the Linux path the platform layer
    // opens for `path` ('\' or '/', the program folder for a relative path,
    // letter case as on disk), without "." and ".." steps.
    static std::string same_file_key(const std::string& path);
    bool is_opened(uint32_t db);
    std::unordered_set<uint32_t> opened_dbs();
    std::string db_file_name(uint32_t db);
    Shared_ptr<Json::Value> metadata(uint32_t db);
    // File size / page size - 1, taken at open.
    uint32_t page_count(uint32_t db);
    uint32_t page_size(uint32_t db);
    // Pins not yet unpinned, over every page: what searches left pinned.
    uint32_t pin_count();
    // Closes the database unless a page of it is pinned (false then, and
    // the database stays open): the check and the close are one step.
    bool close_unless_pinned(uint32_t db);

    // The page's page_size bytes, valid until the matching unpin_page.
    // txn 0: the thread's current transaction; writing needs one, and a
    // database opened writable (else E_store_db_error "read-only database",
    // before any lock is taken).
    uint8_t* pin_page(Page_id page, bool write = false, Txn_id txn = invalid_txn_id);
    // `discard` drops the buffer instead of queueing it in the cache.
    void unpin_page(Page_id page, bool discard, uint32_t time);
    // Whether the page's bytes are in memory: pinned, or unpinned and still
    // waiting in the cache manager's queue (a pin then reads no file).
    bool is_page_loaded(Page_id page);

    // A bare page index (at most 0xFFFFFF) gets the thread's current slot.
    Page_id qualify_page_id(Page_id page);
    // In-file reference -> page id (0 -> 0); db 0 is the current database.
    Page_id resolve_page_ref(uint32_t ref, uint32_t db);

    bool try_lock(Page_id page, bool write, Txn_id txn);
    // Waits 100 ms at a time, without the pager mutex; after 5,000 ms rolls
    // the transaction back and throws E_txn_aborted("timeout").
    void lock(Page_id page, bool write, Txn_id txn);
    // Restores the pages the transaction changed and drops its exclusive
    // locks, then verifies and applies the transaction's log when there is
    // one; never throws (failures are logged).
    void rollback(Txn_id txn);
    // One pass (verify_txn_log or apply_txn_log) over an open log file.
    // Entries are only reported: neither pass changes a page, the database
    // or the log. True unless the file cannot be read at all.
    bool verify_txn_log_entry(std::FILE* file, int op);

    uint32_t current_db();
    void set_current_db(uint32_t db);
    Txn_id current_txn();
    void set_current_txn(Txn_id txn);

private:
    struct Db_slot {
        bool free = false;
        uint32_t index = 0;
        std::string path;
        std::string key;  // same_file_key(path)
        std::unique_ptr<Engine_file> file;
        bool writable = false;
        uint32_t page_count = 0;
        Db_header header;
    };
    struct Page_state {
        Page_id page = 0;
        Shared_ptr<Page_buffer> buffer;
        Weak_ptr<Page_buffer> weak_buffer;
        Shared_ptr<Page_buffer> shadow_buffer;
        uint32_t last_use = 0;
        uint32_t lock_state = 0;  // 0 none, 1 shared, 2 exclusive
        uint32_t ref_count = 0;
        Txn_id owner = invalid_txn_id;
        bool dirty = false;
        bool io_pending = false;
    };
    struct Thread_record {
        Txn_id txn = invalid_txn_id;
        uint32_t db = 0;
    };

    // Holds pager_mutex_ and counts how deep its holder has entered it, so
    // that a lock wait can leave it entirely while it sleeps.
    class Mutex_hold {
    public:
        explicit Mutex_hold(Store2_pager& pager) : pager_(pager) {
            pager_.pager_mutex_.lock();
            ++pager_.mutex_depth_;
        }
        ~Mutex_hold() {
            --pager_.mutex_depth_;
            pager_.pager_mutex_.unlock();
        }
        Mutex_hold(const Mutex_hold&) = delete;
        Mutex_hold& operator=(const Mutex_hold&) = delete;

    private:
        Store2_pager& pager_;
    };

    bool valid_slot(uint32_t db) const;
    Db_slot& checked_slot(uint32_t db);  // checks valid_slot(db)
    Db_header fresh_header();
    Thread_record& thread_record();
    Page_state& page_state(Page_id page);
    // Throws when every slot a page id can name has been handed out.
    void check_free_slot(const std::string& path) const;
    void read_header(Db_slot& slot);
    void read_metadata(uint32_t db);
    void read_page(Page_id page);
    Shared_ptr<Page_buffer> new_buffer(Page_id page, const uint8_t* source);
    void release_page(Page_state& ps, bool discard);
    void write_page(Page_id page, uint8_t* data);
    void store_error(const Db_slot& slot, const char* reason);
    // options_.sleep with pager_mutex_ left at every depth the calling
    // thread holds it, and taken again as deep afterwards.
    void sleep_without_mutex(unsigned ms);

    Options options_;
    uint64_t serial_;  // names this pager in the threads' records
    std::unordered_map<Page_id, Page_state> pages_;
    Page_id last_page_ = 0;
    Page_state* last_state_ = nullptr;
    Shared_ptr<Store_buffer_alloc> allocator_;
    Named_mutex pager_mutex_{"Store2_pager::pager_mutex_"};
    unsigned mutex_depth_ = 0;  // of the thread holding pager_mutex_; only it reads this
    // Slots are only ever appended and never reused.
    std::vector<std::unique_ptr<Db_slot>> slots_;
    std::unordered_set<uint32_t> open_slots_;
    // Each thread's current database and transaction for this pager; the
    // nodes stay put, so threads cache a pointer to theirs.
    std::mutex records_mutex_;
    std::unordered_map<std::thread::id, Thread_record> records_;
};

// One read (write) of `count` bytes at `offset`; E_fail when the file is
// unusable or the seek fails.
int64_t unbuffered_read(Engine_file* file, uint64_t offset, void* buffer, size_t count);
int64_t unbuffered_write(Engine_file* file, uint64_t offset, const void* buffer, size_t count);

}  // namespace navcore
