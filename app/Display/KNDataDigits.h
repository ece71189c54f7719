#pragma once

#include "Plot/IEmbeddableContent.h"
#include "Plot/ZDataDigitsDisplay.h"

#include <QBrush>
#include <QPen>
#include <QUuid>

class ZDataToken;

// One of the two digit panels under the game's graph: the live measurement,
// or the score. White bold digits on the game's blue panel (black on white
// when printer-friendly), refreshed on a 100 ms timer while a run is armed
// or recording. A score carrying the data-set colour bit (0x400) is not
// final yet and shows dashes. It shows the run the game shows (KNShownRun):
// given a column without a run, it follows the column's newest run but
// shows dashes for the run it reads then, until a newer one comes (the run
// being recorded). GUI thread only.
class KNDataDigits : public ZDataDigitsDisplay, public IEmbeddableContent
{
    Q_OBJECT

public:
    explicit KNDataDigits(bool isScore, QGraphicsItem* parent = nullptr);

    void BuildLayout() override;
    void UpdateDisplay() override;
    void OnExperimentControlEvent(ExperimentControls::IExperimentControl& sender,
                                  ExperimentControls::ZExperimentControlEventArgs& args) override;
    // The state change as the experiment control reports it (old, new state,
    // a manual recording). While the refresh timer runs the digits do not
    // follow each block of data, unless the recording is manual.
    void HandleStateChange(int oldState, int newState, bool manual = false);
    // Shows the column the token names (the game view gives the run's
    // measurement or score); the score display starts refreshing at once,
    // since its value may still be computed.
    void ShowToken(const ZDataToken& token) override;
    // Notes the run the bundle reads now, then the base's handling.
    void OnInputDataSetChanged(ZData::IDataBundle& sender,
                               ZData::ZInputDataSetChangedEventArgs& args) override;
    // The data set shown dashes for, whatever its values; null when none.
    QUuid GetWithheldDataSet() const { return m_withheldDataSet; }
    // The token as the meter binds it: one that names a column but no run
    // names the column's newest run (its bundle picks no run itself), which
    // keeps a profile without a run of its own showing the newest data.
    static ZDataToken WithNewestRun(const ZDataToken& token);

    bool IsScore() const { return m_isScore; }
    QBrush GetBackgroundBrush() const { return m_backgroundBrush; }
    QPen GetFramePen() const { return m_framePen; }

    // Ticks the score display keeps refreshing after the run stopped, while
    // its value may still be computed (5 s).
    static constexpr int kScorePollTicks = 50;
    // The text that names the score display ("Score").
    static constexpr int kScoreTextId = 11019;
    static QString ScoreText();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void UpdateColorAppearance(bool isPrinterFriendly);

protected:
    void timerEvent(QTimerEvent* event) override;
    // Nothing while the run read is withheld.
    bool ReadLatestValue(ZStringValue& value) const override;

private:
    void StartRefreshing(bool followData);
    void StopRefreshing();

    bool m_isScore;
    QBrush m_backgroundBrush = QBrush(QColor(0x44, 0x7f, 0xc1));
    QPen m_framePen = QPen(Qt::transparent);
    int m_stoppedTicks = 0;
    // The run the bundle reads now, and the run withheld (KNShownRun).
    QUuid m_readDataSet;
    QUuid m_withheldDataSet;
};
