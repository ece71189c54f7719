/*
 * Keeps the tree as a flat map from full path to entry, with parents and children worked out from
 * the path text. An open stores its resulting handle under the request's number; the host collects
 * it with sub-command 14 and passes it as the index of later calls. Open files and directory
 * entries draw their handles from one counter, so a number never means both.
 */
#include "emulators/EmulatedDeviceFiles.h"

#include "emulators/EmulatedBytes.h"

#include <QtEndian>

#include <algorithm>

namespace {

// Room for the 28 bytes before the name and 256 UTF-16 units: 28 + 512 = 540.
constexpr int kRecordSize = 540;
constexpr int kNameOffset = 28;

} // namespace

void EmulatedDeviceFiles::AddFile(const QString& path, const QByteArray& contents)
{
    // Missing ancestors are created first. A path that already exists has its contents replaced.
    AddDirectory(ParentOf(path));
    m_entries[path] = Entry{contents, false};
}

void EmulatedDeviceFiles::AddDirectory(const QString& path)
{
    if (path.isEmpty() || m_entries.contains(path))
        return;
    // The root is its own parent, so the recursion has to stop there. Adding "\A\B" creates "\",
    // then "\A", then "\A\B".
    if (path != QLatin1String("\\"))
        AddDirectory(ParentOf(path));
    m_entries[path] = Entry{QByteArray(), true};
}

QString EmulatedDeviceFiles::ParentOf(const QString& path)
{
    const int at = path.lastIndexOf(QLatin1Char('\\'));
    // Both "\A" (separator at 0) and "A" (none, -1) have the root as parent.
    return at <= 0 ? QStringLiteral("\\") : path.left(at);
}

QString EmulatedDeviceFiles::NameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString EmulatedDeviceFiles::ReadPath(const QByteArray& bytes, int offset)
{
    QString path;
    // Ends at a zero unit or at the end of the data; an odd last byte is ignored.
    for (int at = offset; at + 1 < bytes.size(); at += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(bytes.constData() + at);
        if (unit == 0)
            break;
        path.append(QChar(unit));
    }
    return path;
}

QStringList EmulatedDeviceFiles::ChildrenOf(const QString& directory) const
{
    QStringList children;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // Comparing the whole parent path leaves out deeper descendants. The root is excluded
        // because it would otherwise list itself.
        if (it.key() != directory && it.key() != QLatin1String("\\") && ParentOf(it.key()) == directory)
            children.append(it.key());
    }
    return children;
}

QByteArray EmulatedDeviceFiles::EntryRecord(const QString& path) const
{
    const Entry entry = m_entries.value(path);
    QByteArray record(kRecordSize, '\0');
    const QByteArray size = EmulatedBytes::Word32(quint32(entry.contents.size()));
    std::copy(size.cbegin(), size.cend(), record.begin() + 12);
    record[16] = entry.directory ? 1 : 0;
    // At most 255 units are copied, so the zero fill always leaves a terminator.
    const QString name = NameOf(path).left(255);
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), record.data() + kNameOffset + 2 * i);
    return record;
}

bool EmulatedDeviceFiles::Handle(int sub, int index, bool in, const QByteArray& data, QByteArray* answer,
                                 int length)
{
    switch (sub) {
    case 1: { // open
        if (in || data.size() < kNameOffset + 2)
            return false;
        const QString path = ReadPath(data, kNameOffset);
        const bool create = qFromLittleEndian<quint32>(data.constData() + 16) != 0;
        // A failed open is not stalled: handle 0 is stored and the host learns of it through
        // sub-command 14.
        int handle = 0;
        // The create flag matters only for a missing path; an existing file is opened with its
        // contents kept.
        if (m_entries.contains(path) || (create && !path.isEmpty())) {
            if (!m_entries.contains(path))
                AddFile(path, QByteArray());
            handle = m_nextHandle++;
            m_open[handle] = OpenFile{path, 0, 0};
        }
        m_openResults[index] = handle;
        return true;
    }
    case 14: // handle of an open request
        if (!in)
            return false;
        *answer = EmulatedBytes::Word16(m_openResults.value(index, 0));
        return true;
    case 2: // close
        return m_open.remove(index) > 0;
    case 4: { // read
        if (!in || !m_open.contains(index))
            return false;
        OpenFile& file = m_open[index];
        *answer = m_entries.value(file.path).contents.mid(int(file.position), length);
        // Advances by what was delivered, not by what was asked. In a 10-byte file at position 8,
        // a read of 64 gives 2 bytes and the next one gives none.
        file.position += quint32(answer->size());
        return true;
    }
    case 5: { // write at the position
        if (in || !m_open.contains(index))
            return false;
        OpenFile& file = m_open[index];
        QByteArray& contents = m_entries[file.path].contents;
        // The file only grows: 4 bytes written at position 2 of a 5-byte file make it 6 long,
        // while a shorter write leaves the tail in place.
        if (contents.size() < int(file.position) + data.size())
            contents.resize(int(file.position) + data.size());
        std::copy(data.cbegin(), data.cend(), contents.begin() + int(file.position));
        file.position += quint32(data.size());
        return true;
    }
    case 6:
    case 8: // position
        if (in || !m_open.contains(index) || data.size() < 4)
            return false;
        m_open[index].position = qFromLittleEndian<quint32>(data.constData());
        return true;
    case 10: { // next entry of an open directory
        if (!in || !m_open.contains(index))
            return false;
        OpenFile& directory = m_open[index];
        // The list is rebuilt on each call and nextChild indexes it in path order, so adding or
        // deleting entries during a walk shifts what comes next. Entry 0 marks the end.
        const QStringList children = ChildrenOf(directory.path);
        int entry = 0;
        if (directory.nextChild < children.size()) {
            entry = m_nextHandle++;
            m_dirEntries[entry] = children.at(directory.nextChild++);
        }
        *answer = EmulatedBytes::Word16(entry);
        return true;
    }
    case 9:
    case 18:
    case 19: // the record of a directory entry, or of an open file
        if (in && m_dirEntries.contains(index)) {
            *answer = EntryRecord(m_dirEntries.value(index));
            return true;
        }
        if (!in || !m_open.contains(index))
            return false;
        *answer = EntryRecord(m_open.value(index).path);
        return true;
    case 11:
    case 12: // values of an open file: its size, its position
        if (!in || !m_open.contains(index))
            return false;
        *answer =
            EmulatedBytes::Word32(sub == 11 ? quint32(m_entries.value(m_open[index].path).contents.size())
                                            : m_open[index].position);
        return true;
    case 13: // free space of the device
        *answer = EmulatedBytes::Word32(1u << 24);
        return in;
    case 15: // delete by path
        // The path starts at offset 0 here, unlike in an open request. Deleting an unknown path
        // stalls.
        return !in && m_entries.remove(ReadPath(data, 0)) > 0;
    // Accepted without any effect.
    case 3:
        return !in;
    default:
        return false;
    }
}
