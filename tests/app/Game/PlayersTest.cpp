// The game's players: which names a player may take, renames that keep a
// player's id, and the players read back from a document's "UserName"
// elements with the unknown and nameless left out.
#include "Foundation/Settings/ZResourceManager.h"
#include "Game/KNPlayers.h"
#include "fakes/ScopedResourceFolder.h"

#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList SortedPlayerNames(const KNPlayers& players)
{
    QStringList names = players.Names();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class Players : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        ASSERT_EQ(KNPlayers::UnknownName(), QStringLiteral("Unknown"));
    }
    // A "Controller" element with a "UserName" child per (name, id) pair.
    QDomElement Element(const QList<QPair<QString, QString>>& users)
    {
        QDomElement element = document.createElement(QStringLiteral("Controller"));
        document.appendChild(element);
        for (const auto& [name, id] : users) {
            QDomElement user = document.createElement(QStringLiteral("UserName"));
            user.setAttribute(QStringLiteral("Name"), name);
            if (!id.isNull())
                user.setAttribute(QStringLiteral("ID"), id);
            element.appendChild(user);
        }
        return element;
    }

    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    QDomDocument document;
    KNPlayers players;
};

TEST_F(Players, ANameIsFreeUnlessEmptyUnknownOrTaken)
{
    players.Add(QStringLiteral("Ann"), QUuid::createUuid());
    const struct
    {
        const char* name;
        bool free;
    } cases[] = {{"Bob", true}, {"ann", true}, {"Ann", false}, {"Unknown", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(players.IsFreeName(QString::fromUtf8(c.name)), c.free) << c.name;
}

TEST_F(Players, RenamingKeepsTheIdAndTheUnknownPlayerGetsOne)
{
    const QUuid ann = QUuid::createUuid();
    players.Add(QStringLiteral("Ann"), ann);
    players.Add(QStringLiteral("Bob"), QUuid::createUuid());
    players.Select(QStringLiteral("Ann"));
    EXPECT_EQ(players.CurrentId(), ann);

    EXPECT_EQ(players.RenameCurrent(QStringLiteral("Anna")), ann);
    EXPECT_EQ(players.CurrentName(), QStringLiteral("Anna"));
    EXPECT_EQ(players.IdOf(QStringLiteral("Anna")), ann);
    EXPECT_EQ(SortedPlayerNames(players), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bob")}));

    // Named before anyone was: the unknown player becomes one with an id.
    players.Clear();
    EXPECT_EQ(players.CurrentName(), QStringLiteral("Unknown"));
    EXPECT_TRUE(players.CurrentId().isNull());
    const QUuid made = players.RenameCurrent(QStringLiteral("Cy"));
    EXPECT_FALSE(made.isNull());
    EXPECT_EQ(players.Names(), QStringList{QStringLiteral("Cy")});
}

TEST_F(Players, ADocumentsPlayersAreReadForWhatCanBePlayed)
{
    const QUuid ann = QUuid::createUuid();
    players.Load(Element({{QStringLiteral("Ann"), ann.toString()},
                          {QString(), QUuid::createUuid().toString()},
                          {QStringLiteral("Unknown"), QUuid::createUuid().toString()},
                          {QStringLiteral("Bob"), QString()},
                          {QStringLiteral("Cy"), QStringLiteral("not an id")}}),
                 QStringLiteral("Bob"));
    EXPECT_EQ(SortedPlayerNames(players),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
    EXPECT_EQ(players.IdOf(QStringLiteral("Ann")), ann);
    EXPECT_EQ(players.CurrentName(), QStringLiteral("Bob"));
    // Players without an id would share the null id in the high scores.
    EXPECT_FALSE(players.CurrentId().isNull());
    EXPECT_NE(players.IdOf(QStringLiteral("Cy")), players.CurrentId());

    // Saved and read back: the same players with the same ids.
    QDomElement saved = document.createElement(QStringLiteral("Saved"));
    players.Save(saved);
    KNPlayers read;
    read.Load(saved, QStringLiteral("Ann"));
    EXPECT_EQ(SortedPlayerNames(read), SortedPlayerNames(players));
    for (const QString& name : players.Names())
        EXPECT_EQ(read.IdOf(name), players.IdOf(name)) << name.toStdString();
    EXPECT_EQ(read.CurrentId(), ann);

    // No one to play: the unknown player, whoever the document named.
    KNPlayers none;
    none.Load(Element({{QStringLiteral("Unknown"), ann.toString()}}), QStringLiteral("Ann"));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.CurrentName(), QStringLiteral("Unknown"));
    EXPECT_TRUE(none.CurrentId().isNull());
}
