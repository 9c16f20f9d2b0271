#include "output/save_text_to_file.h"

#include "base/call_while_waiting.h"
#include "base/failure.h"
#include "base/file_exists.h"
#include "output/write_calls.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// Small enough that writing one slice never keeps the windows waiting.
constexpr qsizetype sliceBytes = 1024 * 1024;
// Small pieces are gathered up to this size, so that a text held in many
// pieces does not cost a system call each; larger ones are written as they are.
constexpr qsizetype bufferBytes = 64 * 1024;
constexpr qsizetype ownWriteBytes = bufferBytes / 4;
// The disk is set to work every so many bytes, so that forcing the file to
// disk at the end has only the last of them left to wait for.
constexpr qint64 writebackBytes = 16 * 1024 * 1024;
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

QString overwriteQuestion(const QString& path)
{
    return QStringLiteral("Are you sure you wish to overwrite ") + path + QStringLiteral(" ?");
}

[[noreturn]] void fail(const QString& path, int error)
{
    throw Failure(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")
                  + QString::fromLocal8Bit(std::strerror(error)));
}

// The name the text goes to: a symbolic link is followed, so that the link
// stays and its target gets the text.
QByteArray targetOf(const QString& path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return QFile::encodeName(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return QFile::encodeName(info.isSymLink() ? path : info.filePath());
}

// A hidden name beside the target that no file has yet (checked on making it).
QByteArray temporaryBeside(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target.first(slash + 1) + '.' + target.sliced(slash + 1) + '.';
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// One file open for writing. Every call's result is checked: a call cut by a
// signal is made again, a short write goes on with the rest, and any other
// failure is thrown as the save's failure, naming the path the user gave.
class Output {
public:
    Output(WriteCalls& calls, const QString& path, const std::function<void()>& yield)
        : calls_(calls), path_(path), yield_(yield)
    {
        buffer_.reserve(bufferBytes);
    }
    ~Output() { abandon(); }

    // The errno of a failed open, or 0.
    int open(const QByteArray& name, int flags, mode_t mode)
    {
        do
            fd_ = calls_.open(name.constData(), flags | O_WRONLY | O_CLOEXEC, mode);
        while (fd_ < 0 && errno == EINTR);
        return fd_ < 0 ? errno : 0;
    }

    void keepMode(mode_t mode)
    {
        while (calls_.fchmod(fd_, mode & 07777) < 0)
            failUnlessInterrupted();
    }

    void writeText(const TextSource& source)
    {
        source([this](QByteArrayView piece) {
            while (!piece.isEmpty()) {
                const QByteArrayView slice = piece.first(std::min(piece.size(), sliceBytes));
                put(slice);
                piece = piece.sliced(slice.size());
                if (yield_)
                    yield_();
            }
        });
        put(lineEnd);
        writeAll(buffer_);
        buffer_.resize(0);
    }

    // Forcing the file to disk can take long; it runs on a thread of its own
    // while the windows are kept alive. Whatever that thread throws is brought
    // back here and thrown on. When the program ends meanwhile, the thread is
    // left to finish by itself (it holds only the descriptor and the static
    // call layer) and the file is abandoned as after any failure, so closing
    // never waits for the disk.
    void sync()
    {
        struct Outcome {
            int error = 0;
            std::exception_ptr thrown;
        };
        WriteCalls* calls = &calls_;
        const int fd = fd_;
        const Outcome outcome = callWhileWaiting(
            [calls, fd] {
                Outcome result;
                try {
                    int synced;
                    do
                        synced = calls->fsync(fd);
                    while (synced < 0 && errno == EINTR);
                    result.error = synced < 0 ? errno : 0;
                } catch (...) {
                    result.thrown = std::current_exception();
                }
                return result;
            },
            yield_, {}, OnProgramEnd::Leave);
        if (outcome.thrown)
            std::rethrow_exception(outcome.thrown);
        if (outcome.error)
            fail(path_, outcome.error);
    }

    // Gives an unnamed file its name.
    void link(const QByteArray& name)
    {
        while (calls_.link(fd_, name.constData()) < 0)
            failUnlessInterrupted();
    }

    // A close is never made again: the descriptor is gone whatever it says.
    // Cut by a signal, it has lost nothing that was not already forced to disk.
    void close()
    {
        const int result = calls_.close(std::exchange(fd_, -1));
        if (result < 0 && errno != EINTR)
            fail(path_, errno);
    }

    // Closes after a failure; the first failure is the one reported.
    void abandon() noexcept
    {
        if (fd_ < 0)
            return;
        try {
            calls_.close(std::exchange(fd_, -1));
        } catch (...) {
        }
    }

private:
    void put(QByteArrayView bytes)
    {
        if (buffer_.size() + bytes.size() > bufferBytes || bytes.size() >= ownWriteBytes) {
            writeAll(buffer_);
            buffer_.resize(0);
        }
        if (bytes.size() >= ownWriteBytes)
            writeAll(bytes);
        else
            buffer_.append(bytes);
    }

    void writeAll(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const size_t size = size_t(std::min<qsizetype>(bytes.size(), SSIZE_MAX));
            const ssize_t written = calls_.write(fd_, bytes.data(), size);
            if (written > 0) {
                bytes = bytes.sliced(written);
                startWriteback(written);
            }
            else if (written == 0)
                fail(path_, ENOSPC);  // nothing taken and no reason given: no room
            else
                failUnlessInterrupted();
        }
    }

    void startWriteback(qint64 written)
    {
        written_ += written;
        if (written_ - handedToDisk_ >= writebackBytes) {
            calls_.startWriteback(fd_, off_t(handedToDisk_), off_t(written_ - handedToDisk_));
            handedToDisk_ = written_;
        }
    }

    void failUnlessInterrupted() const
    {
        if (errno != EINTR)
            fail(path_, errno);
    }

    WriteCalls& calls_;
    const QString& path_;
    const std::function<void()>& yield_;
    QByteArray buffer_;
    qint64 written_ = 0;       // bytes written so far
    qint64 handedToDisk_ = 0;  // of them, those the disk was set to work on
    int fd_ = -1;
};

void removeQuietly(WriteCalls& calls, const QByteArray& name) noexcept
{
    try {
        while (calls.unlink(name.constData()) < 0 && errno == EINTR) {}
    } catch (...) {
    }
}

// The text goes to a new file in the target's folder that gets a name only
// once all of it is forced to disk: where the system can, the file has no name
// until then, so that even a program killed meanwhile leaves nothing behind.
// A new target gets that name at once; an old one is replaced by renaming over
// it. Whatever fails on the way, the old file stays as it was and nothing new
// remains. Returns 0, or the errno of the open when no file can be made there.
int replaceFile(WriteCalls& calls, const QString& path, const QByteArray& target,
                const struct stat* old, const TextSource& source,
                const std::function<void()>& yield)
{
    static const bool unnamedFilesCanBeLinked = ::access("/proc/self/fd", X_OK) == 0;
    const qsizetype slash = target.lastIndexOf('/');
    Output file(calls, path, yield);
    int error = unnamedFilesCanBeLinked
                    ? file.open(slash < 0 ? "." : target.first(slash + 1), O_TMPFILE, 0666)
                    : EOPNOTSUPP;
    const bool unnamed = error == 0;
    QByteArray named;  // the name given to the new file, once it has one
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        for (int attempt = 0; attempt < 100 && named.isEmpty(); ++attempt) {
            const QByteArray name = temporaryBeside(target);
            error = file.open(name, O_CREAT | O_EXCL, 0666);
            if (!error)
                named = name;
            else if (error != EEXIST)
                break;
        }
    }
    if (error)
        return error;
    try {
        if (old)
            file.keepMode(old->st_mode);
        file.writeText(source);
        file.sync();
        if (unnamed) {
            const QByteArray name = old ? temporaryBeside(target) : target;
            file.link(name);
            named = name;
        }
        file.close();
        while (named != target && calls.rename(named.constData(), target.constData()) < 0) {
            if (errno != EINTR)
                fail(path, errno);
        }
    } catch (...) {
        file.abandon();
        if (!named.isEmpty())
            removeQuietly(calls, named);
        throw;
    }
    return 0;
}

