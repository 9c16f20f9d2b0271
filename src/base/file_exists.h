#pragma once

#include <QString>

// True when the last-change time of the file at that path can be read. Never
// throws. Folders, and any path ending in a folder separator, give false.
bool FileExists(const QString& path);
