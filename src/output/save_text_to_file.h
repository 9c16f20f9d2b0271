#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Where the saved text comes from: it is read only when the file is written,
// and given already in the file's encoding, UTF-8.
using TextSource = std::function<QByteArray()>;
// Asks a Yes/No question; true for Yes.
using AskYesNo = std::function<bool(const QString& question)>;

// SaveTextToFile: writes the source's text followed by CR LF to the file at
// `path`, used exactly as given; nothing is added before the text (no
// byte-order mark). When a file of that name exists, `ask` is asked first
// whether to overwrite it.
//
// Returns true when the file was written, false when the answer was not Yes
// (the file is then left untouched and the source is not read). Throws Failure,
// naming the path and the system's reason, when the file cannot be written;
// a file that was there keeps its former content and no partial file remains.
bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask);
