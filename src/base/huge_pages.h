#pragma once

#include <cstddef>

// A large table makes the program touch hundreds of megabytes of fresh
// memory, and where the system hands memory out in small pages, taking each
// one costs more than the work done on it. glibc's allocator asks for huge
// pages when told so before the program starts, so the program starts itself
// once more with that setting; the setting is then removed from the
// environment, so that programs it opens (a web browser) do not inherit it.
//
// Call first thing in main with main's argv. Returns normally when the
// setting is in effect or cannot be made so.
void StartWithHugePages(char* argv[]);

constexpr std::size_t hugePageSize = 2 * 1024 * 1024;

// Memory for a buffer that is filled once. A size made of whole huge pages
// is aligned to them and asked to be backed by them, so its first writes
// take one page fault per 2 MiB instead of one per 4 KiB. Throws
// std::bad_alloc when there is no memory; free it with std::free.
char* AllocateBlock(std::size_t size);
