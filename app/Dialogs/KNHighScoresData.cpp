/*
 * Turns the score map into two parallel lists, in which the same index belongs to the same player,
 * and supplies the table's labels.
 */
#include "Dialogs/KNHighScoresData.h"

#include "Dialogs/KNDialogResources.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

KNHighScoresData::KNHighScoresData(const QMultiMap<double, QString>& scores, QObject* parent)
    : QObject(parent)
{
    ZNumberFormatter formatter;
    formatter.ResetDigits();
    auto it = scores.constEnd();
    // The map ascends, so the walk starts at its end: of 12 scores the two lowest are left out. An
    // empty map gives empty lists.
    while (it != scores.constBegin() && m_names.size() < kMaxRows) {
        --it;
        m_names.append(it.value());
        m_scores.append(formatter.FormatValue(it.key()));
    }
}

QString KNHighScoresData::GetNameColumnLabel() const
{
    return KNDialogResources::Text(11015);
}

QString KNHighScoresData::GetScoreColumnLabel() const
{
    return KNDialogResources::Text(11016);
}

QString KNHighScoresData::GetResetScoresLabel() const
{
    return KNDialogResources::Text(11017);
}
