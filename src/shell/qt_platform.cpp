/*
 * Chooses the X11 (xcb) Qt platform for a Wayland session that also offers an X display, unless
 * the user already named a platform in QT_QPA_PLATFORM or with -platform/--platform. The
 * constructor sets the variable when a choice was made. forget() removes it again only if it was
 * set here, so a value the user gave is never touched.
 */
#include "shell/qt_platform.h"

#include <QtGlobal>
#include <cstring>

QByteArray QtPlatformToAskFor(const std::function<QByteArray(const char*)>& variable, int argc,
                              char** argv)
{
    if (!variable("QT_QPA_PLATFORM").isEmpty())
        return {};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    }
    const bool wayland = !variable("WAYLAND_DISPLAY").isEmpty()
                      || variable("XDG_SESSION_TYPE") == "wayland";
    if (wayland && !variable("DISPLAY").isEmpty())
        return "xcb";
    return {};
}

QtPlatformChoice::QtPlatformChoice(int argc, char** argv)
{
    const QByteArray platform =
        QtPlatformToAskFor([](const char* name) { return qgetenv(name); }, argc, argv);
    if (!platform.isEmpty())
        asked_ = qputenv("QT_QPA_PLATFORM", platform);
}

void QtPlatformChoice::forget()
{
    if (asked_)
        qunsetenv("QT_QPA_PLATFORM");
    asked_ = false;
}
