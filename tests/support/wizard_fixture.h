#pragma once

#include "fake_desktop.h"

#include "db/connection_string.h"
#include "base/settings_store.h"
#include "shell/wizard.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

class Form1;

// A whole program for one test: an empty program folder, an empty settings
// store of its own, a fake desktop and the wizard on top of them.
struct WizardFixture {
    WizardFixture();
    ~WizardFixture();

    // Puts the five login values into the settings store, as a former run would have.
    void rememberLogin(const ConnectionSettings& login);
    QString remembered(const QString& key) const;
    // The wizard of a new run on the same folders (the old one is dropped).
    Wizard& restart();

    QTemporaryDir programDir;
    QTemporaryDir configDir;
    FakeDesktop desktop;
    SettingsStore settings;
    std::unique_ptr<Wizard> wizard;
};

// Types the five login values into the login page's boxes.
void typeLogin(Form1& page, const ConnectionSettings& login);

// The bytes of a file, or "<unreadable>".
QByteArray fileBytes(const QString& path);
