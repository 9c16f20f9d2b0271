#pragma once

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
