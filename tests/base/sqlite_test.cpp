#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/app_directory_guard.h"
#include "support/fifo.h"
#include "support/stack_run.h"
#include "support/temp_dir.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/base/SQLiteFileGuard.h"

using namespace zozodi;

namespace {

class SQLiteTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        platform::set_log_observer([this](std::string_view l) { log.emplace_back(l); });
    }
    void TearDown() override {
        platform::set_log_observer({});
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool logged(const std::string& part) const {
        for (auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::vector<std::string> log;
};

void fill(CSQLiteDB& db, int rows) {
    ASSERT_EQ(db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"), SQLITE_OK);
    CSQLiteRecordset insert;
    ASSERT_TRUE(insert.prepare("INSERT INTO t (name) VALUES (?)", &db));
    db.begin();
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(insert.bindText(1, CString(std::string(100, char('a' + i % 26)).c_str())));
        ASSERT_EQ(insert.step(), SQLITE_DONE);
        ASSERT_TRUE(insert.reset());
    }
    EXPECT_EQ(db.commit(), SQLITE_OK);
}

TEST_F(SQLiteTest, QueriesBindingAndColumns) {
    CSQLiteDB db;
    std::filesystem::create_directories(tmp.path() / "Data");
    db.open(CString("data/settings.db"));  // '/' becomes '\' in the kept path
    ASSERT_TRUE(db.isOpen());
    EXPECT_STREQ(db.path().c_str(), "data\\settings.db");
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "Data/settings.db"));  // case ignored
    ASSERT_EQ(db.execute("CREATE TABLE settings (key TEXT, value REAL)"), SQLITE_OK);

    CSQLiteRecordset insert;
    ASSERT_TRUE(insert.prepare("INSERT INTO settings VALUES (?, ?)", &db));
    const char* hostile = "x'); DROP TABLE settings; --";
    ASSERT_TRUE(insert.bindText(1, hostile));
    ASSERT_TRUE(insert.bindDouble(2, 2.5));
    EXPECT_EQ(insert.step(), SQLITE_DONE);
    insert.close();

    CSQLiteRecordset rows("SELECT key, value, NULL AS absent FROM settings", &db);
    ASSERT_FALSE(rows.eof());
    ASSERT_EQ(rows.colCount(), 3u);
    EXPECT_STREQ(rows.colName(2).c_str(), "absent");
    EXPECT_STREQ(rows.columnText(0).c_str(), hostile);
    EXPECT_DOUBLE_EQ(rows.columnDouble(1), 2.5);
    EXPECT_EQ(rows.columnType(2), SQLITE_NULL);
    EXPECT_EQ(rows.next(), SQLITE_DONE);
    EXPECT_TRUE(rows.eof());

    CSQLiteRecordset none("SELECT key FROM settings WHERE value > 99", &db);
    EXPECT_TRUE(none.eof());
    EXPECT_EQ(none.colCount(), 0u);

    CSQLiteRecordset empty("", &db);
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.step(), SQLITE_ERROR);
    EXPECT_EQ(db.execute(""), SQLITE_ERROR);
    EXPECT_EQ(db.execute("   "), SQLITE_ERROR);
}

TEST_F(SQLiteTest, FailedStatementsFailCleanly) {
    CSQLiteDB db;
    db.open(CString("a.db"));
    CSQLiteRecordset bad("SELECT * FROM missing", &db);
    EXPECT_TRUE(bad.eof());
    EXPECT_FALSE(bad.bindInt(1, 5));
    EXPECT_FALSE(bad.bindInt64(1, 5));
    EXPECT_FALSE(bad.reset());
    EXPECT_TRUE(logged("CSQLiteRecordset::bindInt(): invalid db/statement"));
    EXPECT_EQ(bad.columnType(0), SQLITE_NULL);
    EXPECT_EQ(bad.columnInt(0), 0);

    // A step error finalizes the statement; later calls fail without touching it.
    ASSERT_EQ(db.execute("CREATE TABLE u (v INTEGER NOT NULL)"), SQLITE_OK);
    CSQLiteRecordset insert;
    ASSERT_TRUE(insert.prepare("INSERT INTO u VALUES (?)", &db));
    EXPECT_EQ(insert.step(), SQLITE_CONSTRAINT);
    EXPECT_EQ(insert.handle(), nullptr);
    EXPECT_FALSE(insert.bindInt(1, 1));
    EXPECT_EQ(insert.step(), SQLITE_ERROR);

    CSQLiteDB closed;
    EXPECT_EQ(closed.begin(), 0);
    EXPECT_NE(closed.execute("SELECT 1"), SQLITE_OK);
    EXPECT_FALSE(closed.tableExists(CString("u")));
    CSQLiteRecordset onClosed("SELECT 1", &closed);
    EXPECT_TRUE(onClosed.eof());
    EXPECT_TRUE(logged("CSQLiteDB::prepare(SELECT 1): no db"));
}

