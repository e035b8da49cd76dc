// Global objects: the journal that a checker reads (made, kept, gone, in
// order, with each object's value) and the poisoning of an object's storage
// once it has gone.
#include "navcore/global_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace probe {

struct Probe {
    explicit Probe(int n) : n(n) {}
    int n;
};

// The expected journal lines read "probe 1", so the text after "=" comes from this function.
std::string global_object_value(const Probe& probe) { return "probe " + std::to_string(probe.n); }

}  // namespace probe

namespace {

// The journal written to a pipe while `body` runs.
template <class Body>
std::string journalOf(Body body) {
    // The write end is unset before it is closed, and closing it lets the read loop end at
    // end-of-file. Objects made in body are destroyed before it returns, so their "gone" lines
    // reach the pipe.
    int fds[2];
    if (::pipe(fds) != 0) return "(no pipe)";
    navcore::write_global_objects_to(fds[1]);
    body();
    navcore::write_global_objects_to(-1);
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    return text;
}

// Objects are made in declaration order and destroyed in reverse when the lambda ends. The kept
// object is journaled as kept and never as gone.
TEST(GlobalObject, JournalNamesEachObjectWithItsValueAndTheTeardownInReverse) {
    const std::string journal = journalOf([] {
        navcore::Global_object<probe::Probe> first("probe.first", 1);
        navcore::Global_object<probe::Probe> second("probe.second", 2);
        EXPECT_EQ(second->n, 2);
        navcore::kept_global_object("probe.kept", new probe::Probe(3));
    });
    const size_t first = journal.find("made probe.first = probe 1\n");
    const size_t second = journal.find("made probe.second = probe 2\n");
    const size_t kept = journal.find("kept probe.kept = probe 3\n");
    const size_t secondGone = journal.find("gone probe.second\n");
    const size_t firstGone = journal.find("gone probe.first\n");
    ASSERT_NE(first, std::string::npos) << journal;
    ASSERT_NE(second, std::string::npos) << journal;
    ASSERT_NE(kept, std::string::npos) << journal;
    ASSERT_NE(secondGone, std::string::npos) << journal;
    ASSERT_NE(firstGone, std::string::npos) << journal;
    EXPECT_LT(first, second);
    EXPECT_LT(second, kept);
    EXPECT_LT(kept, secondGone);
    EXPECT_LT(secondGone, firstGone);
    EXPECT_EQ(journal.find("gone probe.kept"), std::string::npos) << journal;
}

#if defined(__SANITIZE_ADDRESS__)
// The placement object lives in static storage, so the memory stays valid after the destructor
// runs; the only error the read can hit is the poisoning the destructor applied.
TEST(GlobalObjectDeathTest, UseAfterTeardownIsReported) {
    EXPECT_DEATH(
        {
            alignas(navcore::Global_object<probe::Probe>) static unsigned char
                storage[sizeof(navcore::Global_object<probe::Probe>)];
            auto* object = new (storage) navcore::Global_object<probe::Probe>("probe.dead", 4);
            object->~Global_object();
            volatile int n = object->get().n;
            (void)n;
        },
        "use-after-poison");
}
#endif

}  // namespace
