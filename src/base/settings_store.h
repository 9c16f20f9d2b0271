#pragma once

#include <QSet>
#include <QString>
#include <memory>

class QSettings;

// Per-user text settings, addressed by application name, section and key.
// Each application name is one INI file in the user's configuration folder
// ("Velmoran" -> Velmoran.ini), each section one group of that file. Writes
// reach the file at once. The file holds the password in plain text, so it is
// kept readable and writable by its owner only. A file that is there but cannot
// be read (or a folder in its place) is never written in that run: writing
// would replace the values it holds with the few this run knows.
class SettingsStore {
public:
    // folder: where the INI files live; empty means the user's configuration folder.
    explicit SettingsStore(QString folder = {});
    ~SettingsStore();

    QString read(const QString& application, const QString& section,
                 const QString& key, const QString& defaultValue = {}) const;
    void write(const QString& application, const QString& section,
               const QString& key, const QString& value);

    QString filePath(const QString& application) const;

private:
    bool mayWrite(const QString& path) const;

    QString folder_;
    mutable QSet<QString> unreadable_;  // files seen unreadable in this run
};

// The names this program keeps its values under.
namespace Settings {
inline const QString application = QStringLiteral("Velmoran");
inline const QString section = QStringLiteral("Orvessa");
}
