#include "base/huge_pages.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
const char* const variable = "GLIBC_TUNABLES";
const char* const setting = "glibc.malloc.hugetlb=1";
}

void StartWithHugePages(char* argv[])
{
    const char* current = std::getenv(variable);
    if (current && std::strcmp(current, setting) == 0) {
        unsetenv(variable);  // in effect
        return;
    }
    if (current)
        return;  // someone else's settings win
    setenv(variable, setting, 1);
    execv("/proc/self/exe", argv);
    unsetenv(variable);  // could not start again: go on as we are
}
