/*
 * Serves both bundle interfaces from public fields, with inputs numbered 0 for x and 1 for y. The
 * search works on points, while the drawing reads xs and ys; the two sets are independent and are
 * filled separately. Statistics and searches each follow their own Answer setting: at once,
 * through a zero timer, or left to RaiseStatistics and RaiseNearest. Reads and requests are logged
 * for the test to examine. Queued answers share a flag with the bundle so that they do nothing
 * once it is destroyed.
 */
#pragma once

#include "Analysis/ZDataStatsEventArgs.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Render/Contracts/IRendererDataBundle.h"

#include <QMap>
#include <QPair>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

// A two-dimensional bundle for the renderer side: statistics of its two
// inputs and nearest points over a list of points, answered at once, later
// (on the next turn of the event loop) or never (until the test raises the
// answer itself); and a series of values (flags included) that the drawing
// reads, with a step, uncertainties, error options and reads that can be cut
// short. Raises its deletion from the destructor.
class FakeRendererDataBundle : public ZData::IDataBundle, public IRendererDataBundle
{
public:
    enum class Answer
    {
        AtOnce,
        Later,
        Never,
    };

    FakeRendererDataBundle()
    {
        // Fresh ids make both inputs count as bound and keep the tokens of two bundles distinct.
        tokens[0] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), 1002, 0x100);
        tokens[1] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), 1000, 0x200);
    }
    // The flag is cleared first, so an answer still waiting in the event loop finds it false and
    // does not touch the object. The event is raised from the body, while the members still exist,
    // so handlers can read them.
    ~FakeRendererDataBundle() override
    {
        *m_alive = false;
        ZData::ZDataBundleDeletedEventArgs args(this);
        BundleDeleted.Raise(*this, args);
    }
    // A copy would share the flag and the EUID, and destroying either object would silence the
    // queued answers of the other.
    FakeRendererDataBundle(const FakeRendererDataBundle&) = delete;
    FakeRendererDataBundle& operator=(const FakeRendererDataBundle&) = delete;

    // ---- set-up ----
    // A complete range [minimum, maximum] for the input.
    void SetRange(int input, double minimum, double maximum)
    {
        ZDataStatsResult& result = ranges[input];
        // Starts from an empty result, so nothing of an earlier range survives.
        result = ZDataStatsResult();
        result.complete = true;
        result.inputIndex = input;
        result.statistics[ZDataStatsResult::Min] = ZPhysicalQuantity(minimum, ZData::UnitType(0x100));
        result.statistics[ZDataStatsResult::Max] = ZPhysicalQuantity(maximum, ZData::UnitType(0x100));
    }
    void SetPoints(const QVector<QPointF>& values) { points = values; }
    // The drawn series: real values at the given points.
    void SetSeries(const QVector<QPointF>& values)
    {
        // The old series is replaced with its attribute bits, so points are marked after this
        // call.
        xs.clear();
        ys.clear();
        for (const QPointF& p : values) {
            xs.append(ZDataValue(p.x()));
            ys.append(ZDataValue(p.y()));
        }
    }
    // Sets attribute bits (selected, excluded, non-real) on the point's
    // dependent value.
    void MarkPoint(int index, uint32_t bits) { ys[index].AddAttributes(bits); }

    // ---- delivering by hand ----
    void RaiseStatistics(int input)
    {
        ZData::ZDataStatsEventArgs args(ranges[input]);
        // Written here because a range that SetRange never filled does not carry its input's
        // index.
        args.GetResult().inputIndex = input;
        InputStatisticsChanged.Raise(*this, args);
    }
    void RaiseNearest()
    {
        // A copy, because a handler may start another search, which overwrites lastAnswer during
        // delivery.
        ZData::ZFindNearestPointEventArgs args = lastAnswer;
        NearestPointFound.Raise(*this, args);
    }

    // ---- ZData::IDataBundle ----
    QUuid GetEUID() const override { return m_euid; }
    void Retire() override {}
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}

    // ---- IRendererDataBundle ----
    ZData::IDataBundle& GetBundleEvents() override { return *this; }
    ZData::IDataSource* GetInputDataSource(int input) const override
    {
        return input == 0 || input == 1 ? sources[input] : nullptr;
    }
    ZDataToken GetResolvedInputToken(int input) const override
    {
        return input == 0 || input == 1 ? tokens[input] : ZDataToken::DefaultToken();
    }
    ZDataStatsResult GetInputStatistics(int input) const override
    {
        // The method is const in the interface, hence the cast. Reads for an invalid input are
        // counted too.
        ++const_cast<FakeRendererDataBundle*>(this)->statisticsReads;
        if (input != 0 && input != 1)
            return ZDataStatsResult();
        // The result is simply returned; no event is raised in this mode.
        if (statisticsAnswer == Answer::AtOnce)
            return ranges[input];
        if (statisticsAnswer == Answer::Later) {
            auto* self = const_cast<FakeRendererDataBundle*>(this);
            // The lambda holds its own share of the flag, which therefore stays readable after the
            // bundle is gone. The range is read when the timer fires, so a SetRange made in
            // between is what gets delivered.
            std::shared_ptr<bool> alive = m_alive;
            QTimer::singleShot(0, [self, alive, input] {
                if (*alive)
                    self->RaiseStatistics(input);
            });
        }
        // For Later and Never the caller gets a result that carries only the input's index, and
        // has to wait for the event.
        ZDataStatsResult pending;
        pending.inputIndex = input;
        return pending;
    }
    void FindNearestPoint(double x, double y, double wx, double wy, int) override
    {
        ++searches;
        lastQuery = QPointF(x, y);
        lastWeights = QPointF(wx, wy);
        // Reset first, so that a search over no points does not repeat the hit of the search
        // before.
        lastAnswer = ZData::ZFindNearestPointEventArgs();
        double best = std::numeric_limits<double>::infinity();
        const QPointF* point = points.constData();
        int bestIndex = -1;
        for (int i = 0; i < points.size(); ++i) {
            // A weighted sum of the two distances, not a straight-line one. For a query at (1, 2)
            // with weights 1 and 10, the point (3, 2) scores 2 and the point (1, 3) scores 10, so
            // the first wins although it lies farther away.
            const double d = std::abs(point[i].x() - x) * wx + std::abs(point[i].y() - y) * wy;
            // Strictly less, so the earliest of equally near points is kept. A distance that is
            // not a number never passes, and if none passes the answer stays not found.
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        if (bestIndex >= 0) {
            lastAnswer.PointIndex = bestIndex;
            lastAnswer.ValueX = point[bestIndex].x();
            lastAnswer.ValueY = point[bestIndex].y();
            lastAnswer.Found = true;
        }
        // The handlers run before this function returns, so a caller must be ready for the answer
        // inside its own call.
        if (nearestAnswer == Answer::AtOnce) {
            RaiseNearest();
        } else if (nearestAnswer == Answer::Later) {
            // The timer delivers lastAnswer as it is when it fires: two searches in the same turn
            // raise two events, and both carry the second answer.
            std::shared_ptr<bool> alive = m_alive;
            QTimer::singleShot(0, [this, alive] {
                if (*alive)
                    RaiseNearest();
            });
        }
    }

    bool AreAllInputsValid() const override { return inputsValid; }
    bool IsReceivingData() const override { return receiving; }
    bool IsSourceActive() const override { return sourceActive; }
    // The shorter list decides, so a test that fills them unevenly, say 5 and 3 values, has 3
    // points and no read runs past either list.
    uint32_t GetPointCount() const override { return uint32_t(std::min(xs.size(), ys.size())); }
    bool HasConstantIndependentStep() const override { return constantStep; }
    double GetIndependentStep() const override { return step; }
    bool ReadPoint(uint32_t index, ZDataValue& x, ZDataValue& y) const override
    {
        // Logged before the range check, so reads beyond the end can be seen as well.
        pointReads.append(index);
        x.Clear();
        y.Clear();
        if (index >= GetPointCount())
            return false;
        x = xs.at(int(index));
        y = ys.at(int(index));
        return true;
    }
    uint32_t ReadPoints(uint32_t start, uint32_t count, QVector<ZDataValue>& x,
                        QVector<ZDataValue>& y) const override
    {
        chunkReads.append(qMakePair(start, count));
        const uint32_t total = GetPointCount();
        // Besides emptying the lists, this keeps the unsigned subtraction below from wrapping
        // around.
        if (start >= total) {
            x.clear();
            y.clear();
            return 0;
        }
        // With 10 points, start 8 and count 5 this gives 2, and a readLimit of 1 cuts it to 1.
        // Subtracting from the total, rather than adding start and count, keeps a huge count from
        // overflowing.
        uint32_t n = std::min(count, total - start);
        if (readLimit >= 0)
            n = std::min(n, uint32_t(readLimit));
        // Into the caller's lists, whose memory is kept for the next read.
        x.resize(int(n));
        y.resize(int(n));
        std::copy(xs.constBegin() + start, xs.constBegin() + start + n, x.begin());
        std::copy(ys.constBegin() + start, ys.constBegin() + start + n, y.begin());
        return n;
    }
    uint32_t ReadSplitPoints(uint32_t start, uint32_t count, double* x, uint32_t* xFlags, double* y,
                             uint32_t* yFlags) const override
    {
        // Handed on before the logging below, so in this mode chunkReads gains entries only from
        // the ReadPoints calls the base makes.
        if (splitThroughReadPoints)
            return IRendererDataBundle::ReadSplitPoints(start, count, x, xFlags, y, yFlags);
        chunkReads.append(qMakePair(start, count));
        const uint32_t total = GetPointCount();
        // The caller's arrays are left as they were, unlike the lists of ReadPoints, which are
        // emptied; only the returned count tells what is valid.
        if (start >= total)
            return 0;
        uint32_t n = std::min(count, total - start);
        if (readLimit >= 0)
            n = std::min(n, uint32_t(readLimit));
        // Only the first n entries are written, so anything after them in the caller's arrays is
        // old content.
        for (uint32_t i = 0; i < n; ++i) {
            const ZDataValue& u = xs[int(start + i)];
            const ZDataValue& v = ys[int(start + i)];
            x[i] = u.GetRawValue();
            xFlags[i] = u.GetFlags();
            y[i] = v.GetRawValue();
            yFlags[i] = v.GetFlags();
        }
        return n;
    }
    double GetUncertainty(int input, uint32_t, int side) const override
    {
        // The point's index is ignored: all points of an input share the same uncertainty.
        return (input == 0 || input == 1) && (side == 0 || side == 1) ? uncertainty[input][side] : 0.0;
    }
    bool HasSelections(int input) const override { return (input == 0 || input == 1) && selections[input]; }
    bool GetShowUncertainty(int input) const override
    {
        return (input == 0 || input == 1) && showUncertainty[input];
    }
    void SetShowUncertainty(int input, bool show) override
    {
        if (input == 0 || input == 1)
            showUncertainty[input] = show;
    }

    double GetErrorValue(int input, int which) const override
    {
        return (input == 0 || input == 1) && (which == 0 || which == 1) ? errorValue[input][which] : 0.0;
    }
    int GetErrorMode(int input) const override { return input == 0 || input == 1 ? errorMode[input] : 0; }
    // The error option writes are noted as "mode|value|column|reset input ...".
    void SetErrorValue(int input, int which, double value) override
    {
        // Logged before the indexes are checked, so a write that is then dropped still shows.
        // SetErrorValue(1, 0, 2.5) is noted as "value 1 0 2.5".
        errorCalls.append(QStringLiteral("value %1 %2 %3").arg(input).arg(which).arg(value));
        if ((input == 0 || input == 1) && (which == 0 || which == 1))
            errorValue[input][which] = value;
    }
    void SetErrorMode(int input, int mode) override
    {
        errorCalls.append(QStringLiteral("mode %1 %2").arg(input).arg(mode));
        if (input == 0 || input == 1)
            errorMode[input] = mode;
    }
    ZDataToken GetErrorToken(int input, int which) const override
    {
        return (input == 0 || input == 1) && (which == 0 || which == 1) ? errorTokens[input][which]
                                                                        : ZDataToken::DefaultToken();
    }
    void SetErrorToken(int input, int which, const ZDataToken& token) override
    {
        // The token itself is not in the text; a test reads it from errorTokens.
        errorCalls.append(QStringLiteral("column %1 %2").arg(input).arg(which));
        if ((input == 0 || input == 1) && (which == 0 || which == 1))
            errorTokens[input][which] = token;
    }
    int GetDefaultErrorMode(int input) const override
    {
        return input == 0 || input == 1 ? defaultErrorMode[input] : 0;
    }
    // Only noted: the error values, modes and tokens keep what they had.
    void ResetErrorOptions(int input) override { errorCalls.append(QStringLiteral("reset %1").arg(input)); }
    ZNumberFormatter GetInputNumberFormatter(int input) const override
    {
        return input == 0 || input == 1 ? formatters[input] : ZNumberFormatter();
    }
    // Records the request; a new unit of an input is taken and announced.
    void SetInputUnit(int input, int unit) override
    {
        unitRequests.append(qMakePair(input, unit));
        // Asking for the unit already set is logged but raises nothing, so a handler that requests
        // the same unit again does not start a loop.
        if ((input != 0 && input != 1) || inputUnits[input] == unit)
            return;
        // Stored before the event, so handlers already find the new unit in inputUnits while the
        // arguments still give the old one.
        const int old = std::exchange(inputUnits[input], unit);
        ZData::ZInputUnitChangedEventArgs args(input, old, unit);
        InputUnitChanged.Raise(*this, args);
    }
    // Records the change and keeps a chain of one adapter per type and input.
    void ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor) override
    {
        appliedAdapters.append(qMakePair(input, descriptor));
        if (input != 0 && input != 1)
            return;
        QMap<int, ZDataAdapterDescriptor>& chain = adapterChain[input];
        const bool present = chain.contains(descriptor.type);
        ZDataAdapterDescriptor kept = descriptor;
        // The chain holds state, not commands, so the action that brought a descriptor in is not
        // given back by GetAdapterDescriptor.
        kept.action = ZDataAdapterDescriptor::NoChange;
        switch (descriptor.action) {
        // An adapter already there keeps its parameters. On an empty chain SetParameters changes
        // nothing, SetOrAdd then stores the descriptor, and a later AddWhenMissing of that type
        // leaves it alone.
        case ZDataAdapterDescriptor::AddWhenMissing:
            if (!present)
                chain.insert(descriptor.type, kept);
            break;
        case ZDataAdapterDescriptor::Remove:
            chain.remove(descriptor.type);
            break;
        case ZDataAdapterDescriptor::SetParameters:
            if (present)
                chain.insert(descriptor.type, kept);
            break;
        case ZDataAdapterDescriptor::SetOrAdd:
            chain.insert(descriptor.type, kept);
            break;
        default:
            break;
        }
    }
    bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const override
    {
        // On false the caller's descriptor is not touched.
        if ((input != 0 && input != 1) || !adapterChain[input].contains(type))
            return false;
        descriptor = adapterChain[input].value(type);
        return true;
    }

    bool GetInputDataSymbol(int input, ZDataSymbol& symbol) const override
    {
        // Only the dependent input can have a symbol; otherwise the caller's value stays
        // unchanged.
        if (input != 1 || !hasRunSymbol)
            return false;
        symbol = runSymbol;
        return true;
    }
    double GetInputOffset(int input) const override { return input == 0 ? independentOffset : 0.0; }
    bool GetSelectionRange(int input, double& start, double& end) const override
    {
        // Start and end are written only when a range is set, so the caller must check the result
        // before using them.
        if ((input != 0 && input != 1) || !hasSelectionRange[input])
            return false;
        start = selectionRange[input][0];
        end = selectionRange[input][1];
        return true;
    }

    Answer statisticsAnswer = Answer::AtOnce;
    Answer nearestAnswer = Answer::AtOnce;
    ZDataStatsResult ranges[2];
    QVector<QPointF> points;
    ZDataToken tokens[2];
    // The sources the inputs read (none unless a test gives one).
    ZData::IDataSource* sources[2] = {nullptr, nullptr};
    int statisticsReads = 0;
    int searches = 0;
    QPointF lastQuery;
    QPointF lastWeights;
    ZData::ZFindNearestPointEventArgs lastAnswer;

    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    bool inputsValid = true;
    bool receiving = false;
    bool sourceActive = false;
    bool constantStep = false;
    double step = 0.0;
    // ReadPoints returns at most this many points (no limit when negative).
    int readLimit = -1;
    // When set, ReadSplitPoints is that of a bundle without its own (through
    // ReadPoints).
    bool splitThroughReadPoints = false;
    double uncertainty[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    bool selections[2] = {false, false};
    // What a curve fit of the data sees: the selection ranges [input][start,
    // end] and the offset of x.
    bool hasSelectionRange[2] = {false, false};
    double selectionRange[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    double independentOffset = 0.0;
    // The data symbol of the dependent input's run, when it has one.
    bool hasRunSymbol = false;
    ZDataSymbol runSymbol;
    bool showUncertainty[2] = {false, false};
    // Error options: [input][0 plus, 1 minus] and the mode (1 percent).
    double errorValue[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    int errorMode[2] = {0, 0};
    int defaultErrorMode[2] = {0, 0};
    ZDataToken errorTokens[2][2];
    QStringList errorCalls;
    ZNumberFormatter formatters[2];
    // A request for any unit but -1 is therefore a change on a new bundle, and is announced with
    // -1 as the old unit.
    int inputUnits[2] = {-1, -1};
    QVector<QPair<int, int>> unitRequests;
    QVector<QPair<int, ZDataAdapterDescriptor>> appliedAdapters;
    QMap<int, ZDataAdapterDescriptor> adapterChain[2];
    // Mutable because the const read methods write these logs.
    mutable QVector<uint32_t> pointReads;
    // Holds the start and count that were asked for, not the number returned after the cuts.
    mutable QVector<QPair<uint32_t, uint32_t>> chunkReads;

private:
    QUuid m_euid = QUuid::createUuid();
    // Shared with the queued timers, so the flag itself outlives the bundle.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
