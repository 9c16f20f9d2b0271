#pragma once

#include "base/file_exists.h"

#include <QCursor>
#include <QIcon>
#include <QString>
#include <QUrl>
#include <optional>

class Desktop;
class QWidget;
class SkinFramework;

// Places the whole window (frame included) in the middle of the screen; a
// window larger than the screen gets a negative left or top.
void CenterForm(QWidget& page);

// Gives the page, and its check boxes, option buttons, frames and labels, the
// palette's button-face colour; every other kind of control keeps its colours.
void ApplyFaceColor(QWidget& page);

// When "x/o.cjs" exists in the program folder: colours the page as
// ApplyFaceColor does and applies the skin file to it through the component.
void LoadSkin(QWidget& page, SkinFramework& skin, const QString& programFolder);

// The number drawn at start-up, 1 to 100, seeded with seconds since midnight.
int WebPageNumber(unsigned secondsSinceMidnight);
// Opens the maker's web page when the number is 7.
void OpenWebPageIfChosen(Desktop& desktop, int n);
// Draws with the time of day and opens the maker's page now and then.
void OpenWebPageAtRandom(Desktop& desktop);
QUrl MakerWebPage();

// The program's icon, drawn by the program itself.
QIcon ProgramIcon();

// Loads a Windows cursor file (.CUR) as a pointer with the file's hot spot.
std::optional<QCursor> LoadCursorFile(const QString& path);
