#pragma once

#include <QString>

// Paths of the maker's installed resource files. The files were named on a
// system whose file names ignore case; here a name that does not exist as
// written is looked for among the folder's entries without regard to case.
// Any thread.

// folder + "/" + relativePath (components separated by "/"), each component
// that does not exist as written replaced by the first entry of its folder
// (in name order) that matches it without regard to case. Components that
// match nothing stay as written. The folder itself is kept exactly as given;
// a trailing "/" of relativePath is kept.
QString FindResourcePath(const QString& folder, const QString& relativePath);
