/*
 * Holds one skin's style sheet and folder, read by LoadSkin, and applies them through ApplyWindow
 * as the flags and the two switches set beforehand ask.
 */
#include "shell/skin_framework.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

bool SkinFramework::LoadSkin(const QString& path, const QString& schemeName)
{
    // Refused before the file is opened, so the earlier sheet and folder stay.
    if (!schemeName.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    sheet_ = QString::fromUtf8(file.readAll());
    folder_ = QFileInfo(path).absolutePath();
    return true;
}

void SkinFramework::ApplyWindow(QWidget& window) const
{
    if (imagesFromSkinFolder_)
        QDir::setSearchPaths(QStringLiteral("skin"), {folder_});
    window.setAttribute(Qt::WA_StyledBackground, (flags_ & StyledBackground) != 0);
    window.setStyleSheet(sheet_);
    if (skinLaterWindows_)
        qApp->setStyleSheet(sheet_);
}