TEST_F(SQLiteTest, TableExistsForTablesOnly) {
    CSQLiteDB db;
    db.open(CString("t.db"));
    ASSERT_EQ(db.execute("CREATE TABLE bmmain (id INTEGER)"), SQLITE_OK);
    ASSERT_EQ(db.execute("CREATE INDEX idx ON bmmain (id)"), SQLITE_OK);
    ASSERT_EQ(db.execute("CREATE VIEW vw AS SELECT id FROM bmmain"), SQLITE_OK);
    ASSERT_EQ(db.execute("CREATE TEMP TABLE scratch (x)"), SQLITE_OK);
    const std::pair<const char*, bool> cases[] = {{"bmmain", true}, {"scratch", true}, {"idx", false},
                                                  {"vw", false},    {"none", false},   {"x' OR '1'='1", false}};
    for (auto [name, exists] : cases) EXPECT_EQ(db.tableExists(CString(name)), exists) << name;
}

TEST_F(SQLiteTest, CorruptPagesMoveTheDatabaseAside) {
    {
        CSQLiteDB db;
        db.open(CString("store.db"));
        fill(db, 300);
    }
    {
        // Damage the table's root page (page 2): its page type becomes invalid.
        std::fstream f(tmp.path() / "store.db", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        std::string junk(64, '\xFF');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    CSQLiteDB db;
    db.open(CString("store.db"));
    ASSERT_TRUE(db.isOpen());
    CSQLiteRecordset rows("SELECT count(*) FROM t", &db);
    EXPECT_EQ(rows.lastStep(), SQLITE_CORRUPT);
    EXPECT_TRUE(rows.eof());
    ASSERT_TRUE(db.isOpen());
    EXPECT_FALSE(db.tableExists(CString("t")));  // the new, empty database
    EXPECT_EQ(db.execute("CREATE TABLE t (id INTEGER)"), SQLITE_OK);

    std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "store.db");
    EXPECT_EQ(names[1].rfind("store.db_corrupt_", 0), 0u) << names[1];
    EXPECT_EQ(names[1].size(), std::string("store.db_corrupt_2011-03-27_0159").size());
    EXPECT_TRUE(logged("CSQLiteDB::replaceCorruptDb(store.db): corrupt database; moving to " + names[1] +
                       " (succeeded) and creating new db"));
}

// Damage SQLite finds on opening or preparing (a file that is no database,
// a truncated one, an overwritten header) is mended like a corrupt page: the
// bytes are kept aside, and the path holds a new, usable database.
TEST_F(SQLiteTest, DamagedFilesFoundOnOpeningAreMovedAside) {
    std::string valid;
    {
        CSQLiteDB db;
        db.open(CString("source.db"));
        fill(db, 300);
    }
    {
        std::ifstream in(tmp.path() / "source.db", std::ios::binary);
        valid.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(valid.size(), 8192u);
    }
    std::filesystem::remove(tmp.path() / "source.db");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a text file", std::string(8192, 'n')},
        {"truncated inside the first page", valid.substr(0, 1000)},
        {"header overwritten", std::string(100, '\0') + valid.substr(100)},
        {"signature overwritten", "SQLite format 4" + valid.substr(15)},
    };
    for (const auto& c : cases) {
        tmp.write("store.db", c.bytes);
        log.clear();
        CSQLiteDB db;
        db.open(CString("store.db"));
        ASSERT_TRUE(db.isOpen()) << c.name;
        EXPECT_EQ(db.replacements(), 1u) << c.name;
        EXPECT_EQ(db.execute("CREATE TABLE t (id INTEGER)"), SQLITE_OK) << c.name;
        EXPECT_TRUE(db.tableExists(CString("t"))) << c.name;
        std::vector<std::string> names = files();
        ASSERT_EQ(names.size(), 2u) << c.name;
        EXPECT_EQ(names[1].rfind("store.db_corrupt_", 0), 0u) << c.name << ": " << names[1];
        EXPECT_EQ(navtest::read_text(tmp.path() / names[1]), c.bytes) << c.name;
        size_t said = 0;
        for (const std::string& line : log) said += line.find("CSQLiteDB::replaceCorruptDb(store.db)") != std::string::npos;
        EXPECT_EQ(said, 1u) << c.name;
        db.close();
        std::filesystem::remove(tmp.path() / names[1]);
        std::filesystem::remove(tmp.path() / "store.db");
    }
}

