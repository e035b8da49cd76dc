// class-census --globals FILE
//
// Runs the program's start-up and exit in a child process: the child reads
// the journal of global objects (navcore/global_object.h) at the start of
// main, leaves the shared events queued on mainEQ as a running program can,
// and returns, so that every global object is torn down as at the end of the
// program (under AddressSanitizer a use of an object after its teardown
// ends the child with a report). The parent compares the journal with FILE:
//
//   NAME SUBSYSTEM [pending] [kept] [unjournaled] [= VALUE] [-- text]
//
// (no mark)    made before main, with VALUE when given (the journal's words
//              for it), and torn down at exit in the reverse order of making
// kept         made before main and never torn down; the text says why
// pending      its subsystem is not built yet: nothing of that name is made
// unjournaled  it exists, but not as a journaled global object (plain data
//              that is only filled in, or made on first use); the text says
//              where and how it is checked
#include "global_objects.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "census_file.h"
#include "navcore/global_object.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/MapOpenEvents.h"

namespace {

struct GlobalLine {
    int lineNo = 0;
    std::string name, subsystem, value, text;
    bool hasValue = false, pending = false, kept = false, unjournaled = false;
};

bool readGlobals(const std::string& path, std::vector<GlobalLine>& lines) {
    bool ok = true;
    const bool read = census::forEachCensusLine(path, [&](int lineNo, std::string& raw, std::string text) {
        GlobalLine line;
        line.lineNo = lineNo;
        line.text = std::move(text);
        if (const auto equals = raw.find(" = "); equals != std::string::npos) {
            line.value = raw.substr(raw.find_first_not_of(' ', equals + 3));
            line.value.erase(line.value.find_last_not_of(" \t") + 1);
            line.hasValue = true;
            raw.resize(equals);
        }
        std::istringstream fields(raw);
        fields >> line.name >> line.subsystem;
        bool lineOk = !line.subsystem.empty();
        std::string mark;
        while (fields >> mark) {
            if (mark == "pending") line.pending = true;
            else if (mark == "kept") line.kept = true;
            else if (mark == "unjournaled") line.unjournaled = true;
            else lineOk = false;
        }
        if ((line.kept || line.unjournaled) && line.text.empty()) lineOk = false;
        if (line.pending + line.kept + line.unjournaled > 1) lineOk = false;
        if (!lineOk) {
            std::printf("%s:%d: expected NAME SUBSYSTEM [pending|kept|unjournaled] [= VALUE] [-- text] (kept and "
                        "unjournaled need the text)\n",
                        path.c_str(), lineNo);
            ok = false;
            return;
        }
        lines.push_back(line);
    });
    return read && ok;
}

// In the child: the journal to fd, then start-up is over and the program
// ends the way the real one does.
[[noreturn]] void runStartUpAndExit(int fd) {
    navcore::write_global_objects_to(fd);
    const char mainMark[] = "main\n";
    if (::write(fd, mainMark, sizeof mainMark - 1) < 0) std::_Exit(5);
    // Shared events still queued at exit: the queue lets go of them while it
    // is torn down, after or before the events' own references.
    zozodi::CEventQueue& queue = zozodi::mainEQ();
    queue.post(zozodi::activate_root_event());
    queue.post(zozodi::CRefPtr<zozodi::CEvent>(&zozodi::map_found_event()));
    queue.postDelayed(zozodi::CRefPtr<zozodi::CEvent>(&zozodi::open_map_event()), 60000);
    std::fflush(stdout);
    std::exit(0);
}

struct Journal {
    struct Made {
        std::string name, value;
        bool kept = false, beforeMain = false;
    };
    std::vector<Made> made;
    std::vector<std::string> gone;
};

Journal parseJournal(const std::string& text) {
    Journal journal;
    std::istringstream in(text);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (line == "main") {
            inMain = true;
        } else if (line.rfind("made ", 0) == 0 || line.rfind("kept ", 0) == 0) {
            Journal::Made entry;
            entry.kept = line[0] == 'k';
            entry.beforeMain = !inMain;
            std::string rest = line.substr(5);
            if (const auto equals = rest.find(" = "); equals != std::string::npos) {
                entry.value = rest.substr(equals + 3);
                rest.resize(equals);
            }
            entry.name = rest;
            journal.made.push_back(entry);
        } else if (line.rfind("gone ", 0) == 0) {
            journal.gone.push_back(line.substr(5));
        }
    }
    return journal;
}

}  // namespace

