// trace.h - the model's register trace as a list that tests compare whole.
#pragma once

#include "mmsp2_model.h"

#include <ostream>
#include <vector>

struct Access {
    uint32_t window;
    uint32_t offset;
    uint32_t value;
    bool write;
    bool operator==(const Access &o) const
    {
        return window == o.window && offset == o.offset && value == o.value && write == o.write;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Access &a)
{
    return out << std::hex << (a.write ? "write " : "read ") << a.window << "+" << a.offset << "=" << a.value
               << std::dec;
}

// Every access since the last reset or clear, oldest first.
inline std::vector<Access> trace()
{
    std::vector<Access> all;
    mmsp2_access e;
    for (size_t i = 0; mmsp2_trace_entry(i, &e) == 0; ++i)
        all.push_back({e.window, e.offset, e.value, e.write != 0});
    return all;
}

// I/O block accesses, for short expectations.
inline Access io_read_of(uint32_t offset, uint32_t value) { return {0xC0000000u, offset, value, false}; }
inline Access io_write_of(uint32_t offset, uint32_t value) { return {0xC0000000u, offset, value, true}; }
