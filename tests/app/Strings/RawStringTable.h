// A strict reader of one language string table file, independent of the
// program's own string loader: it checks the byte-level format (UTF-16LE with
// a byte-order mark, CR LF line ends) and keeps every line in file order.
#pragma once

#include <QString>
#include <QVector>

struct RawStringEntry
{
    QString name;
    int id = 0;
    QString text;
};

class RawStringTable
{
public:
    // Reads and checks the file; on failure IsValid() is false and GetError() says why.
    explicit RawStringTable(const QString& path);

    bool IsValid() const { return m_error.isEmpty(); }
    const QString& GetError() const { return m_error; }
    const QVector<RawStringEntry>& GetEntries() const { return m_entries; }
    int GetCommentCount() const { return m_commentCount; }

    // The entry with this id, or nullptr.
    const RawStringEntry* Find(int id) const;
    // The text of the entry with this id; a null QString when there is none.
    QString GetText(int id) const;

private:
    bool Decode(const QByteArray& bytes, QString& text);
    bool ParseLine(const QString& line, int lineNumber);

    QString m_error;
    QVector<RawStringEntry> m_entries;
    int m_commentCount = 0;
};
