#include "base/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Creates the file empty and private before anything is written into it, so
// the password never sits in a file that others can read, not even briefly.
void ensurePrivateFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.open(QIODevice::WriteOnly);
        file.close();
    }
    if (file.permissions() != ownerOnly)
        file.setPermissions(ownerOnly);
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
    QSettings settings(filePath(application), QSettings::IniFormat);
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

void SettingsStore::write(const QString& application, const QString& section,
                          const QString& key, const QString& value)
{
    const QString path = filePath(application);
    ensurePrivateFile(path);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(section);
        settings.setValue(key, value);
        settings.sync();
    }
    ensurePrivateFile(path);
}
