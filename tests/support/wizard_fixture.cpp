/*
 * Assembles a whole wizard on temporary folders and helps tests seed or read its settings and fill
 * in the login page.
 */
#include "wizard_fixture.h"

#include "pages/form1.h"

#include <QFile>
#include <QLineEdit>

WizardFixture::WizardFixture() : settings(configDir.path())
{
    restart();
}

WizardFixture::~WizardFixture() = default;

Wizard& WizardFixture::restart()
{
    // The old wizard is destroyed before the new one is built, so two wizards never share the
    // desktop and settings at once.
    wizard.reset();
    wizard = std::make_unique<Wizard>(desktop, settings, programDir.path());
    return *wizard;
}

void WizardFixture::rememberLogin(const ConnectionSettings& login)
{
    // Every value goes under Settings::application and Settings::section, the same place
    // remembered() reads from.
    const auto put = [this](const char* key, const QString& value) {
        settings.write(Settings::application, Settings::section, QString::fromLatin1(key), value);
    };
    put("MyServer", login.server);
    put("MyUser", login.user);
    put("MyPassword", login.password);
    put("MyDatabase", login.database);
    put("MyPort", login.port);
}

QString WizardFixture::remembered(const QString& key) const
{
    // "<missing>" marks a key that is absent from the store, which tells it apart from an empty
    // stored value.
    return settings.read(Settings::application, Settings::section, key, QStringLiteral("<missing>"));
}

void typeLogin(Form1& page, const ConnectionSettings& login)
{
    page.Text1->setText(login.server);
    page.Text2->setText(login.user);
    page.Text3->setText(login.password);
    page.Text4->setText(login.database);
    page.Text5->setText(login.port);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
