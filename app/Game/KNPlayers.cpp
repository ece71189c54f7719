/*
 * Keeps the players as a map from name to id, with the current player's name and id held beside
 * it, and saves and loads the map as "UserName" child elements. Add and RenameCurrent do not check
 * the name they are given, so IsFreeName has to be asked first. While no one is named, the current
 * player is the unknown name with the null id.
 */
#include "Game/KNPlayers.h"

#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Settings/ZResourceManager.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

constexpr int kUnknownPlayerText = 11013;
const QString kUserNameElement = QStringLiteral("UserName");

} // namespace

QString KNPlayers::UnknownName()
{
    return ZResourceManager::GetInstance().GetString(kUnknownPlayerText);
}

bool KNPlayers::IsFreeName(const QString& name) const
{
    // The comparison is exact, so "anna" is free while "Anna" is taken.
    return !name.isEmpty() && name != UnknownName() && !m_users.contains(name);
}

void KNPlayers::Clear()
{
    m_users.clear();
    m_name = UnknownName();
    m_id = QUuid();
}

void KNPlayers::Add(const QString& name, const QUuid& id)
{
    m_users.insert(name, id);
    m_name = name;
    m_id = id;
}

QUuid KNPlayers::RenameCurrent(const QString& newName)
{
    // Looked up before the old name is removed. The unknown player is not in the map and gets a
    // new id here, so renaming it creates a player.
    QUuid id = m_users.value(m_name);
    if (id.isNull())
        id = ZExperimentUIDManager::Instance().CreateUID();
    m_users.remove(m_name);
    m_name = newName;
    m_id = id;
    m_users.insert(newName, id);
    return id;
}

void KNPlayers::Select(const QString& name)
{
    m_name = name;
    // A name that is not in the map becomes current with the null id.
    m_id = m_users.value(name);
}

void KNPlayers::Save(QDomElement& element) const
{
    QDomDocument document = element.ownerDocument();
    // Only the map is written; the current name is not, which is why Load takes it as an argument.
    for (auto user = m_users.cbegin(); user != m_users.cend(); ++user) {
        QDomElement child = document.createElement(kUserNameElement);
        child.setAttribute(QStringLiteral("Name"), user.key());
        child.setAttribute(QStringLiteral("ID"), user.value().toString(QUuid::WithBraces));
        element.appendChild(child);
    }
}

void KNPlayers::Load(const QDomElement& element, const QString& currentName)
{
    const QString unknown = UnknownName();
    m_users.clear();
    for (QDomElement user = element.firstChildElement(kUserNameElement); !user.isNull();
         user = user.nextSiblingElement(kUserNameElement)) {
        const QString name = user.attribute(QStringLiteral("Name"));
        if (name.isEmpty() || name == unknown)
            continue;
        QUuid id(user.attribute(QStringLiteral("ID")));
        // Players without an id would share the null id in the high scores.
        if (id.isNull())
            id = ZExperimentUIDManager::Instance().CreateUID();
        // If a name occurs twice in the element, the id of the later one stays.
        m_users.insert(name, id);
    }
    // With no players loaded, currentName is ignored and the unknown name becomes current.
    m_name = m_users.isEmpty() ? unknown : currentName;
    m_id = m_users.value(m_name);
}
