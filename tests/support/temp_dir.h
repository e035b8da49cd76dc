#pragma once
// A fresh temporary folder for one test, removed with everything in it when
// the object goes out of scope.
#include <filesystem>
#include <string>

namespace navtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file below the folder (creating its folders) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// A file's bytes; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

}  // namespace navtest
