#pragma once

#include "Plot/ZAppDialog.h"

#include <QMultiMap>

class KNHighScoresData;

// The high-score table of the current profile, with Reset behind a
// confirmation: a confirmed reset ends with 12344321. GUI thread.
class KNHighScores : public ZAppDialog
{
    Q_OBJECT

public:
    static constexpr int kResetResult = 12344321;

    KNHighScores(const QMultiMap<double, QString>& scores, QQmlEngine* engine, QWidget* owner);
    ~KNHighScores() override;

    const KNHighScoresData* GetData() const { return m_data; }

private:
    KNHighScoresData* m_data;
};
