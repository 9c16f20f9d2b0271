// The edit menu of the right button, as Qt's own text boxes have it.
#include "preview/widget/preview_box.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {
// The texts of Qt's text boxes, so a translation of Qt also covers these,
// followed by the platform's key for each.
QString entry(const char* text, QKeySequence::StandardKey key)
{
    QString label = QCoreApplication::translate("QLineEdit", text);
    const QKeySequence keys(key);
    if (!keys.isEmpty() && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        label += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    return label;
}

template <typename Act>
void add(QMenu* menu, const QString& text, bool enabled, Act act)
{
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    // The menu is the connection's context, so the connection ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, act);
}
}

// The menu is made anew, parented to the box, and its enabled states are read once when it is
// made. Undo and Redo go through edit(), as their keys do.
QMenu* PreviewBox::createContextMenu()
{
    flush();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("previewEditMenu"));
    const bool selected = !selection_.isEmpty();
    // mimeData() may be null, so Paste checks it before asking for text.
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // Select All is off when the document is empty or already wholly selected.
    const bool allSelected = selection_.start() == 0 && selection_.end() == document_.size();

    add(menu, entry("&Undo", QKeySequence::Undo), document_.canUndo(),
        [this] { edit([this] { return cursor_.undo(); }); });
    add(menu, entry("&Redo", QKeySequence::Redo), document_.canRedo(),
        [this] { edit([this] { return cursor_.redo(); }); });
    menu->addSeparator();
    add(menu, entry("Cu&t", QKeySequence::Cut), selected, [this] { cut(); });
    add(menu, entry("&Copy", QKeySequence::Copy), selected, [this] { copy(); });
    add(menu, entry("&Paste", QKeySequence::Paste), clipboard && clipboard->hasText(), [this] { paste(); });
    add(menu, entry("Delete", QKeySequence::UnknownKey), selected,
        [this] { edit([this] { return cursor_.eraseSelection(); }); });
    menu->addSeparator();
    add(menu, entry("Select All", QKeySequence::SelectAll), !document_.isEmpty() && !allSelected,
        [this] { selectAll(); });
    return menu;
}

void PreviewBox::selectAll()
{
    // The primary selection is offered right away, as keyPressEvent does after a key changes the
    // selection.
    select(0, document_.size());
    offerPrimary();
}
