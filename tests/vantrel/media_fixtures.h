// media_fixtures.h - where the image and sound tests find the files that the
// build made for them, and a count of the process's open descriptors.
#pragma once

#include "descriptors.h"

#include <string>

inline std::string fixture(const std::string &name)
{
    return std::string(VANTREL_FIXTURES) + "/" + name;
}
