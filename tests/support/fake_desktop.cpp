/*
 * Gives FakeDesktop its recording answers: message boxes are logged and answered from a queue,
 * save dialogs take queued paths, and processEvents counts each call before running the real event
 * loop.
 */
#include "fake_desktop.h"

#include <QCoreApplication>

// Ok-only boxes return Ok without using a queued answer; other boxes take the next answer, or Yes
// when none is left.
MessageAnswer FakeDesktop::messageBox(QWidget*, const QString& text, const QString& title,
                                      MessageIcon icon, MessageButtons buttons)
{
    messages.append({text, title, icon, buttons});
    // The hook gets the recorded copy, as if the box were still open.
    if (onMessage)
        onMessage(messages.constLast());
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answers.isEmpty() ? MessageAnswer::Yes : answers.takeFirst();
}

bool FakeDesktop::saveFileDialog(QWidget*, SaveDialog& dialog)
{
    // The dialog is recorded as the caller filled it in, before any file name is set.
    dialogsShown.append(dialog);
    const std::optional<QString> answer = dialogAnswers.isEmpty() ? std::nullopt
                                                                  : dialogAnswers.takeFirst();
    // An empty queue or a nullopt entry counts as a cancel and leaves the dialog's file name
    // unchanged.
    if (!answer)
        return false;
    dialog.fileName = *answer;
    return true;
}

// Counts the call so tests can tell whether a pause ran events at all.
void FakeDesktop::processEvents()
{
    ++processEventsCalls;
    QCoreApplication::processEvents();
}

// Returns the texts in the order the messages came.
QStringList FakeDesktop::takeTexts()
{
    QStringList texts;
    for (const Message& m : messages)
        texts.append(m.text);
    messages.clear();
    return texts;
}
