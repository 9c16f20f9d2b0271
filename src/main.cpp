#include "base/huge_pages.h"
#include "base/settings_store.h"
#include "pages/form1.h"
#include "shell/desktop.h"
#include "shell/qt_platform.h"
#include "shell/wizard.h"

#include <QApplication>

namespace {
int run(int argc, char* argv[])
{
    QtPlatformChoice platform(argc, argv);
    QApplication app(argc, argv);
    platform.forget();
    QApplication::setApplicationName(QStringLiteral("Quillborne"));
    // The installed menu entry: the Wayland app id, and what docks match the
    // windows to (its StartupWMClass is the X11 class, the name above).
    QGuiApplication::setDesktopFileName(QStringLiteral("example.velmoran.Orvessa"));
    // The program ends only when a page is closed or "Exit" is pressed, also
    // while every page is hidden for a moment between two pages.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDesktop desktop;
    SettingsStore settings;
    Wizard wizard(desktop, settings, QCoreApplication::applicationDirPath());
    StartWizard(wizard);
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
