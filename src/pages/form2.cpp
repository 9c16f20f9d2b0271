#include "pages/form2.h"

#include "base/progress_value.h"
#include "db/connection.h"
#include "db/table_text.h"
#include "pages/form1.h"
#include "pages/form3.h"
#include "pages/mysql.h"
#include "shell/fonts.h"
#include "shell/twips.h"
#include "shell/wizard.h"

#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace {
const QString backLocation = QStringLiteral("in Tessaline11/7/2013.Form2.PushButton2_Click ");
const QString nextLocation = QStringLiteral("in Tessaline11/7/2013.Form2.PushButton3_Click ");
}

Form2::Form2(Wizard& wizard) : Page(wizard, 5880, 3090)
{
    Frame1 = new QGroupBox(QStringLiteral("Which table would you like to convert to XML?"), this);
    Frame1->setFont(arialBold(9));
    placeTwips(Frame1, 120, 120, 5640, 1870);
    List1 = new QListWidget(Frame1);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    placeTwips(List1, 240, 300, 5160, 1410);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    placeTwips(ProgressBar1, 120, 2100, 5640, 405);
    PushButton2 = new QPushButton(QStringLiteral("< Back"), this);
    placeTwips(PushButton2, 120, 2640, 2775, 405);
    PushButton3 = new QPushButton(QStringLiteral("Next >"), this);
    placeTwips(PushButton3, 3000, 2640, 2775, 405);
    for (QPushButton* b : {PushButton2, PushButton3})
        b->setFont(arialBold(11.25));

    pointerRule({PushButton2, PushButton3}, {this, Frame1, List1, List1->viewport()});
    onClick(PushButton2, &Form2::PushButton2_Click);
    onClick(PushButton3, &Form2::PushButton3_Click);
}

Form2::~Form2() = default;

void Form2::Form_Load()
{
    commonSetUp();
}

void Form2::PushButton2_Click()
{
    StepTrap trap = wizard().trap(this, backLocation);
    trap.step(100, [&] { wizard().form1().show(); });
    trap.step(102, [&] { hide(); });
}

void Form2::PushButton3_Click()
{
    Wizard& w = wizard();
    Wizard::LongRun longRun(w);
    StepTrap trap = w.trap(this, nextLocation);
    std::unique_ptr<Connection> connection;
    RecordSet rows;
    trap.step(100, [&] { connection = NewConnection(w); });
    trap.step(102, [&] { rows = RecordSet(); });

    if (trap.test(106, [&] { return List1->currentRow() == -1; })) {
        trap.step(288, [&] { w.message(this, QStringLiteral("Please select a table")); });
        return;
    }
    trap.step(108, [&] { setMousePointer(Pointer::Busy); });

    QByteArray tableText;  // UTF-8
    if (!readTable(trap, connection, rows, tableText)) {
        // Nothing could be read: one report is enough, and the page stays usable.
        ProgressBar1->setValue(0);
        setMousePointer(Pointer::Default);
        return;
    }

    Form3* options = nullptr;
    trap.step(160, [&] {
        options = &w.form3();
        options->Text1.setText(tableText);
    });
    if (!options)
        options = &w.form3();
    options->convert(*this, ProgressBar1, trap, ConversionSteps::tablePageNext);
    trap.step(282, [&] { options->Text1.setText(tableText); });
    trap.step(284, [&] { options->show(); });
    trap.step(286, [&] { hide(); });
}

bool Form2::readTable(StepTrap& trap, const std::unique_ptr<Connection>& connection,
                      RecordSet& rows, QByteArray& tableText)
{
    Wizard& w = wizard();
    trap.step(110, [&] { need(connection).setMode(Ado::adModeReadWrite); });
    trap.step(112, [&] { need(connection).setCommandTimeout(5000); });
    trap.step(114, [&] { need(connection).setConnectionTimeout(5000); });
    trap.step(116, [&] { need(connection).setCursorLocation(Ado::adUseClient); });
    if (!trap.step(118, [&] { need(connection).Open(w.form1().connectionString()); }))
        return false;

    const QString query = SelectStatement(List1->currentItem()->text());
    const auto open = [&] {
        need(connection);
        rows.Open(query, *connection, Ado::adOpenDynamic, Ado::adLockOptimistic);
    };
    if (!trap.step(120, open))
        return false;

    // The header line: the column names.
    const int columns = trap.count(122, [&] { return rows.fieldCount(); });
    for (int i = 0; i < columns; ++i) {
        trap.step(124, [&] {
            AppendField(tableText, rows.fieldName(i).toUtf8());
            tableText.append(',');
        });
    }
    trap.step(128, [&] { tableText.chop(1); });
    trap.step(130, [&] { tableText.append("\r\n"); });

    // The rows, from a second run of the same query.
    trap.step(132, [&] { rows.Close(); });
    if (!trap.step(134, open))
        return false;
    qint64 count = 0;
    if (!trap.step(136, [&] { count = rows.RecordCount(); }))
        return false;
    for (qint64 j = 0; j < count; ++j) {
        trap.step(138, [&] {
            ProgressBar1->setValue(ProgressValue(double(j + 1) / double(count) * 100.0));
        });
        for (int i = 0; i < columns; ++i) {
            trap.step(142, [&] { w.yieldPerValue(); });
            trap.step(144, [&] {
                AppendField(tableText, NullToText(rows.isNull(i), rows.utf8(i), ""));
                tableText.append(',');
            });
        }
        trap.step(148, [&] { tableText.chop(1); });
        trap.step(150, [&] { tableText.append("\r\n"); });
        trap.step(152, [&] { rows.MoveNext(); });
    }
    trap.step(156, [&] { rows.Close(); });
    trap.step(158, [&] { tableText.chop(2); });
    return true;
}
