#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

class WriteCalls;

// Where the saved text comes from: it is read only when the file is written.
// It hands its text, already in the file's encoding (UTF-8), to `write` in
// order, in as many pieces as it holds it in.
using TextSource = std::function<void(const std::function<void(QByteArrayView)>& write)>;
// Asks a Yes/No question; true for Yes.
using AskYesNo = std::function<bool(const QString& question)>;

// SaveTextToFile: writes the source's text followed by CR LF to the file at
// `path`, used exactly as given; nothing is added before the text (no
// byte-order mark). When a file of that name exists, `ask` is asked first
// whether to overwrite it.
//
// Returns true when the file was written, false when the answer was not Yes
// (the file is then left untouched and the source is not read). Throws Failure,
// naming the path and the system's reason, when any write, forcing to disk,
// close or rename fails; a file that was there keeps its former content and no
// partial file remains. Where the folder lets no new file be made, a writable
// file there is written in place (cut to length 0 first), as no other way is
// left; the room for the text is checked before it is cut, but a failure after
// that loses the old content. Devices and pipes are written in place too.
//
// A long text is written in slices with `yield` called between them, and the
// file is forced to disk on a thread of its own while `yield` is called, so
// that the program's windows stay alive. Whatever `yield` or the source throws
// passes on unchanged, after the new file has been removed.
bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask,
                    const std::function<void()>& yield = {});
// The same through the given system calls (tests make them fail).
bool SaveTextToFile(const TextSource& source, const QString& path, const AskYesNo& ask,
                    const std::function<void()>& yield, WriteCalls& calls);
