/*
 * For each table and view in the orvessa_native database, these tests run the wizard from a
 * remembered login through the table page, Form3 and the save page, writing out.xml. They then
 * compare that file byte for byte with a stored expected file. The expected file is named after
 * the table, with spaces replaced by underscores.
 */
#include "test_db.h"
#include "wizard_fixture.h"

#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The numeric, date and time values of tests/data/native_values.sql go into
// the file byte for byte as the driver's own text put them there.
class TestNativeExport : public QObject {
    Q_OBJECT

private slots:
    void exportMatchesTheDriversText()
    {
        ConnectionSettings login = testLogin();
        login.database = QStringLiteral("orvessa_native");
        for (const QString table : {"edge_double", "edge_float", "edge_integer", "edge_date",
                                    "edge_time", "edge_declared", "edge view", "edge_shaped",
                                    "edge shaped view"}) {
            // A fresh fixture for each table keeps remembered settings and files from one pass out
            // of the next.
            WizardFixture fixture;
            fixture.rememberLogin(login);
            StartWizard(*fixture.wizard);
            Form2& page = fixture.wizard->page<Form2>();
            // With the login remembered, the start-up check goes straight to the table page.
            QVERIFY(page.isVisible());
            const auto found = page.List1->findItems(table, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            page.List1->setCurrentItem(found.first());
            QTest::mouseClick(page.PushButton3, Qt::LeftButton);
            QTest::mouseClick(fixture.wizard->page<Form3>().PushButton7, Qt::LeftButton);
            Form4& save = fixture.wizard->page<Form4>();
            const QString path = fixture.programDir.filePath(QStringLiteral("out.xml"));
            save.Text1->setText(path);
            QTest::mouseClick(save.PushButton6, Qt::LeftButton);

            const QString name = QString(table).replace(QLatin1Char(' '), QLatin1Char('_'));
            const QByteArray before = fileBytes(sourceFile("tests/data/native_export/" + name + ".xml"));
            const QByteArray now = fileBytes(path);
            // Requiring more than 300 bytes keeps an empty or truncated expected file from
            // passing.
            QVERIFY2(before.size() > 300, qPrintable(name));
            if (now != before) {
                // On a mismatch, the files are compared line by line so the first differing line
                // is shown, then the line counts are compared.
                const QList<QByteArray> a = before.split('\n'), b = now.split('\n');
                for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                    QCOMPARE(b[i], a[i]);
                QCOMPARE(b.size(), a.size());
            }
        }
    }
};

QTEST_MAIN(TestNativeExport)
#include "test_native_export.moc"
