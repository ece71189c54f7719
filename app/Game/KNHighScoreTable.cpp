/*
 * Keeps the scores of one profile as an array in the settings, two groups deep. The object holds
 * only the two group names, so each call works on what is stored at that moment. Add and Rename
 * read the whole table, change it in memory and write it back whole; Add finds its place by
 * relying on the order Read has sorted the entries into.
 */
#include "Game/KNHighScoreTable.h"

#include "Foundation/Settings/ZSettings.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

const QString kScores = QStringLiteral("Scores");
const QString kName = QStringLiteral("Name");
const QString kId = QStringLiteral("ID");
const QString kScore = QStringLiteral("Score");

// A score of nothing is 0, never -0: a formula that multiplies a zero
// factor by a negative one yields -0, which would be written "-0".
double PlainZero(double score)
{
    // -0.0 == 0.0 is true, so both zeros return the literal 0.0. NaN equals nothing and passes
    // through to the callers' finite checks.
    return score == 0.0 ? 0.0 : score;
}

// A stored score: a number the settings hold as a double or as its text.
bool ReadScore(const QVariant& stored, double& score)
{
    if (stored.type() == QVariant::Double)
        score = stored.toDouble();
    else if (!StoredTextToDouble(stored.toString().trimmed(), score))
        return false;
    score = PlainZero(score);
    // Text can also stand for an infinity or NaN, which would upset the sorting, so such an entry
    // is refused here.
    return std::isfinite(score);
}

} // namespace

KNHighScoreTable::KNHighScoreTable(const QUuid& measurementId, const QUuid& targetId)
    : m_measurementGroup(measurementId.toString(QUuid::WithBraces)),
      m_targetGroup(targetId.toString(QUuid::WithBraces))
{
}

QVector<KNHighScoreTable::Entry> KNHighScoreTable::Read() const
{
    ZSettings settings;
    settings.beginGroup(m_measurementGroup);
    settings.beginGroup(m_targetGroup);
    const int size = settings.beginReadArray(kScores);
    // A claimed size of 1500 is read as 1000, and a negative one as an empty table.
    const int count = std::clamp(size, 0, kMaxReadEntries);
    if (size > kMaxReadEntries)
        qWarning("A high-score table claims %d entries; the first %d are read", size, kMaxReadEntries);
    QVector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        Entry entry;
        // A bad score drops only its own entry; the ones after it are still read.
        if (!ReadScore(settings.value(kScore), entry.score))
            continue;
        entry.name = settings.value(kName).toString();
        entry.id = QUuid(settings.value(kId).toString());
        entries.append(entry);
    }
    settings.endArray();
    settings.endGroup();
    settings.endGroup();
    // Highest first; equal scores keep the stored order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.score > b.score; });
    return entries;
}

bool KNHighScoreTable::Add(const QString& name, const QUuid& userId, double score, const QString& unknownName)
{
    if (!std::isfinite(score) || name.isEmpty() || name == unknownName)
        return false;
    // Read returns the entries highest first, which the search for the first lower score depends
    // on.
    QVector<Entry> entries = Read();
    // After every stored entry of an equal score.
    const auto place =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.score < score; });
    // With 9, 7, 7, 5 stored, a new 7 goes in before the 5; when no stored score is lower, it goes
    // to the end.
    entries.insert(place, Entry{name, userId, PlainZero(score)});
    // An eleventh entry falls off here. If ten stored scores are all at least as high, that is the
    // new one, and Add still answers true: the score was accepted, not necessarily kept.
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    Write(entries);
    return true;
}

void KNHighScoreTable::Rename(const QUuid& userId, const QString& name)
{
    if (userId.isNull())
        return;
    QVector<Entry> entries = Read();
    bool renamed = false;
    for (Entry& entry : entries) {
        if (entry.id == userId) {
            entry.name = name;
            renamed = true;
        }
    }
    // Without a matching id the settings are not touched.
    if (renamed)
        Write(entries);
}

void KNHighScoreTable::Clear()
{
    ZSettings settings;
    settings.beginGroup(m_measurementGroup);
    // Removes the target's group from inside the measured source's group, so tables of other
    // targets under the same source stay.
    settings.remove(m_targetGroup);
    settings.endGroup();
}

void KNHighScoreTable::Write(const QVector<Entry>& entries) const
{
    ZSettings settings;
    settings.beginGroup(m_measurementGroup);
    settings.beginGroup(m_targetGroup);
    // A longer table written before goes whole.
    settings.remove(kScores);
    // Entries are stored in the order given, so callers pass them sorted, highest first.
    settings.beginWriteArray(kScores, entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kName, entries[i].name);
        settings.setValue(kId, entries[i].id.toString(QUuid::WithBraces));
        settings.setValue(kScore, DoubleToStoredText(PlainZero(entries[i].score)));
    }
    settings.endArray();
    settings.endGroup();
    settings.endGroup();
}
