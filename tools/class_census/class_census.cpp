// class-census: what a program linked like the real one registers.
//
//   class-census                 one line per class record: key, parent key,
//                                abstract or concrete, and "by-name" (found
//                                by findClass) or "refused" (its key was
//                                taken; reached only through its record)
//   class-census --check FILE    compares the registry with the census FILE,
//                                prints each difference and one summary line;
//                                exit 1 on a difference
//   class-census --update-pending FILE
//                                sets the pending marks of FILE to what is
//                                registered now and prints each change (the
//                                lines of record-only and own keys are left
//                                as they are; run --check afterwards)
//   class-census --build FILE    builds every concrete registered key by
//                                name, each in a child process that checks
//                                the object's class, destroys it and exits
//                                normally (leak check included); exit 1 when
//                                a child fails. Keys marked no-build in FILE
//                                are skipped with their reason.
//   class-census --globals FILE  runs start-up and exit in a child process and
//                                compares the global objects made before main
//                                and torn down at exit with the list FILE
//                                (global_objects.cpp); exit 1 on a difference
//
// The census file: one class record a line,
//   KEY PARENT abstract|concrete GROUP [pending] [record-only] [own] [no-build] [-- text]
// "pending": the class is not built yet, so the key must not be registered.
// "record-only": the record never enters the registry (its key belongs to the
// class the name finds); it counts as a record, not as a key.
// "own": a key of the project's own, not of the product's class table; the
// text says why it exists. "no-build": --build skips the key; the text says
// why. '#' starts a comment line.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "census_file.h"
#include "global_objects.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEvent.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CObject.h"

