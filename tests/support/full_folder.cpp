/*
 * Sets up a tiny tmpfs on a temporary folder, as root only, writes old.xml into it, and then fills
 * every byte left with a filler file, so that later writes hit a full disk; the destructor
 * detaches the mount. entries lists the file names found there.
 */
#include "full_folder.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

FullFolder::FullFolder(const QByteArray& old)
{
    const QByteArray path = QFile::encodeName(dir_.path());
    // Without root, or if the mount fails, nothing is written into the folder.
    if (geteuid() != 0 || ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                   "size=64k,mode=0700") != 0)
        return;
    mounted_ = true;
    // old.xml is written before the filler, so it has room to fit.
    QFile kept(filePath(QStringLiteral("old.xml")));
    kept.open(QIODevice::WriteOnly);
    kept.write(old);
    kept.close();
    QFile filler(filePath(QStringLiteral("filler")));
    // Unbuffered, each write reaches the filesystem at once, and the loop stops when the space
    // runs out.
    filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const QByteArray block(512, 'f');
    // Writes 512-byte blocks until a write returns 0 or -1.
    while (filler.write(block) > 0) {}
}

FullFolder::~FullFolder()
{
    // A detached unmount goes through even while something still uses the mount, and it runs
    // before the temporary folder itself is removed.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QStringList FullFolder::entries() const
{
    // Hidden files are listed as well, sorted by name.
    return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
