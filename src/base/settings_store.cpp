#include "base/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Creates the file empty and private before anything is written into it, so
// the password never sits in a file that others can read, not even briefly.
// Only a regular file gets the mode: whatever else stands there keeps its own.
void ensurePrivateFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.open(QIODevice::WriteOnly);
        file.close();
    }
    if (QFileInfo(path).isFile() && file.permissions() != ownerOnly)
        file.setPermissions(ownerOnly);
}

// Whether what stands at `path` can be read as our file: nothing at all
// counts, there is nothing to lose.
bool readable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    return info.isFile() && file.open(QIODevice::ReadOnly);
}
}

SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath(const QString& application) const
{
    return folder_ + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString SettingsStore::read(const QString& application, const QString& section,
                            const QString& key, const QString& defaultValue) const
{
    const QString path = filePath(application);
    if (!readable(path))
        unreadable_.insert(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

void SettingsStore::write(const QString& application, const QString& section,
                          const QString& key, const QString& value)
{
    const QString path = filePath(application);
    if (!mayWrite(path))
        return;
    ensurePrivateFile(path);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(section);
        settings.setValue(key, value);
        settings.sync();
    }
    ensurePrivateFile(path);
}

bool SettingsStore::mayWrite(const QString& path) const
{
    if (!unreadable_.contains(path) && !readable(path))
        unreadable_.insert(path);
    return !unreadable_.contains(path);
}