namespace {

using zozodi::CClassInfo;

struct CensusLine {
    int lineNo = 0;
    std::string key, parent, kind, group, text;
    bool pending = false, recordOnly = false, own = false, noBuild = false;
};

const char* kindOf(const CClassInfo* record) { return record->isAbstract() ? "abstract" : "concrete"; }
const char* parentKey(const CClassInfo* record) {
    return record->parent() ? record->parent()->name : "-";
}

bool readCensus(const std::string& path, std::vector<CensusLine>& lines) {
    bool ok = true;
    const bool read = census::forEachCensusLine(path, [&](int lineNo, std::string& raw, std::string text) {
        CensusLine line;
        line.lineNo = lineNo;
        line.text = std::move(text);
        std::istringstream fields(raw);
        fields >> line.key >> line.parent >> line.kind >> line.group;
        std::string mark;
        bool lineOk = !line.group.empty() && (line.kind == "abstract" || line.kind == "concrete");
        while (fields >> mark) {
            if (mark == "pending") line.pending = true;
            else if (mark == "record-only") line.recordOnly = true;
            else if (mark == "own") line.own = true;
            else if (mark == "no-build") line.noBuild = true;
            else lineOk = false;
        }
        if ((line.own || line.noBuild) && line.text.empty()) lineOk = false;
        if (!lineOk) {
            std::printf("%s:%d: expected KEY PARENT abstract|concrete GROUP [pending] [record-only] [own] "
                        "[no-build] [-- text] (own and no-build need the text)\n",
                        path.c_str(), lineNo);
            ok = false;
            return;
        }
        lines.push_back(line);
    });
    return read && ok;
}

std::vector<const CClassInfo*> registeredRecords() {
    std::vector<const CClassInfo*> records;
    if (const auto* registry = zozodi::CClassRegistry::global())
        for (int i = 0; i < registry->count(); ++i) records.push_back(registry->at(i));
    return records;
}

int list() {
    for (const auto* record : registeredRecords())
        std::printf("%s %s %s by-name\n", record->name, parentKey(record), kindOf(record));
    for (const auto* record : zozodi::refused_class_records())
        std::printf("%s %s %s refused\n", record->name, parentKey(record), kindOf(record));
    return 0;
}

// Counts what it is handed.
class CountingHandler : public zozodi::CEventHandler {
public:
    void handle(zozodi::CRefPtr<zozodi::CEvent>& event) override {
        std::printf("mainEQ held a \"%s\" before the program started: static initialisers post nothing\n",
                    event->getClass()->name);
        ++count;
    }
    int count = 0;
};

// The main queue before the program starts: no handler, no event.
int mainQueueDifferences() {
    zozodi::CEventQueue& queue = zozodi::mainEQ();
    if (queue.classCount() != 0) {
        std::printf("mainEQ has handlers for %d classes before the program started: static initialisers "
                    "install none\n",
                    queue.classCount());
        return 1;
    }
    std::vector<const CClassInfo*> events;
    const CClassInfo* eventBase = zozodi::findClass("zozodi.event");
    for (const auto* record : registeredRecords())
        if (record != eventBase && zozodi::isDerivedFrom(record, eventBase)) events.push_back(record);
    zozodi::CRefPtr<CountingHandler> counter(new CountingHandler);
    zozodi::CRefPtr<zozodi::CEventHandler> handler(counter.get());
    queue.installHandler(handler, static_cast<int>(events.size()), events.data());
    queue.dispatch();
    queue.uninstallHandler(handler, 0, nullptr);
    return counter->count;
}

int check(const std::string& path) {
    int differences = mainQueueDifferences();
    std::vector<CensusLine> lines;
    if (!readCensus(path, lines)) ++differences;
    const char* file = path.c_str();

    std::map<std::string, const CensusLine*> byKey;  // the line that names the class found by name
    for (const auto& line : lines) {
        if (line.recordOnly) continue;
        if (!byKey.emplace(line.key, &line).second) {
            std::printf("%s:%d: \"%s\" is listed twice; a key has one class found by name (mark the other "
                        "record-only)\n",
                        file, line.lineNo, line.key.c_str());
            ++differences;
        }
    }
    for (const auto& line : lines) {
        if (line.recordOnly && byKey.find(line.key) == byKey.end()) {
            std::printf("%s:%d: \"%s\" is record-only but no line names the class that its key finds\n", file,
                        line.lineNo, line.key.c_str());
            ++differences;
        }
    }

    for (const auto& [key, line] : byKey) {
        const CClassInfo* record = zozodi::findClass(key.c_str());
        if (line->pending) {
            if (record) {
                std::printf("\"%s\" is registered but marked pending in %s (line %d): remove its pending mark "
                            "(class-census --update-pending sets every mark)\n",
                            key.c_str(), file, line->lineNo);
                ++differences;
            }
            continue;
        }
        if (!record) {
            if (line->own)
                std::printf("\"%s\" is on the project's own list in %s (line %d) but is not registered: remove "
                            "its line, or register the class again\n",
                            key.c_str(), file, line->lineNo);
            else
                std::printf("\"%s\" is not registered but %s (line %d) has no pending mark for it: register it "
                            "as spelled there, or mark it pending while its class is not built (class-census "
                            "--update-pending sets every mark)\n",
                            key.c_str(), file, line->lineNo);
            ++differences;
            continue;
        }
        if (line->parent != parentKey(record)) {
            std::printf("\"%s\" is registered with parent \"%s\", %s (line %d) says \"%s\"\n", key.c_str(),
                        parentKey(record), file, line->lineNo, line->parent.c_str());
            ++differences;
        }
        if (line->kind != kindOf(record)) {
            std::printf("\"%s\" is registered %s, %s (line %d) says %s\n", key.c_str(), kindOf(record), file,
                        line->lineNo, line->kind.c_str());
            ++differences;
        }
    }

    const auto records = registeredRecords();
    int abstractRegistered = 0;
    for (const auto* record : records) {
        if (record->isAbstract()) ++abstractRegistered;
        if (byKey.find(record->name) == byKey.end()) {
            std::printf("\"%s\" (parent \"%s\", %s) is registered but not in %s: add its line (with own and the "
                        "reason it exists when the product's class table does not name it), or correct the "
                        "key\n",
                        record->name, parentKey(record), kindOf(record), file);
            ++differences;
        }
    }
    const auto refused = zozodi::refused_class_records();
    for (const auto* record : refused) {
        std::printf("\"%s\" (parent \"%s\") was registered twice: the second record was refused and the class "
                    "is not found by that name; give it its own key, or declare it with "
                    "ZOZODI_REGISTER_CLASS_RECORD_ONLY and mark it record-only in %s\n",
                    record->name, parentKey(record), file);
        ++differences;
    }

    int censusRecords = 0, censusAbstract = 0, pending = 0;
    std::set<std::string> censusKeys;
    for (const auto& line : lines) {
        if (line.own) continue;
        ++censusRecords;
        censusKeys.insert(line.key);
        if (line.kind == "abstract") ++censusAbstract;
        if (line.pending) ++pending;
    }
    std::printf("registered %zu records, %zu keys, %d abstract; census: %d records, %zu keys, %d abstract; "
                "pending %d\n",
                records.size() + refused.size(), records.size(), abstractRegistered, censusRecords,
                censusKeys.size(), censusAbstract, pending);
    return differences == 0 ? 0 : 1;
}

// The line with its pending mark set or taken away.
std::string withPending(const std::string& raw, bool pending) {
    const auto dashes = raw.find(" -- ");
    std::string head = raw.substr(0, dashes);
    const std::string tail = dashes == std::string::npos ? "" : raw.substr(dashes);
    // The end of the fourth field (the subsystem); marks follow it.
    size_t end = 0;
    for (int field = 0; field < 4; ++field) {
        end = head.find_first_not_of(" \t", end);
        end = head.find_first_of(" \t", end);
        if (end == std::string::npos) end = head.size();
    }
    std::istringstream marks(head.substr(end));
    std::string rest, mark;
    while (marks >> mark)
        if (mark != "pending") rest += " " + mark;
    return head.substr(0, end) + (pending ? " pending" : "") + rest + tail;
}

int updatePending(const std::string& path) {
    std::vector<CensusLine> lines;
    if (!readCensus(path, lines)) return 1;
    std::map<int, const CensusLine*> byLine;
    for (const auto& line : lines)
        if (!line.own && !line.recordOnly) byLine[line.lineNo] = &line;
    std::ifstream in(path);
    std::string raw, text;
    int lineNo = 0, changes = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const auto it = byLine.find(lineNo);
        if (it != byLine.end()) {
            const bool pending = zozodi::findClass(it->second->key.c_str()) == nullptr;
            if (pending != it->second->pending) {
                raw = withPending(raw, pending);
                std::printf("%s:%d: \"%s\" %s\n", path.c_str(), lineNo, it->second->key.c_str(),
                            pending ? "is not registered: marked pending" : "is registered: pending mark removed");
                ++changes;
            }
        }
        text += raw + "\n";
    }
    in.close();
    if (changes > 0) {
        std::ofstream out(path, std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "class-census: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d pending marks changed\n", changes);
    return 0;
}

// In the child: builds one key, checks its class and destroys it.
[[noreturn]] void buildOne(const CClassInfo* record) {
    zozodi::CObject* object = zozodi::BuildByName(record->name);
    if (!object) {
        std::printf("\"%s\": BuildByName gave no object\n", record->name);
        std::exit(3);
    }
    if (object->getClass() != record) {
        std::printf("\"%s\": the object's class is \"%s\", not the registered record\n", record->name,
                    object->getClass() ? object->getClass()->name : "(none)");
        std::exit(4);
    }
    zozodi::destroyInstance(record, object);
    std::fflush(stdout);
    std::exit(0);
}

int build(const std::string& path) {
    std::vector<CensusLine> lines;
    if (!readCensus(path, lines)) return 1;
    std::map<std::string, const CensusLine*> skip;
    for (const auto& line : lines)
        if (line.noBuild && !line.recordOnly) skip[line.key] = &line;

    int built = 0, failed = 0, skipped = 0;
    // The children run side by side, a few at a time: each one's exit (with
    // the sanitizers' leak check) costs far more than its build, and the keys
    // are independent.
    const unsigned slots = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::map<pid_t, const CClassInfo*> running;
    const auto reapOne = [&]() -> bool {
        int status = 0;
        const pid_t child = waitpid(-1, &status, 0);
        if (child < 0) return false;
        const auto it = running.find(child);
        if (it == running.end()) return true;
        const CClassInfo* record = it->second;
        running.erase(it);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++built;
            return true;
        }
        ++failed;
        if (WIFSIGNALED(status))
            std::printf("\"%s\": building and destroying it ended the process with signal %d\n", record->name,
                        WTERMSIG(status));
        else
            std::printf("\"%s\": building and destroying it ended the process with exit status %d (see the "
                        "report above)\n",
                        record->name, WEXITSTATUS(status));
        return true;
    };
    for (const auto* record : registeredRecords()) {
        if (record->isAbstract()) {
            if (zozodi::BuildByName(record->name)) {
                std::printf("\"%s\" is abstract but BuildByName gave an object\n", record->name);
                ++failed;
            }
            continue;
        }
        if (const auto it = skip.find(record->name); it != skip.end()) {
            std::printf("\"%s\" skipped: %s\n", record->name, it->second->text.c_str());
            ++skipped;
            continue;
        }
        while (running.size() >= slots && reapOne()) {
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("class-census: fork");
            while (!running.empty() && reapOne()) {
            }
            return 1;
        }
        if (child == 0) buildOne(record);
        running.emplace(child, record);
    }
    while (!running.empty() && reapOne()) {
    }
    std::printf("built and destroyed %d classes by name, %d failed, %d skipped\n", built, failed, skipped);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return list();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--build") == 0) return build(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--update-pending") == 0) return updatePending(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--globals") == 0) return checkGlobalObjects(argv[2]);
    std::fprintf(stderr,
                 "usage: class-census [--check FILE | --update-pending FILE | --build FILE | --globals FILE]\n");
    return 2;
}
