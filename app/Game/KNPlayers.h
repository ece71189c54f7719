#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

class QDomElement;

// The players of a game: each name with the id its high scores are kept
// under, and the current player. Before anyone is named the current player
// is the unknown player ("Unknown" in the program's language), who has no
// id and is never one of the players. GUI thread.
class KNPlayers
{
public:
    // The unknown player's name in the program's language.
    static QString UnknownName();

    QString CurrentName() const { return m_name; }
    QUuid CurrentId() const { return m_id; }
    // Every player's name, in no order.
    QStringList Names() const { return m_users.keys(); }
    QUuid IdOf(const QString& name) const { return m_users.value(name); }
    bool IsEmpty() const { return m_users.isEmpty(); }
    // A name a player may take: not empty, not the unknown player's and
    // not another player's.
    bool IsFreeName(const QString& name) const;

    // No players; the unknown player is current.
    void Clear();
    // The current name becomes the unknown player's; the id stays until
    // another player is picked.
    void NameCurrentUnknown() { m_name = UnknownName(); }
    // A new player with the id, who becomes the current one.
    void Add(const QString& name, const QUuid& id);
    // The current player takes the new name and keeps the id (a new id when
    // the current player had none); the id is returned.
    QUuid RenameCurrent(const QString& newName);
    // The player of the name becomes current (the null id for a name that
    // is none of the players').
    void Select(const QString& name);

    // The players as "UserName" children ("Name", braced "ID") of the
    // element.
    void Save(QDomElement& element) const;
    // The players of the element's "UserName" children, the empty and the
    // unknown name left out and a missing id made anew; the current player
    // becomes currentName, or the unknown player when there are no players.
    void Load(const QDomElement& element, const QString& currentName);

private:
    QString m_name;
    QUuid m_id;
    QHash<QString, QUuid> m_users;
};
