// harness_program.cpp - the demo under the harness as a program of its own:
// the demo's main, driven by the script that VANTREL_DEMO_SCRIPT names.

#include "harness.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// Loads the script before main runs; a bad script stops the program at once.
struct ScriptFromEnvironment {
    ScriptFromEnvironment()
    {
        const char *path = getenv("VANTREL_DEMO_SCRIPT");
        if (!path)
            return;
        std::string error;
        if (!harness::load_script(path, &error)) {
            fprintf(stderr, "vantrel-demo-harness: %s\n", error.c_str());
            exit(2);
        }
    }
} script_from_environment;

} // namespace
