#include "output/save_text_to_file.h"

#include "base/call_while_waiting.h"
#include "base/failure.h"
#include "base/file_exists.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Small enough that writing one slice never keeps the windows waiting.
constexpr qsizetype sliceBytes = 1024 * 1024;

QString overwriteQuestion(const QString& path)
{
    return QStringLiteral("Are you sure you wish to overwrite ") + path + QStringLiteral(" ?");
}

Failure cannotWrite(const QString& path, const QString& reason)
{
    return Failure(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + reason);
}

// A short write is retried, so that a disk that is full reports why.
void writeAll(QFileDevice& file, const QString& path, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            throw cannotWrite(path, file.errorString());
        data += written;
        size -= written;
    }
}

void writeText(QFileDevice& file, const QString& path, const TextSource& source,
               const std::function<void()>& yield)
{
    source([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const QByteArrayView slice = piece.first(std::min(piece.size(), sliceBytes));
            writeAll(file, path, slice.data(), slice.size());
            piece = piece.sliced(slice.size());
            if (yield)
                yield();
        }
    });
    writeAll(file, path, "\r\n", 2);
}

// A regular file is written beside the target and renamed over it only once
// all of it is written, so a failure keeps the old file and leaves no part.
// A folder that takes no new files leaves only the file itself: a writable one
// is then cut and written in place, keeping its mode, as a plain save would.
void replaceFile(const QString& path, const TextSource& source, const std::function<void()>& yield)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    writeText(file, path, source, yield);
    if (!callWhileWaiting([&file] { return file.commit(); }, yield))
        throw cannotWrite(path, file.errorString());
}

// A device or a pipe cannot be replaced by renaming; it is written in place.
void writeInPlace(const QString& path, const TextSource& source, const std::function<void()>& yield)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw cannotWrite(path, file.errorString());
    writeText(file, path, source, yield);
}
}

bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask,
                    const std::function<void()>& yield)
{
    if (FileExists(path) && !ask(overwriteQuestion(path)))
        return false;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        writeInPlace(path, source, yield);
    else
        replaceFile(path, source, yield);
    return true;
}
