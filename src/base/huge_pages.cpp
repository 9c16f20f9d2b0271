/*
 * Restarts the program once under glibc's huge-page tunable, and hands out buffers that get
 * huge-page alignment and advice when their size is whole huge pages.
 */
#include "base/huge_pages.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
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
    // execv returns only when the restart failed; otherwise this process image is replaced.
    execv("/proc/self/exe", argv);
    unsetenv(variable);  // could not start again: go on as we are
}

char* AllocateBlock(std::size_t size)
{
    // aligned_alloc needs a size that is a multiple of the alignment: 4 MiB qualifies, 3 MiB goes
    // to malloc.
    const bool whole = size % hugePageSize == 0;
    void* bytes = whole ? std::aligned_alloc(hugePageSize, size) : std::malloc(size);
    if (!bytes)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (whole)
        madvise(bytes, size, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(bytes);
}
