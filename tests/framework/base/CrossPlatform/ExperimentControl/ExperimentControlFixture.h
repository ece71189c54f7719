#pragma once

#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/Storage/ZDataCache.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Process/PowerRequest.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "fakes/FakeDataSource.h"
#include "fakes/FakePowerRequests.h"
#include "fakes/FakeRunControl.h"
#include "fakes/ScriptedZuzer.h"
#include "support/MessageCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* out)
{
    *out << '{';
    for (const QString& line : lines)
        *out << " \"" << line.toStdString() << '"';
    *out << " }";
}

// Writes every event of the experiment control into one list, in order:
// "StateChanged 0>2 run 1 mode 1 flag 0", "RunCreated 1", "Error 13 text".
// A test may hang an action on any event to call back into the control.
class ControlEventLog : public ZEventHandlerHost
{
public:
    using Control = ExperimentControls::IExperimentControl;
    using StateArgs = ExperimentControls::ZExperimentControlEventArgs;
    using RunArgs = ExperimentControls::ZRunEventArgs;

    explicit ControlEventLog(Control& control)
    {
        control.StateChanging.AddHandler(MakeDelegate(this, &ControlEventLog::OnStateChanging));
        control.StateChanged.AddHandler(MakeDelegate(this, &ControlEventLog::OnStateChanged));
        control.ErrorOccurred.AddHandler(MakeDelegate(this, &ControlEventLog::OnError));
        control.RunCreated.AddHandler(MakeDelegate(this, &ControlEventLog::OnRunCreated));
        control.RunResumed.AddHandler(MakeDelegate(this, &ControlEventLog::OnRunResumed));
        control.RunDeleted.AddHandler(MakeDelegate(this, &ControlEventLog::OnRunDeleted));
        control.RunDeletedRestorable.AddHandler(MakeDelegate(this, &ControlEventLog::OnRunDeletedRestorable));
        control.RunRestored.AddHandler(MakeDelegate(this, &ControlEventLog::OnRunRestored));
        control.RunRenamed.AddHandler(MakeDelegate(this, &ControlEventLog::OnRunRenamed));
        control.CurrentRunChanged.AddHandler(MakeDelegate(this, &ControlEventLog::OnCurrentRunChanged));
        control.SamplingPrepared.AddHandler(MakeDelegate(this, &ControlEventLog::OnSamplingPrepared));
        control.HardwareStatusChanged.AddHandler(MakeDelegate(this, &ControlEventLog::OnHardwareStatus));
        control.ActiveSettingsChanging.AddHandler(
            MakeDelegate(this, &ControlEventLog::OnActiveSettingsChanging));
        control.ActiveSettingsChanged.AddHandler(
            MakeDelegate(this, &ControlEventLog::OnActiveSettingsChanged));
    }

    // Lines whose text starts with the prefix.
    QStringList Matching(const QString& prefix) const
    {
        return lines.filter(QRegularExpression(QLatin1Char('^') + prefix));
    }

