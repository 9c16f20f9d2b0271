/*
 * Builds the standard failure text from a description, a location and a step number, then shows it
 * through the desktop as an OK-only warning.
 */
#include "shell/error_report.h"

#include "shell/desktop.h"

QString ErrorReportText(const QString& description, const QString& location, int step)
{
    // The location runs straight into "at line ", so a caller's location must end with its own
    // separator.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ")
         + QString::number(step) + QStringLiteral("\r\r")
         + QStringLiteral("Please email screenshot of this message to ") + supportAddress;
}

void ErrorReport(Desktop& desktop, QWidget* owner, const QString& description,
                 const QString& location, int step)
{
    desktop.messageBox(owner, ErrorReportText(description, location, step),
                       QStringLiteral("Application Error"), MessageIcon::Warning,
                       MessageButtons::Ok);
}
