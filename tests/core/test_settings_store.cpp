#include "base/settings_store.h"
#include "non_root.h"

#include <QDir>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void valuesAreTextAndMissingKeysGiveTheirDefault()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.path());
        const QString app = Settings::application, sec = Settings::section;
        QCOMPARE(store.read(app, sec, "MyServer", "localhost"), QStringLiteral("localhost"));
        QCOMPARE(store.read(app, sec, "MyUser"), QString());

        store.write(app, sec, "MyServer", "");
        // An existing key holding the empty text is not missing.
        QCOMPARE(store.read(app, sec, "MyServer", "localhost"), QString());

        const QString awkward = QStringLiteral("p;a=s\"s} w#ö😀\\");
        store.write(app, sec, "MyPassword", awkward);
        store.write(app, sec, "MyPort", "3306");
        SettingsStore again(dir.path());
        QCOMPARE(again.read(app, sec, "MyPassword"), awkward);
        QCOMPARE(again.read(app, sec, "MyPort", "1"), QStringLiteral("3306"));
        // Another section of the same application is separate.
        QCOMPARE(again.read(app, "Other", "MyPort", "x"), QStringLiteral("x"));
        QCOMPARE(store.filePath(app), dir.path() + "/Velmoran.ini");
    }

    void theFileIsReadableByItsOwnerOnly()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.path() + "/config");
        store.write(Settings::application, Settings::section, "MyPassword", "secret");
        QFile file(store.filePath(Settings::application));
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);

        // A file left readable by others is made private again on the next write.
        file.setPermissions(file.permissions() | QFile::ReadOther | QFile::ReadGroup);
        store.write(Settings::application, Settings::section, "MyUser", "me");
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("[Orvessa]"));
    }

    void anUnreadableFileIsNeverWrittenOver()
    {
        RUN_WITHOUT_ROOT();
        QTemporaryDir dir;
        const QString app = Settings::application, sec = Settings::section;
        // Written by hand: the settings layer keeps what it wrote itself in
        // memory for the rest of the process.
        const QByteArray before = "[Orvessa]\nMyServer=127.0.0.1\nMyPort=3307\n";
        QFile file(dir.filePath("Velmoran.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        const auto content = [&file] {
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            file.close();
            return bytes;
        };
        QVERIFY(file.setPermissions(QFile::Permissions()));

        // A run that meets the file unreadable sees the defaults and leaves it be.
        SettingsStore run(dir.path());
        QCOMPARE(run.read(app, sec, "MyServer", "localhost"), QStringLiteral("localhost"));
        run.write(app, sec, "MyServer", "localhost");
        run.write(app, sec, "MyUser", "typed");
        QCOMPARE(file.permissions(), QFile::Permissions());
        // Made readable again during the run, it is still left alone.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        run.write(app, sec, "MyServer", "other");
        QCOMPARE(content(), before);

        // Unreadable only from a write on (no read before): not written either.
        QVERIFY(file.setPermissions(QFile::WriteOwner));
        SettingsStore(dir.path()).write(app, sec, "MyUser", "late");
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(content(), before);
    }

    void aFolderWhereTheFileBelongsKeepsItsMode()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.path());
        const QString path = store.filePath(Settings::application);
        QVERIFY(QDir(dir.path()).mkdir("Velmoran.ini"));
        const QFile::Permissions mode = QFileInfo(path).permissions();
        QCOMPARE(store.read(Settings::application, Settings::section, "MyPort", "3306"),
                 QStringLiteral("3306"));
        store.write(Settings::application, Settings::section, "MyPort", "3307");
        QCOMPARE(QFileInfo(path).permissions(), mode);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
