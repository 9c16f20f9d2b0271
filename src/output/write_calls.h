#pragma once

#include <sys/types.h>

// The system calls that saving a file makes, each as the system offers it:
// -1 (or a negative count) with errno set on failure. The writer checks every
// result; tests stand in a version that fails at a chosen call.
class WriteCalls {
public:
    virtual ~WriteCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t write(int fd, const void* data, size_t size) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fsync(int fd) = 0;
    // Asks the system to start writing `length` bytes from `offset` to disk
    // now, without waiting; only a hint, so its result is not checked: what
    // went wrong, fsync reports.
    virtual void startWriteback(int fd, off_t offset, off_t length) = 0;
    // Gives a file opened with O_TMPFILE a name (linkat); fails if the name exists.
    virtual int link(int fd, const char* name) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
};

// The real calls.
class PosixWriteCalls : public WriteCalls {
public:
    int open(const char* path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, size_t size) override;
    int fchmod(int fd, mode_t mode) override;
    int fsync(int fd) override;
    void startWriteback(int fd, off_t offset, off_t length) override;
    int link(int fd, const char* name) override;
    int close(int fd) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
};
