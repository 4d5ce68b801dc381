#pragma once

// Benchmarks that need a desktop run themselves again inside one of tests/scripts' wrappers.

#include <unistd.h>

#include <cstdio>
#include <vector>

// Runs this program again as `script <program> <arguments…>`. Returns only when that could
// not start: the exit status to end with.
inline int runAgainUnder(const char* script, int argc, char** argv, const char* name) {
    std::vector<char*> arguments{const_cast<char*>(script)};
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    ::execv(script, arguments.data());
    std::fprintf(stderr, "%s: %s: ", name, script);
    std::perror(nullptr);
    return 1;
}