    QStringList lines;
    // Called after an event was written down, with its line.
    std::function<void(const QString&)> onEvent;

private:
    void Add(const QString& line)
    {
        lines.append(line);
        if (onEvent)
            onEvent(line);
    }
    static QString State(const char* name, const StateArgs& a)
    {
        return QStringLiteral("%1 %2>%3 run %4 mode %5 flag %6")
            .arg(QLatin1String(name))
            .arg(a.GetOldState())
            .arg(a.GetNewState())
            .arg(a.GetRunId().GetNumber())
            .arg(a.GetRecordingMode())
            .arg(a.GetFlag());
    }
    void OnStateChanging(Control&, StateArgs& a) { Add(State("StateChanging", a)); }
    void OnStateChanged(Control&, StateArgs& a) { Add(State("StateChanged", a)); }
    void OnError(Control&, ExperimentControls::ZExperimentControlErrorEventArgs& a)
    {
        Add(QStringLiteral("Error %1 %2").arg(a.GetErrorCode()).arg(a.GetText()));
    }
    void OnRunCreated(Control&, RunArgs& a) { Add(QStringLiteral("RunCreated %1").arg(a.GetRunNumber())); }
    void OnRunResumed(Control&, RunArgs& a) { Add(QStringLiteral("RunResumed %1").arg(a.GetRunNumber())); }
    void OnRunDeleted(Control&, RunArgs& a) { Add(QStringLiteral("RunDeleted %1").arg(a.GetRunNumber())); }
    void OnRunDeletedRestorable(Control&, RunArgs& a)
    {
        Add(QStringLiteral("RunDeletedRestorable %1").arg(a.GetRunNumber()));
    }
    void OnRunRestored(Control&, RunArgs& a) { Add(QStringLiteral("RunRestored %1").arg(a.GetRunNumber())); }
    void OnRunRenamed(Control&, RunArgs& a) { Add(QStringLiteral("RunRenamed %1").arg(a.GetRunNumber())); }
    void OnCurrentRunChanged(Control&, RunArgs& a)
    {
        Add(QStringLiteral("CurrentRunChanged %1").arg(a.GetRunNumber()));
    }
    void OnSamplingPrepared(Control&, ZEventArgs&) { Add(QStringLiteral("SamplingPrepared")); }
    void OnHardwareStatus(Control&, StateArgs& a) { Add(State("HardwareStatusChanged", a)); }
    void OnActiveSettingsChanging(Control&, StateArgs& a) { Add(State("ActiveSettingsChanging", a)); }
    void OnActiveSettingsChanged(Control&, StateArgs& a) { Add(State("ActiveSettingsChanged", a)); }
};

// A started experiment control over a scripted hardware manager with one
// working sensor, a logging run control, the run-parameter store and a fake
// power service. Run names read "Run <n>". Everything is torn down after the
// test, the control included.
class ExperimentControlTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        Namespaces::ClearNamespaces();
        Namespaces::ZNamespaceFactory::Instance()->SetNameFormat(QStringLiteral("Run"),
                                                                 QStringLiteral("Run %1"));
        ZDataParameterManager::CreateInstance();
        hardware = std::make_unique<ScriptedZuzer>();
        sensor = hardware->ConnectWorkingSensor();
        m_previousPower = SetPowerRequestService(&power);
        ZExperimentControl::SetRunControl(&runControl);
        control = ZExperimentControl::Instance();
        control->StartSubsystem();
        events = std::make_unique<ControlEventLog>(*control);
    }

    void TearDown() override
    {
        events.reset();
        if (control)
            control->ShutdownSubsystem();
        control = nullptr;
        ZExperimentControl::SetRunControl(nullptr);
        SetPowerRequestService(m_previousPower);
        hardware.reset();
        ZDataParameterManager::DestroyInstance();
        Namespaces::ZNamespaceFactory::Uninstall();
        Namespaces::ClearNamespaces();
    }

    // Records into a new run; the number of the run.
    int RecordRun()
    {
        Namespaces::ZNumberedObjectID run;
        EXPECT_TRUE(control->RecordNewRun(run));
        return run.GetNumber();
    }

    // The debug lines of the control's error log, as "<name> <file>".
    QStringList LoggedErrors() const
    {
        static const QRegularExpression line(
            QStringLiteral("^Experiment control error: (.+) in (\\S+), line \\d+$"));
        QStringList errors;
        for (const QString& text : messages.GetLines()) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                errors.append(match.captured(1) + QLatin1Char(' ') + match.captured(2));
        }
        return errors;
    }

    // The power request last made: 0 none, 1 system, 2 system and display.
    int LastPowerLevel() const
    {
        for (auto it = power.calls.rbegin(); it != power.calls.rend(); ++it) {
            if (it->kind == FakePowerRequests::Call::Request)
                return it->display ? 2 : it->system ? 1 : 0;
        }
        return 0;
    }

    MessageCapture messages;
    FakePowerRequests power;
    FakeRunControl runControl;
    std::unique_ptr<ScriptedZuzer> hardware;
    FakeSensor* sensor = nullptr;
    ZExperimentControl* control = nullptr;
    std::unique_ptr<ControlEventLog> events;

