#pragma once

#include "Documents/ZDocumentUnpackLimits.h"

#include <QSet>
#include <QString>
#include <QStringList>

class IDocumentFileSystem;
class QDomDocument;

// The document file: a zip of "main.xml" and the staged sample files that its
// "FileName" attributes name, one entry per name. Writing builds the archive
// in a hidden new file beside the target (the file a link points to, with
// the target's permissions), puts it on the disk and renames it over the
// target, so the old document stays whole until the new one is complete.
// Reading checks the extension and that "main.xml" is there, then unpacks
// "main.xml" and the entries it names, within the unpack limits (inside the
// destination only, never as a link, writable by their owner); entries it
// does not name are skipped unread. Failures raise FileException;
// ProgressCancelException passes out. GUI thread.
class ZDocumentArchive
{
public:
    // The values of every "FileName" attribute below the root element, depth
    // first in document order; empty values skipped, repeats kept.
    static QStringList CollectFileNames(const QDomDocument& document);
    // Of the names, the absolute paths of those that are files of a staging
    // subfolder (the sample files); the others are left out with a warning.
    // Pairs of (entry name, absolute path), in the order of the names; a
    // name repeated (also written with the other separator) is packed once.
    static QList<QPair<QString, QString>> ResolvePackableFiles(const QStringList& names);
    // The entry names a document's "main.xml" needs besides itself: its
    // file names in the staging subfolders, with "/" as separator.
    static QSet<QString> NeededEntryNames(const QDomDocument& document);

    // The temporary file name beside the target: hidden, never ending in the
    // document extension: ".", the document name, "_temp.", the target's
    // suffix (the text after its last dot) and ".part".
    static QString TemporaryFileName(const QString& documentName, const QString& targetPath);
    // The file a save of the path writes: the path itself, or the file its
    // links lead to (also a link to a file not yet there). Absolute.
    static QString ResolveTarget(const QString& path);

    // Writes "main.xml" of the staging folder and the named staged files into
    // the target.
    static void Write(const QString& documentName, const QDomDocument& document, const QString& targetPath,
                      IDocumentFileSystem& files);
    // Raises FileException 222 unless the path ends in the extension (any case).
    static void CheckExtension(const QString& path, const QString& extension);
    // Unpacks the document file into the folder (which must exist). The
    // file system gives the free space (the real one when null).
    static void Extract(const QString& path, const QString& extension, const QString& folder,
                        IDocumentFileSystem* files = nullptr,
                        const ZDocumentUnpackLimits& limits = ZDocumentUnpackLimits());
};
