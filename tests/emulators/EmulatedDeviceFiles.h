#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The file system of an emulated handheld logger as request 0x90 reaches it:
// paths with "\" separators, files and directories, opens by request number,
// read and write positions and directory walks. Its owner serialises calls.
class EmulatedDeviceFiles
{
public:
    void AddFile(const QString& path, const QByteArray& contents);
    void AddDirectory(const QString& path);
    bool Exists(const QString& path) const { return m_entries.contains(path); }
    QByteArray GetContents(const QString& path) const { return m_entries.value(path).contents; }
    QStringList GetPaths() const { return m_entries.keys(); }

    // One 0x90 request: sub-command in value, wIndex in index. For an IN request
    // answer receives at most length bytes (a read moves the file's position
    // past them). False stalls it.
    bool Handle(int sub, int index, bool in, const QByteArray& data, QByteArray* answer, int length);

private:
    struct Entry
    {
        QByteArray contents;
        bool directory = false;
    };
    struct OpenFile
    {
        QString path;
        quint32 position = 0;
        int nextChild = 0;
    };

    static QString ParentOf(const QString& path);
    static QString NameOf(const QString& path);
    static QString ReadPath(const QByteArray& bytes, int offset);
    QStringList ChildrenOf(const QString& directory) const;
    QByteArray EntryRecord(const QString& path) const;

    QMap<QString, Entry> m_entries;
    QMap<int, OpenFile> m_open;
    QMap<int, int> m_openResults; // open-request number -> handle (0 failed)
    QMap<int, QString> m_dirEntries;
    int m_nextHandle = 1;
};
