// fault.h - make exactly one of the library's calls into SDL fail, and see the
// order in which the wrapped calls ran.
//
// A wrapper (wrap_*.cpp) asks fault::take("SDL_Init") before it passes the
// call on: while a failure is armed for that name it returns the call's
// failure value instead. Every wrapped call, failed or not, is logged.
#pragma once

#include <string>
#include <vector>

namespace fault {

void fail_next(const std::string &call, int times = 1); // arm `times` failures of `call`
bool take(const char *call);                             // logs the call; true when it must fail
const std::vector<std::string> &calls();                 // wrapped calls since the last clear
void clear();                                            // disarm everything, empty the log

} // namespace fault
