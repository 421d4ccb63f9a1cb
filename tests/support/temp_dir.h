// temp_dir.h - a fresh folder for the files a test writes, removed with
// everything in it when the test is done, and the reading of a whole file.
#pragma once

#include <stdlib.h>
#include <unistd.h> // getpid

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace temp_dir_detail {

struct Made {
    std::string path;
    pid_t owner; // the process that made it
};

// The folders still standing, never destroyed so that the exit handler finds
// them whole.
inline std::mutex &made_lock()
{
    static std::mutex &lock = *new std::mutex;
    return lock;
}

inline std::vector<Made> &made()
{
    static std::vector<Made> &list = *new std::vector<Made>;
    return list;
}

// At exit, removes the folders this process made and has not removed: a
// process that ends in exit() without unwinding (a death test's child, the
// console model stopping at a bad script) leaves nothing behind. A forked
// child leaves its parent's folders alone.
inline void remove_left_at_exit()
{
    std::lock_guard<std::mutex> guard(made_lock());
    for (const Made &m : made()) {
        std::error_code ignored;
        if (m.owner == getpid())
            std::filesystem::remove_all(m.path, ignored);
    }
}

inline void keep(const std::string &path)
{
    std::lock_guard<std::mutex> guard(made_lock());
    static const bool registered = atexit(remove_left_at_exit) == 0;
    (void)registered;
    made().push_back({path, getpid()});
}

inline void forget(const std::string &path)
{
    std::lock_guard<std::mutex> guard(made_lock());
    std::vector<Made> &list = made();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Made &m) { return m.path == path && m.owner == getpid(); }),
               list.end());
}

} // namespace temp_dir_detail

class TempDir {
public:
    explicit TempDir(const std::string &tag = "vantrel")
    {
        std::string pattern = "/tmp/" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("TempDir: no temporary folder");
        path_ = pattern;
        temp_dir_detail::keep(path_);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        temp_dir_detail::forget(path_);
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
