#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

// A folder on a 64 KiB tmpfs holding "old.xml" with the given content and a
// "filler" that takes every byte left, as on a full disk. Mounting needs root;
// where it cannot be done, mounted() is false and the test skips.
class FullFolder {
public:
    explicit FullFolder(const QByteArray& old)
        : mounted_(geteuid() == 0
                   && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                              MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0)
    {
        // Unbuffered: the old content must be in before the filler takes the rest.
        QFile kept(filePath("old.xml")), filler(filePath("filler"));
        const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
        if (mounted_ && kept.open(mode) && kept.write(old) == old.size() && filler.open(mode))
            while (filler.write(QByteArray(512, 'f')) > 0) {}
    }
    ~FullFolder()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool mounted_;
};