private:
    IPowerRequests* m_previousPower = nullptr;
};

// The data timer's id in the experiment-control fixture document.
inline QString FixtureDataTimerId()
{
    return QStringLiteral("{d7a1e0c2-5b3f-4c1a-9e2d-0a1b2c3d4e5f}");
}

// The "ExperimentControl" element of the fixture document (the game's
// default settings), with the fixture's data timer id replaced by the given
// one when it is not null.
inline QDomElement LoadControlFixture(QDomDocument& document, const QUuid& dataTimer = QUuid())
{
    QFile file(QStringLiteral(KINETRA_FIXTURES_DIR "/ExperimentControl/ExperimentControl.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return QDomElement();
    QString text = QString::fromUtf8(file.readAll());
    if (!dataTimer.isNull())
        text.replace(FixtureDataTimerId(), dataTimer.toString());
    document.setContent(text);
    return document.documentElement();
}

// A fake column whose runs are real data sets: a bundle input reads them
// through data-set adapters, and samples appended to a run travel down the
// input's chain as the data set announces them.
class ColumnSource : public FakeDataSource
{
public:
    using FakeDataSource::FakeDataSource;
    // As every real source does, it tells its readers that it goes for good.
    ~ColumnSource() override
    {
        ZData::ZDataSourceDeletedEventArgs args(*this, false);
        RaiseDataSourceDeleted(args);
    }

    ZDataAdapter* CreateDataSetAdapter(const QUuid& id) override
    {
        ZDataSet* dataSet = GetDataSet(id);
        return dataSet ? new ZDataSetAdapter(dataSet) : nullptr;
    }
    // The run being filled: run 1 of the run group, made empty with the column.
    ZDataSet& Run() const { return *m_dataSets.front(); }

    static std::unique_ptr<ColumnSource> Make(int32_t type, const ZDataSourceFactory::Args& args,
                                              QStringList* log)
    {
        auto column = std::make_unique<ColumnSource>(type, args, log);
        column->m_dataSets.push_back(std::make_unique<ZDataSet>(
            QUuid::createUuid(), 1u, 1, false, ZDataSet::TimeVariable, std::make_unique<ZDataCache>(),
            std::make_unique<ZDataCache>(), nullptr));
        return column;
    }
};

// The chain of a bundle's input from the column down, as adapter type codes.
inline QList<int> ChainTypes(const ZDataBundle& bundle, int input = 0)
{
    QList<int> types;
    ZDataAdapter* top = bundle.GetDataInput(input) ? bundle.GetDataInput(input)->FindChainEnd(true) : nullptr;
    for (ZDataAdapter* a = top; a; a = a->GetDownstreamAdapter())
        types.append(a->GetAdapterType());
    return types;
}

// Makes the real one-input bundle the repository's 1D kind while it lives,
// and lists the bundles made and not yet destroyed.
class ScopedWatchBundles : public ZEventHandlerHost
{
public:
    ScopedWatchBundles()
    {
        ZDataBundleFactory::Register(ZDataBundleFactory::Bundle1D, [this](ZData::IDataBundleOwner* owner) {
            auto bundle = std::make_unique<ZDataBundle1D>(owner);
            live.append(bundle.get());
            bundle->IBundleDetail::Deleted.AddHandler(MakeDelegate(this, &ScopedWatchBundles::OnDeleted));
            return std::unique_ptr<ZData::IDataBundle>(std::move(bundle));
        });
    }
    ~ScopedWatchBundles() override { ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle1D); }
    ScopedWatchBundles(const ScopedWatchBundles&) = delete;
    ScopedWatchBundles& operator=(const ScopedWatchBundles&) = delete;

    QList<ZDataBundle1D*> live;

private:
    void OnDeleted(IBundleDetail& detail)
    {
        live.erase(
            std::remove_if(live.begin(), live.end(),
                           [&detail](ZDataBundle1D* b) { return static_cast<IBundleDetail*>(b) == &detail; }),
            live.end());
    }
};

// The fixture's control with the process's data repository (every kind of
// source a FakeDataSource; the data timer and the columns a test adds are
// ColumnSources) whose data timer the run control answers, and the real
// one-input bundle for the conditions: a test appends samples to a column's
// run (the data timer's by default) and every armed condition watching it
// sees them through its bundle.
class RecordingTest : public ExperimentControlTest
{
public:
    // One sample of a column: time stamp and value.
    struct Sample
    {
        double time;
        ZDataValue value;
    };

    void SetUp() override
    {
        ExperimentControlTest::SetUp();
        // The runs' samples go to files in a folder of the test's own.
        ASSERT_TRUE(m_staging.isValid());
        SetExperimentStagingPath(QDir(m_staging.path()));
        ZDataSourceFactory::Register(1004, [this](const ZDataSourceFactory::Args& args) {
            return std::unique_ptr<ZData::IDataSource>(ColumnSource::Make(1004, args, &kinds.log));
        });
        ZDataRepository::CreateInstance();
        repository = ZDataRepository::Instance();
        ZExperimentControl::SetRepository(repository);
        runControl.dataTimer = repository->GetDataTimer();
        timer = dynamic_cast<ColumnSource*>(runControl.dataTimer);
        ASSERT_NE(nullptr, timer);
        timer->m_unit = 256;
        timer->m_baseUnit = 256;
    }
    void TearDown() override
    {
        ZDataRepository::DestroyInstance();
        repository = nullptr;
        ZExperimentControl::SetRepository(nullptr);
        ExperimentControlTest::TearDown();
    }

    QUuid TimerId() const { return timer->GetEUID(); }
    // Appends timer samples whose value is their time stamp.
    void PushTimer(std::initializer_list<double> times)
    {
        std::vector<std::pair<double, double>> block;
        for (double t : times)
            block.emplace_back(t, t);
        Push(TimerId(), block);
    }
    // Appends a block of (time, value) samples of real values to a column's run.
    void Push(const QUuid& column, const std::vector<std::pair<double, double>>& block)
    {
        std::vector<Sample> samples;
        for (const auto& sample : block)
            samples.push_back({sample.first, ZDataValue(sample.second)});
        Append(column, samples);
    }
    // Appends a block of samples, flags as given, to a column's run.
    void Append(const QUuid& column, const std::vector<Sample>& block)
    {
        QVector<ZDataValue> times;
        QVector<ZDataValue> values;
        for (const Sample& sample : block) {
            times.append(ZDataValue(sample.time));
            values.append(sample.value);
        }
        ZDataSet* run = Run(column);
        ASSERT_NE(nullptr, run);
        ASSERT_EQ(ZData::DataError::NoError, run->AppendBlock(times, values, false));
    }
    // The run a column is filling; null for a column that is not a ColumnSource.
    ZDataSet* Run(const QUuid& column) const
    {
        auto* source = dynamic_cast<ColumnSource*>(repository->FindDataSource(column));
        return source ? &source->Run() : nullptr;
    }
    // A user-entered column of the repository, stored and shown in the unit given.
    QUuid AddColumn(int type = 1001, int unit = 256)
    {
        ZDataSourceFactory::Args args;
        args.euid = QUuid::createUuid();
        auto source = ColumnSource::Make(type, args, &kinds.log);
        source->m_unit = unit;
        source->m_baseUnit = unit;
        repository->AddDataSource(std::move(source));
        return args.euid;
    }
    // Loads the fixture's settings, bound to this repository's data timer.
    void LoadDefaultDocument()
    {
        QDomDocument document;
        control->Load(LoadControlFixture(document, TimerId()));
    }
    // Lets the event loop run what was deferred to it.
    static void RunEventLoop()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ScopedFakeSourceKinds kinds;
    ScopedWatchBundles bundles;
    ZDataRepository* repository = nullptr;
    ColumnSource* timer = nullptr;

private:
    QTemporaryDir m_staging;
};
