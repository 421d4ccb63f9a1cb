// descriptors.h - a count of the process's open descriptors, for the tests
// that check that a call leaves none behind.
#pragma once

#include <dirent.h>

inline int open_descriptors()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (readdir(dir))
        ++count;
    closedir(dir);
    return count;
}
