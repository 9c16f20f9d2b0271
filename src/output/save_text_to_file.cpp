#include "output/save_text_to_file.h"

#include "shell/core/failure.h"
#include "shell/core/file_exists.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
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

void writeText(QFileDevice& file, const QString& path, const TextSource& source)
{
    const QByteArray bytes = source();
    writeAll(file, path, bytes.constData(), bytes.size());
    writeAll(file, path, "\r\n", 2);
}

// A regular file is written beside the target and renamed over it only once
// all of it is written, so a failure keeps the old file and leaves no part.
void replaceFile(const QString& path, const TextSource& source)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    writeText(file, path, source);
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

// A device or a pipe cannot be replaced by renaming; it is written in place.
void writeInPlace(const QString& path, const TextSource& source)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw cannotWrite(path, file.errorString());
    writeText(file, path, source);
}
}

bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask)
{
    if (FileExists(path) && !ask(overwriteQuestion(path)))
        return false;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        writeInPlace(path, source);
    else
        replaceFile(path, source);
    return true;
}
