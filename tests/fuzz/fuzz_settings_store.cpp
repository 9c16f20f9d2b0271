// A settings file of any bytes is read without harm, and a value written
// into it reads back as written.
#include "base/settings_store.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static int run = 0;
    FuzzedDataProvider input(data, size);
    const QString value = QString::fromStdString(input.ConsumeRandomLengthString(256));
    const char* const keys[] = {"MyServer", "MyUser", "MyPassword", "MyDatabase", "MyPort", "ShowAgain"};
    const QString key = QString::fromLatin1(keys[input.ConsumeIntegralInRange(0, 5)]);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    // A name of its own each run: Qt keeps settings files it has read in a
    // cache that a rewrite within the same millisecond could leave stale.
    const QString application = QStringLiteral("Velmoran%1").arg(++run);
    SettingsStore store(folder.path());
    {
        QFile file(store.filePath(application));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(bytes.data(), qint64(bytes.size()));
    }
    for (const char* k : keys)
        store.read(application, Settings::section, QString::fromLatin1(k), QStringLiteral("d"));
    store.write(application, Settings::section, key, value);
    if (store.read(application, Settings::section, key, QStringLiteral("missing")) != value)
        std::abort();
    QFile::remove(store.filePath(application));
    return 0;
}
