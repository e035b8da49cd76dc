/*
 * Lists a folder lazily. find_open only records the folder; the first find_next reads every name
 * at once and sorts them; each later call fills the current-entry fields of the FindState from
 * stat. The caller owns the state from find_open until find_close deletes it. The flag is stored
 * but not read here.
 */
#include "zozodi/base/FolderSearch.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <ctime>

#include "zozodi/base/FileSystem.h"

namespace zozodi {

FindState* find_open(const CString& folder, int flag) {
    auto state = std::make_unique<FindState>();
    state->folder = folder;
    state->flag = flag;
    return state.release();
}

bool find_next(FindState* state) {
    if (!state) return false;
    if (state->first) {
        state->first = false;
        state->nativeFolder = native_path(state->folder);
        // An unreadable folder leaves names empty, so the loop below ends at once.
        if (DIR* dir = opendir(state->nativeFolder.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name(e->d_name);
                if (name != "." && name != "..") state->names.push_back(std::move(name));
            }
            closedir(dir);
        }
        std::sort(state->names.begin(), state->names.end());
    }
    while (state->next < state->names.size()) {
        const std::string& native = state->names[state->next++];
        struct stat st;
        // An entry removed since the listing is skipped.
        if (stat((state->nativeFolder + "/" + native).c_str(), &st) != 0) continue;
        CString name = CString::fromBytes(native);
        if (name.empty()) continue;  // a name that is not UTF-8 cannot be named by the program
        state->name = name;
        state->path = state->folder;
        state->path.append(name);
        state->kind = S_ISDIR(st.st_mode) ? find_kind_folder : find_kind_file;
        // An entry is read-only when no write bit is set for owner, group or others, as with mode
        // 0444.
        if ((st.st_mode & 0222) == 0) state->kind |= find_kind_read_only;
        if (native[0] == '.') state->kind |= find_kind_hidden;
        state->size = static_cast<uint64_t>(st.st_size);
        tm t{};
        time_t mtime = st.st_mtime;
        gmtime_r(&mtime, &t);
        // tm_year already counts from 1900, so the year 2024 is stored as 124. The last three
        // slots stay zero.
        int fields[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon + 1, t.tm_year, 0, 0, 0};
        std::copy(std::begin(fields), std::end(fields), state->time);
        return true;
    }
    return false;
}

void find_close(FindState* state) { delete state; }

}  // namespace zozodi
