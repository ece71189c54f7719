#pragma once

#include <QString>
#include <QStringList>

class IDocumentFileSystem;
class QDomDocument;

// The document file: a zip of "main.xml" and the staged sample files that its
// "FileName" attributes name, one entry per name. Writing builds the archive
// in a new file beside the target (the file a link points to; the link stays
// a link), gives it the target's permissions, puts it on the disk and renames
// it over the target, so the old document stays whole until the new one is
// complete. Reading checks the extension and that "main.xml" is there, then
// unpacks "main.xml" and the entries it names, and nothing else (inside the
// destination only, never as a link, writable by their owner whatever the
// archive says), refusing a document that would unpack to more than it may.
// Failures raise FileException; ProgressCancelException passes out. GUI
// thread.
class ZDocumentArchive
{
public:
    // The most a document may unpack to: far beyond any recorded game, far
    // below what would hurt a user's disk.
    static constexpr quint64 kMaxUnpackedSize = quint64(1) << 30;

    // The values of every "FileName" attribute below the root element, depth
    // first in document order; empty values skipped, repeats kept.
    static QStringList CollectFileNames(const QDomDocument& document);
    // Of the names, the absolute paths of those that are files of a staging
    // subfolder (the sample files); the others are left out with a warning,
    // and a name met again (also written with other separators) is packed
    // once. Pairs of (entry name, absolute path), in the order of the names.
    static QList<QPair<QString, QString>> ResolvePackableFiles(const QStringList& names);

    // The temporary file name beside the target: hidden, the document name,
    // "_temp.", the target's suffix (the text after its last dot) and
    // ".part", so that no file chooser takes it for a document.
    static QString TemporaryFileName(const QString& documentName, const QString& targetPath);
    // The file a save to the path writes: the path, or the real file the
    // links on the way (of its folders or of the file) lead to.
    static QString ResolveTarget(const QString& targetPath);

    // Writes "main.xml" of the staging folder and the named staged files into
    // the target.
    static void Write(const QString& documentName, const QDomDocument& document, const QString& targetPath,
                      IDocumentFileSystem& files);
    // Raises FileException 222 unless the path ends in the extension (any case).
    static void CheckExtension(const QString& path, const QString& extension);
    // Unpacks the document file into the folder (which must exist): its
    // "main.xml" and the entries it names, when their sizes add up to no
    // more than maxSize (else TooLarge) and fit the folder's disk (else
    // ENOSPC). Entries it does not name are never opened; a named one that
    // cannot be read is refused with its name (UnreadableEntry).
    static void Extract(const QString& path, const QString& extension, const QString& folder,
                        quint64 maxSize = kMaxUnpackedSize);
};
