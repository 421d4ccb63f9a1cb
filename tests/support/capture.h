// capture.h - what a piece of code writes to standard output, byte for byte.
#pragma once

#include <functional>
#include <string>

// Runs `fn` with file descriptor 1 redirected into a temporary file and returns
// everything written there: printf, puts and direct writes alike.
std::string capture_stdout(const std::function<void()> &fn);
