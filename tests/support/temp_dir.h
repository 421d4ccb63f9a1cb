// temp_dir.h - a fresh folder for the files a test writes, removed with
// everything in it when the test is done, and the reading of a whole file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

class TempDir {
public:
    explicit TempDir(const std::string &tag = "vantrel")
    {
        std::string pattern = "/tmp/" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("TempDir: no temporary folder");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }

    // Writes `bytes` to `name` in the folder and returns the file's path.
    std::string file(const std::string &name, const std::string &bytes) const
    {
        std::string where = path_ + "/" + name;
        std::ofstream(where, std::ios::binary) << bytes;
        return where;
    }

private:
    std::string path_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
