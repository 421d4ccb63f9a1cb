// capture.cpp - redirects descriptor 1 around a call and reads back what it got.

#include "capture.h"

#include <stdio.h>
#include <unistd.h>

#include <stdexcept>

std::string capture_stdout(const std::function<void()> &fn)
{
    // Flushes stdio first, so text printed before the call goes to the real output and not into
    // the capture.
    fflush(stdout);
    FILE *sink = tmpfile();
    if (!sink)
        throw std::runtime_error("capture_stdout: no temporary file");
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);

    fn();

    // Flushes again before restoring descriptor 1, so text that fn left buffered lands in the
    // capture.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string out;
    // The writes moved the shared offset to the end, so reading starts from the beginning.
    rewind(sink);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, sink)) > 0)
        out.append(buf, n);
    fclose(sink);
    return out;
}
