// media_fixtures.h - where the image and sound tests find the files that the
// build made for them, and a count of the process's open descriptors.
#pragma once

#include <dirent.h>

#include <string>

inline std::string fixture(const std::string &name)
{
    return std::string(VANTREL_FIXTURES) + "/" + name;
}

inline int open_descriptors()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (readdir(dir))
        ++count;
    closedir(dir);
    return count;
}
