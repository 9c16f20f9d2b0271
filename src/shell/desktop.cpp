/*
 * Carries out the desktop interface with Qt. The message box and the save dialog each run their
 * own modal event loop and return only once the user has answered. Web pages are handed to the
 * system's URL handler, and pending events are processed on request. LeaveProcess, called after
 * main's clean-up, either returns the exit code or ends the process at once.
 */
#include "shell/desktop.h"

#include "base/waiting.h"
#include "db/connection.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

MessageAnswer QtDesktop::messageBox(QWidget* owner, const QString& text, const QString& title,
                                    MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, text, QMessageBox::NoButton, owner);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    // An OK box reports Ok whatever closed it; in a Yes/No box any answer but Yes counts as No.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

bool QtDesktop::saveFileDialog(QWidget* owner, SaveDialog& dialog)
{
    QFileDialog box(owner, dialog.title);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    // Replacing a file is asked about when it is written, not here.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    box.setNameFilters(dialog.filters);
    // A remembered index outside the filter list leaves the dialog's own first filter selected.
    if (dialog.filterIndex >= 0 && dialog.filterIndex < dialog.filters.size())
        box.selectNameFilter(dialog.filters.at(dialog.filterIndex));
    if (!dialog.fileName.isEmpty())
        box.selectFile(dialog.fileName);
    // On cancel, or when no file came back, `dialog` is left as it was given.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.fileName = box.selectedFiles().constFirst();
    // A filter the dialog returns that is not in the list (indexOf gives -1) is stored as 0.
    dialog.filterIndex = std::max<qsizetype>(0, dialog.filters.indexOf(box.selectedNameFilter()));
    return true;
}

void QtDesktop::openWebPage(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void QtDesktop::processEvents()
{
    QCoreApplication::processEvents();
}

int LeaveProcess(int code)
{
    if (LoginsInDriver() > 0 || CallsLeftRunning() > 0) {
        // _Exit runs no exit handlers and flushes no streams, so buffered output is written out
        // here first.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

void QtDesktop::endProgram()
{
    // Every local event loop returns too, so a wait for a worker unwinds; a
    // call stuck in the driver is left to the process's end (LeaveProcess).
    QCoreApplication::exit(0);
}
