#pragma once

#include "shell/desktop.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// A desktop that records every message box and answers it without showing
// anything; save dialogs are answered from a queue, events really run.
class FakeDesktop : public Desktop {
public:
    struct Message {
        QString text;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                             MessageIcon icon, MessageButtons buttons) override;
    bool saveFileDialog(QWidget* owner, SaveDialog& dialog) override;
    void openWebPage(const QUrl& url) override { openedPages.append(url); }
    void processEvents() override;
    void endProgram() override { ++endCalls; }

    // Texts of the messages so far, and forgets them.
    QStringList takeTexts();

    QList<Message> messages;
    QList<MessageAnswer> answers;          // for Yes/No boxes, in order; Yes when empty
    std::function<void(const Message&)> onMessage;  // runs while the box would be open
    QList<std::optional<QString>> dialogAnswers;    // chosen paths; nullopt cancels
    QList<SaveDialog> dialogsShown;
    QList<QUrl> openedPages;
    int processEventsCalls = 0;
    int endCalls = 0;
};
