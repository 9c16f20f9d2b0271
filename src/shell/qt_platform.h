#pragma once

#include <QByteArray>
#include <functional>

// The Qt platform the program asks for, or empty for Qt's own choice. In a
// Wayland session that also offers X11 (XWayland) it is "xcb": a Wayland
// client cannot place its windows, and the pages are to open in the middle of
// the screen. A platform the user chose (QT_QPA_PLATFORM, or -platform
// among the arguments) is left alone, and so is a Wayland session without X11.
// `variable` reads the environment.
QByteArray QtPlatformToAskFor(const std::function<QByteArray(const char*)>& variable, int argc,
                              char** argv);

// Asks Qt for that platform while `QApplication` is made, without leaving
// the request to the programs this one starts.
class QtPlatformChoice {
public:
    QtPlatformChoice(int argc, char** argv);
    // Call once the application object exists.
    void forget();

private:
    bool asked_ = false;
};
