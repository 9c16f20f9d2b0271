#include "base/settings_store.h"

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
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
