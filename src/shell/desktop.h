#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

enum class MessageIcon { None, Warning };
enum class MessageButtons { Ok, YesNo };  // Yes is the default button of YesNo
enum class MessageAnswer { Ok, Yes, No };

// The save dialog's settings and what it remembers between uses.
struct SaveDialog {
    QString title;
    QStringList filters;        // e.g. "XML Files (*.xml)"
    QString fileName;           // in: remembered name; out: the chosen path
    int filterIndex = 0;        // in/out: the entry shown and the one chosen last
};

// Everything modal or outside the program that a page asks of the desktop:
// message boxes, the save dialog, opening a web page and processing pending
// events. Tests put their own in its place to answer and record.
class Desktop {
public:
    virtual ~Desktop() = default;

    virtual MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                                     MessageIcon icon, MessageButtons buttons) = 0;
    // Shows the save dialog; false when the user cancelled (the dialog is then unchanged).
    virtual bool saveFileDialog(QWidget* owner, SaveDialog& dialog) = 0;
    virtual void openWebPage(const QUrl& url) = 0;
    virtual void processEvents() = 0;
    // Leaves the program's event loop; the pages are already hidden.
    virtual void endProgram() = 0;
};

// The end of the process once main's own clean-up is done: `code` for main
// to return, or, while a login or a statement given up on still waits in the
// driver for a server, the process ends here at once, since the libraries'
// clean-up at exit would meet that call.
int LeaveProcess(int code);

// The real desktop.
class QtDesktop : public Desktop {
public:
    MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                             MessageIcon icon, MessageButtons buttons) override;
    bool saveFileDialog(QWidget* owner, SaveDialog& dialog) override;
    void openWebPage(const QUrl& url) override;
    void processEvents() override;
    void endProgram() override;
};