int checkGlobalObjects(const std::string& path) {
    std::vector<GlobalLine> lines;
    int differences = readGlobals(path, lines) ? 0 : 1;
    const char* file = path.c_str();

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::perror("class-census: pipe");
        return 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("class-census: fork");
        return 1;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        runStartUpAndExit(pipeFds[1]);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFSIGNALED(status))
            std::printf("start-up and exit ended with signal %d: a global object was used after its teardown "
                        "or torn down twice (see the report above)\n",
                        WTERMSIG(status));
        else
            std::printf("start-up and exit ended with exit status %d (see the sanitizer report above: a use after "
                        "teardown means an object is torn down before one that still needs it; make the one it "
                        "needs from its constructor, so that it goes later)\n",
                        WEXITSTATUS(status));
        ++differences;
    }

    const Journal journal = parseJournal(text);
    std::map<std::string, const GlobalLine*> byName;
    for (const auto& line : lines)
        if (!byName.emplace(line.name, &line).second) {
            std::printf("%s:%d: \"%s\" is listed twice\n", file, line.lineNo, line.name.c_str());
            ++differences;
        }
    std::map<std::string, int> timesMade;
    for (const auto& made : journal.made) {
        if (++timesMade[made.name] == 2) {
            std::printf("\"%s\" is made more than once: a global object is one shared instance\n",
                        made.name.c_str());
            ++differences;
        }
        const auto it = byName.find(made.name);
        const std::string shown = made.name + (made.value.empty() ? "" : " = " + made.value);
        if (it == byName.end()) {
            std::printf("\"%s\" is a global object the program makes, but %s has no line for it: add \"%s "
                        "SUBSYSTEM%s%s\" (kept needs the reason it is never torn down)\n",
                        made.name.c_str(), file, made.name.c_str(), made.kept ? " kept" : "",
                        made.value.empty() ? "" : (" = " + made.value).c_str());
            ++differences;
            continue;
        }
        const GlobalLine& line = *it->second;
        if (line.pending || line.unjournaled) {
            std::printf("\"%s\" is made but marked %s in %s (line %d): remove the mark and give the line its "
                        "value (%s)\n",
                        made.name.c_str(), line.pending ? "pending" : "unjournaled", file, line.lineNo,
                        shown.c_str());
            ++differences;
            continue;
        }
        if (!made.beforeMain) {
            std::printf("\"%s\" is made only after main started: make it before main from a static initialiser "
                        "of its owner's file (docs/platform.md, Registered classes)\n",
                        made.name.c_str());
            ++differences;
        }
        if (made.kept != line.kept) {
            std::printf("\"%s\" is %s, %s (line %d) says %s\n", made.name.c_str(),
                        made.kept ? "kept to the end (never torn down)" : "torn down at exit", file, line.lineNo,
                        line.kept ? "kept" : "torn down");
            ++differences;
        }
        if (line.hasValue && made.value != line.value) {
            std::printf("\"%s\" is made with \"%s\", %s (line %d) says \"%s\"\n", made.name.c_str(),
                        made.value.c_str(), file, line.lineNo, line.value.c_str());
            ++differences;
        }
    }
    int pending = 0, unjournaled = 0;
    for (const auto& line : lines) {
        if (line.pending) ++pending;
        if (line.unjournaled) ++unjournaled;
        if (!line.pending && !line.unjournaled && timesMade.find(line.name) == timesMade.end()) {
            std::printf("\"%s\" is not made before main but %s (line %d) lists it: make it before main from a "
                        "static initialiser of its owner (declared navcore::Global_object, or "
                        "navcore::kept_global_object when it must outlive every teardown), or mark it pending "
                        "while its subsystem is not built\n",
                        line.name.c_str(), file, line.lineNo);
            ++differences;
        }
    }

    // Teardown: the exact reverse of the making, kept objects left out.
    std::vector<std::string> expected;
    for (auto it = journal.made.rbegin(); it != journal.made.rend(); ++it)
        if (!it->kept) expected.push_back(it->name);
    for (size_t i = 0; i < expected.size() || i < journal.gone.size(); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < journal.gone.size() ? journal.gone[i] : "(nothing: the child ended)";
        if (want != got) {
            std::printf("teardown %zu at exit is \"%s\", the reverse of the making gives \"%s\": global objects "
                        "go in the reverse order of their making, each once, kept ones never\n",
                        i + 1, got.c_str(), want.c_str());
            ++differences;
            break;
        }
    }

    std::printf("global objects: %zu made before main (%d kept), %zu torn down at exit; %s: %zu lines, pending "
                "%d, unjournaled %d\n",
                journal.made.size(), static_cast<int>(journal.made.size() - expected.size()), journal.gone.size(),
                file, lines.size(), pending, unjournaled);
    return differences == 0 ? 0 : 1;
}
