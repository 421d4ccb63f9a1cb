// fault.cpp - the armed failures and the log of wrapped calls.

#include "fault.h"

#include <map>

namespace fault {
namespace {

std::map<std::string, int> armed;
std::vector<std::string> log;

} // namespace

void fail_next(const std::string &call, int times)
{
    armed[call] += times;
}

bool take(const char *call)
{
    log.emplace_back(call);
    auto it = armed.find(call);
    if (it == armed.end() || it->second == 0)
        return false;
    --it->second;
    return true;
}

const std::vector<std::string> &calls()
{
    return log;
}

void clear()
{
    armed.clear();
    log.clear();
}

} // namespace fault
