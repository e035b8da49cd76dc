#pragma once
// A pager with map databases opened from memory and the dataset over it.
#include <map>
#include <memory>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"

namespace navtest {

// Files by path, served from memory.
class Memory_files {
public:
    void add(const std::string& path, std::string bytes) {
        files_[path] = std::make_shared<std::string>(std::move(bytes));
    }
    navcore::Engine_file_factory factory() {
        return [this](const std::string& path, navcore::Engine_file::Mode mode) -> std::unique_ptr<navcore::Engine_file> {
            // The pager asks with the absolute form of the path.
            for (auto& [name, bytes] : files_)
                if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
                    return mapbuild::memory_file_factory(bytes)(path, mode);
            return navcore::open_engine_file(path, mode);
        };
    }

private:
    std::map<std::string, std::shared_ptr<std::string>> files_;
};

struct Dataset_fixture {
    Memory_files files;
    navcore::Shared_ptr<navcore::Store2_pager> pager{
        new navcore::Store2_pager(navcore::Store2_pager::Options{files.factory(), nullptr})};
    navcore::Shared_ptr<navcore::Global_dataset> dataset{new navcore::Global_dataset(pager)};

    uint32_t open(const std::string& name, const mapbuild::Db_image& image) {
        files.add(name, image.bytes());
        return pager->open(name, false);
    }
    uint32_t open_empty(const std::string& name) { return open(name, mapbuild::make_metadata_db("{}")); }
};

}  // namespace navtest
