#include "base/file_exists.h"

#include <QDateTime>
#include <QFileInfo>

bool FileExists(const QString& path)
{
    // A nul character would only earn a warning from the file system layer.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.contains(QChar::Null))
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && info.lastModified().isValid();
}
