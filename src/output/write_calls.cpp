/*
 * Passes each system call the saving code makes straight to the POSIX call for the same job. The
 * result and errno come back untouched, so the writer's own checks see exactly what the system
 * reported.
 */
#include "output/write_calls.h"

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int PosixWriteCalls::open(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

ssize_t PosixWriteCalls::write(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

int PosixWriteCalls::fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int PosixWriteCalls::fsync(int fd)
{
    return ::fsync(fd);
}

// Without SYNC_FILE_RANGE_WRITE this hint does nothing; the later fsync still forces every byte to
// disk.
void PosixWriteCalls::startWriteback(int fd, off_t offset, off_t length)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

int PosixWriteCalls::link(int fd, const char* name)
{
    // Naming it through its descriptor would need a privilege; /proc does not.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes linkat name the open file the /proc entry points at, not the entry
    // itself.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

int PosixWriteCalls::close(int fd)
{
    return ::close(fd);
}

int PosixWriteCalls::rename(const char* from, const char* to)
{
    // std::rename replaces an existing file at `to` in one step.
    return std::rename(from, to);
}

int PosixWriteCalls::unlink(const char* path)
{
    return ::unlink(path);
}
