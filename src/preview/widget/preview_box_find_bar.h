#pragma once

#include "preview/document_search.h"

#include <QBasicTimer>
#include <QWidget>

#include <memory>

class PreviewBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The preview's find bar, under its text: the text to find, previous and
// next, match case and what became of the last search. A search runs in
// slices between the window's other work, so that finding in a preview of
// millions of lines leaves the window alive; the match it finds is selected
// in the box. Typing searches at once, from where the search began (the
// selection when the bar opened, or the last match Enter or F3 found), so a
// longer text keeps to the same place; Enter and F3 find the next match,
// Shift with them the previous one, Esc closes the bar.
class PreviewFindBar : public QWidget {
    Q_OBJECT
public:
    explicit PreviewFindBar(PreviewBox& box);
    ~PreviewFindBar() override;

    // Shows the bar with `text` in its field when that is not empty, the field focused.
    void open(const QString& text);
    void close();
    // From the box's selection: the next match after it, or the last one before it.
    void find(bool backwards);
    QString text() const;
    // What the bar says of the last search: empty, "Searching…" or "No match".
    QString status() const;
    bool isSearching() const { return ticks_.isActive(); }

signals:
    void shownOrHidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Searches from `from`; `moveOrigin` makes the match the new place typing searches from.
    void search(qint64 from, bool backwards, bool moveOrigin);
    void searchAsTyped();
    void searchOn();

    PreviewBox& box_;
    QLineEdit* field_;
    QToolButton* previous_;
    QToolButton* next_;
    QCheckBox* matchCase_;
    QLabel* status_;
    QToolButton* close_;
    std::unique_ptr<DocumentSearch> search_;
    QBasicTimer ticks_;
    qint64 origin_ = 0;  // where typing searches from
    bool moveOrigin_ = false;
};
