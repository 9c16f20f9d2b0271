#include "base/huge_pages.h"
#include "base/settings_store.h"
#include "base/waiting.h"
#include "db/connection.h"
#include "shell/desktop.h"
#include "shell/wizard.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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
    const int code = run(argc, argv);
    // Our own clean-up is done: the pages are gone and the settings written.
    // A login or a statement given up on may still wait in the driver for a
    // server that never answers; the libraries' clean-up at exit would meet
    // it, so the process ends here without it.
    if (LoginsInDriver() > 0 || CallsLeftRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