// The databases hold the user's own data: a new file, and the new file that
// replaces a damaged one, are private to the user whatever the umask.
TEST_F(SQLiteTest, NewDatabasesArePrivate) {
    const mode_t umaskBefore = ::umask(0);
    tmp.write("damaged.db", std::string(8192, 'n'));
    for (const char* name : {"fresh.db", "damaged.db"}) {
        CSQLiteDB db;
        db.open(CString(name));
        ASSERT_TRUE(db.isOpen()) << name;
        EXPECT_EQ(db.execute("CREATE TABLE t (id INTEGER)"), SQLITE_OK) << name;
        struct stat st {};
        ASSERT_EQ(::stat((tmp.path() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    ::umask(umaskBefore);
}

// A second damage within the same minute gets a name of its own; the first
// file aside is never replaced.
TEST_F(SQLiteTest, SecondDamageInAMinuteKeepsBothFiles) {
    for (int i = 0; i < 2; ++i) {
        tmp.write("store.db", std::string(4096, char('a' + i)));
        CSQLiteDB db;
        db.open(CString("store.db"));
        EXPECT_TRUE(db.isOpen());
    }
    std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 3u);
    std::string first;
    std::string second;
    for (const std::string& name : names) {
        if (name == "store.db") continue;
        std::string bytes = navtest::read_text(tmp.path() / name);
        (bytes[0] == 'a' ? first : second) = name;
    }
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
}

// Every name a damaged "store.db" could be moved aside to within the next
// two minutes is taken, so the move fails.
void blockAsideNames(const navtest::TempDir& tmp) {
    for (int64_t later : {int64_t(0), int64_t(60)}) {
        const CDateTime at = CDateTime::fromUnixTime(unix_time_local() + later);
        CString name;
        name.format("store.db_corrupt_%04d-%02d-%02d_%02d%02d", at.year, at.month, at.day, at.hour, at.minute);
        tmp.write(name.str(), "taken");
        for (int n = 2; n < 100; ++n) tmp.write(CString().format("%s_%d", name.c_str(), n).str(), "taken");
    }
}

// Damage found while preparing a statement, when the damaged file cannot be
// moved aside: the statement fails with the damage SQLite reported and its
// message, not with a code made up from the connection that is gone.
TEST_F(SQLiteTest, DamageThatCannotBeMovedAsideFailsWithWhatSQLiteSaid) {
    CSQLiteDB db;
    db.open(CString("store.db"));
    fill(db, 3);
    // The table's definition becomes unreadable; the connection reads the
    // schema again at its next statement.
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE TABLE t (' WHERE "
                           "name = 't'; PRAGMA writable_schema=RESET;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    blockAsideNames(tmp);
    log.clear();
    EXPECT_EQ(db.execute("SELECT count(*) FROM t"), SQLITE_CORRUPT);
    EXPECT_EQ(db.lastError(), SQLITE_CORRUPT);
    EXPECT_NE(db.lastErrorMessage().find("malformed database schema"), std::string::npos) << db.lastErrorMessage();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.replacements(), 0u);
    EXPECT_TRUE(logged("corrupt database; moving to"));
    EXPECT_TRUE(logged("(failed) and creating new db"));
    EXPECT_TRUE(logged("giving up"));
    // The file stays where it was; a statement on the closed connection
    // says so.
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "store.db"));
    EXPECT_EQ(db.execute("SELECT 1"), SQLITE_ERROR);
    EXPECT_EQ(db.lastError(), SQLITE_ERROR);
}

// A locked database is not damaged: it stays where it is.
TEST_F(SQLiteTest, ALockedDatabaseIsLeftAlone) {
    CSQLiteDB holder;
    holder.open(CString("busy.db"));
    fill(holder, 3);
    ASSERT_EQ(holder.execute("BEGIN EXCLUSIVE"), SQLITE_OK);
    ASSERT_EQ(holder.execute("INSERT INTO t (name) VALUES ('x')"), SQLITE_OK);
    CSQLiteDB other;
    other.open(CString("busy.db"));
    CSQLiteRecordset rows("SELECT count(*) FROM t", &other);
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(other.replacements(), 0u);
    EXPECT_EQ(files(), (std::vector<std::string>{"busy.db", "busy.db-journal"}));
    rows.close();
    EXPECT_EQ(holder.commit(), SQLITE_OK);
}

// Names where a database is expected that are no database file, each left
// as it is: the loop of links took SQLite's own resolution about a megabyte
// of stack, and so did a legal chain of 35 links, which must still open.
class SQLiteNameTest : public SQLiteTest {
protected:
    void SetUp() override {
        SQLiteTest::SetUp();
        ASSERT_TRUE(navtest::make_fifo(fifo()));
        std::filesystem::create_directory(tmp.path() / "folder.db");
        std::filesystem::create_symlink("loop.db", tmp.path() / "loop.db");
        std::filesystem::create_symlink("gone.db", tmp.path() / "dangling.db");
        std::filesystem::create_symlink("/dev/zero", tmp.path() / "zero.db");
        {
            CSQLiteDB target;
            target.open(CString("target.db"));
            fill(target, 2);
        }
        std::string previous = "target.db";
        for (int i = 1; i <= 35; ++i) {
            const std::string link = "chain" + std::to_string(i) + ".db";
            std::filesystem::create_symlink(previous, tmp.path() / link);
            previous = link;
        }
    }
    std::filesystem::path fifo() const { return tmp.path() / "fifo.db"; }
    // Runs `body` as the program's threads would: the smallest stack any of
    // them has, and never waiting on the FIFO.
    void onAProgramThread(const std::function<void()>& body) {
        EXPECT_TRUE(navtest::returns_without_waiting_on(fifo(), [&] {
            EXPECT_TRUE(navtest::run_on_stack(platform::program_thread_stack_size(0), body));
        }));
    }
    struct Kind {
        mode_t type;
        ino_t inode;
        bool operator==(const Kind& o) const { return type == o.type && inode == o.inode; }
    };
    Kind kind(const char* name) const {
        struct stat st {};
        ::lstat((tmp.path() / name).c_str(), &st);
        return {st.st_mode & S_IFMT, st.st_ino};
    }
    struct Refused {
        const char* name;
        const char* reason;
    };
    const std::vector<Refused> refused = {
        {"fifo.db", "not a regular file"},
        {"folder.db", "Is a directory"},
        {"loop.db", "Too many levels of symbolic links"},
        {"dangling.db", "a symbolic link to nothing"},
        {"zero.db", "not a regular file"},
    };
    std::vector<std::string> namesMade() const {
        std::vector<std::string> names = {"dangling.db", "fifo.db", "folder.db", "loop.db", "target.db", "zero.db"};
        for (int i = 1; i <= 35; ++i) names.push_back("chain" + std::to_string(i) + ".db");
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SQLiteNameTest, ANameThatIsNoDatabaseFileIsRefusedAtOnceWithItsReasonAndLeftAsItIs) {
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        const Kind before = kind(c.name);
        bool open = true;
        std::string message;
        onAProgramThread([&] {
            CSQLiteDB db;
            db.open(CString(c.name));
            open = db.isOpen();
            message = db.lastErrorMessage();
        });
        EXPECT_FALSE(open);
        EXPECT_EQ(message, c.reason);
        EXPECT_TRUE(logged(std::string("CSQLiteDB::open(") + c.name + "): refused: " + c.reason));
        EXPECT_TRUE(kind(c.name) == before);
    }
    // The chain leads to the database, whose journal lies beside it.
    int64_t rows = -1;
    onAProgramThread([&] {
        CSQLiteDB db;
        db.open(CString("chain35.db"));
        CSQLiteRecordset count("SELECT count(*) FROM t", &db);
        if (!count.eof()) rows = count.columnInt64(0);
    });
    EXPECT_EQ(rows, 2);
    // Nothing made, moved aside or replaced.
    EXPECT_EQ(files(), namesMade());
}

// A name that changes after the program's check reaches SQLite as it is:
// SQLite's own opens neither wait on a FIFO (also read-only, as the old
// bookmark file is attached) nor resolve links on the thread's stack.
TEST_F(SQLiteNameTest, SQLiteItselfNeitherWaitsOnAFifoNorRecursesThroughLinks) {
    install_sqlite_file_guard();
    for (const char* name : {"fifo.db", "loop.db", "chain35.db"}) {
        SCOPED_TRACE(name);
        const std::string path = (tmp.path() / name).string();
        int opened = -1, attached = -1;
        onAProgramThread([&] {
            sqlite3* db = nullptr;
            opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (opened == SQLITE_OK) opened = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            db = nullptr;
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
            const std::string attach = "ATTACH DATABASE 'file:" + path + "?mode=ro' AS old";
            attached = sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
            if (attached == SQLITE_OK)
                attached = sqlite3_exec(db, "SELECT count(*) FROM old.sqlite_master", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        });
        const int expected = std::string(name) == "chain35.db" ? SQLITE_OK : SQLITE_CANTOPEN;
        EXPECT_EQ(opened, expected);
        EXPECT_EQ(attached, expected);
    }
    EXPECT_EQ(files(), namesMade());
}

}  // namespace
