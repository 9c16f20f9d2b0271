#pragma once

#include <QString>

class Desktop;
class QWidget;

// The standard failure message of a button handler.
QString ErrorReportText(const QString& description, const QString& location, int step);

// Shows it: title "Application Error", warning icon, OK only; returns when closed.
void ErrorReport(Desktop& desktop, QWidget* owner, const QString& description,
                 const QString& location, int step);

inline const QString supportAddress = QStringLiteral("support@orvessa.invalid");