// The bytes the source holds, counted without keeping them.
qint64 sizeOf(const TextSource& source, const std::function<void()>& yield)
{
    qint64 size = lineEnd.size();
    source([&](QByteArrayView piece) {
        size += piece.size();
        if (yield)
            yield();
    });
    return size;
}

// A file whose folder takes no new files, or a device or a pipe, can only be
// written in place, so a failure there leaves the old content lost. For a
// file, the room is checked first (its own blocks count, since it is cut),
// so that a full disk at least fails before anything is cut.
void writeInPlace(WriteCalls& calls, const QString& path, const QByteArray& target,
                  const struct stat& old, const TextSource& source,
                  const std::function<void()>& yield)
{
    const bool regular = S_ISREG(old.st_mode);
    struct statvfs room {};
    if (regular && ::statvfs(target.constData(), &room) == 0) {
        const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize)
                            + qint64(old.st_blocks) * 512;
        if (sizeOf(source, yield) > free)
            fail(path, ENOSPC);
    }
    Output file(calls, path, yield);
    if (const int error = file.open(target, O_TRUNC, 0))
        fail(path, error);
    file.writeText(source);
    if (regular)
        file.sync();
    file.close();
}
}

bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask,
                    const std::function<void()>& yield)
{
    static PosixWriteCalls posix;
    return SaveTextToFile(source, path, ask, yield, posix);
}

bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask,
                    const std::function<void()>& yield, WriteCalls& calls)
{
    if (FileExists(path) && !ask(overwriteQuestion(path)))
        return false;
    // A nul would cut the name short.
    if (path.isEmpty() || path.contains(QChar::Null))
        fail(path, path.isEmpty() ? ENOENT : EINVAL);
    const QByteArray target = targetOf(path);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        fail(path, EISDIR);
    // Renaming would replace even a file that may not be written.
    if (exists && ::access(target.constData(), W_OK) != 0)
        fail(path, errno);
    if (exists && !S_ISREG(old.st_mode)) {
        writeInPlace(calls, path, target, old, source, yield);
        return true;
    }
    const int error = replaceFile(calls, path, target, exists ? &old : nullptr, source, yield);
    if (!error)
        return true;
    if (exists && (error == EACCES || error == EPERM))
        writeInPlace(calls, path, target, old, source, yield);
    else
        fail(path, error);
    return true;
}
