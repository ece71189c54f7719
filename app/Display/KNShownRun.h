#pragma once

#include <QUuid>

class ZDataToken;

// Which run the game's displays show of a column: the game gives them the
// chosen player's newest run of the chosen profile, or, when the player has
// none, the column alone. A display given the column alone follows the
// column's newest run, so that a run about to be recorded shows as it
// comes, but shows nothing of the run the column holds when it is given it
// (another player's, or another profile's, scored against a target that is
// not its own) until a newer one arrives. The graph's live curve and the two
// meters keep to this rule, and so the journal's snapshots and their prints.
// GUI thread.
class KNShownRun
{
public:
    // What a display given the token may not show of the data set it reads
    // now: that data set when the token names a column but no run and
    // nothing is being recorded; otherwise nothing (the null id).
    static QUuid WithheldDataSet(const ZDataToken& shown, const QUuid& readNow, bool recording);
    // Whether a display shows the data set it reads now.
    static bool Shows(const QUuid& withheld, const QUuid& readNow);
};
