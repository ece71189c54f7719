#pragma once

#include <QString>
#include <QStringList>

class IDocumentFileSystem;
class QDomDocument;

// The document file: a zip of "main.xml" and the staged sample files that its
// "FileName" attributes name. Writing builds the archive in a new file beside
// the target, puts it on the disk and renames it over the target, so the old
// document stays whole until the new one is complete. Reading checks the
// extension and that "main.xml" is there, then unpacks every entry (inside the
// destination only, never as a link). Failures raise FileException;
// ProgressCancelException passes out. GUI thread.
class ZDocumentArchive
{
public:
    // The values of every "FileName" attribute below the root element, depth
    // first in document order; empty values skipped, repeats kept.
    static QStringList CollectFileNames(const QDomDocument& document);
    // Of the names, the absolute paths of those that are files of a staging
    // subfolder (the sample files); the others are left out with a warning.
    // Pairs of (entry name, absolute path), in the order of the names.
    static QList<QPair<QString, QString>> ResolvePackableFiles(const QStringList& names);

    // The temporary file name beside the target: the document name, "_temp."
    // and the target's suffix (the text after its last dot).
    static QString TemporaryFileName(const QString& documentName, const QString& targetPath);

    // Writes "main.xml" of the staging folder and the named staged files into
    // the target.
    static void Write(const QString& documentName, const QDomDocument& document, const QString& targetPath,
                      IDocumentFileSystem& files);
    // Raises FileException 222 unless the path ends in the extension (any case).
    static void CheckExtension(const QString& path, const QString& extension);
    // Unpacks the document file into the folder (which must exist).
    static void Extract(const QString& path, const QString& extension, const QString& folder);
};
