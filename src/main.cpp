#include "base/huge_pages.h"
#include "base/settings_store.h"
#include "shell/desktop.h"
#include "shell/wizard.h"

#include <QApplication>

namespace {
int run(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillborne"));
    // The program ends only when a page is closed or "Exit" is pressed, also
    // while every page is hidden for a moment between two pages.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDesktop desktop;
    SettingsStore settings;
    Wizard wizard(desktop, settings, QCoreApplication::applicationDirPath());
    wizard.start();
    if (wizard.ended())
        return 0;
    return QApplication::exec();
}
}

int main(int argc, char* argv[])
{
    StartWithHugePages(argv);
    return LeaveProcess(run(argc, argv));
}
