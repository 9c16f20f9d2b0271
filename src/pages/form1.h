#pragma once

#include "db/connection_string.h"
#include "shell/page.h"
#include "shell/skin_framework.h"

#include <QLineEdit>

class QGroupBox;
class QLabel;
class QPushButton;

// A login box: receiving the focus selects its whole text, so typing replaces
// the remembered value.
class LoginBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// Login page.
class Form1 : public Page {
    Q_OBJECT
public:
    explicit Form1(Wizard& wizard);
    ~Form1() override;
    void Form_Load() override;  // the start-up sequence

    ConnectionSettings loginValues() const;
    QString connectionString() const { return ConnectionString(loginValues()); }

    void PushButton2_Click();  // "Help"
    void PushButton3_Click();  // "Next >"
    void PushButton5_Click();  // "Test Connection"

    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;
    LoginBox* Text1 = nullptr;  // server
    QLabel* Label9 = nullptr;
    LoginBox* Text5 = nullptr;  // port
    QLabel* Label1 = nullptr;
    LoginBox* Text2 = nullptr;  // user
    QLabel* Label4 = nullptr;
    LoginBox* Text3 = nullptr;  // password
    QLabel* Label3 = nullptr;
    LoginBox* Text4 = nullptr;  // database
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    SkinFramework SkinFramework1;
};

inline const QString helpText =
    QStringLiteral("If you cannot establish connection to your database with this program, please go to: ")
    + QStringLiteral("\r\r") + QStringLiteral("http://dev.mysql.com/downloads/gui-tools/")
    + QStringLiteral("\r\r")
    + QStringLiteral("Download and install the MySQL GUI Tools. Use the MySQL Query Browser. Try to connect to ")
    + QStringLiteral("the same database (with the same login information you are using here). This will determine if ")
    + QStringLiteral("the login you are using is correct.") + QStringLiteral("\r\r")
    + QStringLiteral(" Finally, make sure your host allows a direct connection to your MySQL database -- not a web based connection, for example.");

// Start of the program: loads the login page (the start-up sequence) and
// shows it unless start-up already moved on to the table page.
void StartWizard(Wizard& wizard);
