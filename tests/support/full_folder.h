#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A folder on a 64 KiB tmpfs holding "old.xml" with the given content and a
// "filler" that takes every byte left, as a full disk is. Mounting needs root;
// where it cannot be done, mounted() is false and the test skips.
class FullFolder {
public:
    explicit FullFolder(const QByteArray& old);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool mounted() const { return mounted_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};
