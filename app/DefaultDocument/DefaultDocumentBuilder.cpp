/*
 * Builds one document by driving the process-wide framework objects and then saving them. A
 * session makes those objects in the constructor and takes them down in the destructor; Build runs
 * in between. It adds the sensors, then the timers and target columns, then the score formulas and
 * the recording settings, and only then saves each owner into the XML and appends the game's own
 * elements. The helpers hand back EUIDs, which tie columns, formulas and profiles together in the
 * saved file. The counter gives out identities in the order of the requests, so the order of the
 * steps is part of the result.
 */
#include "DefaultDocumentBuilder.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/SamplingRate.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Documents/ZDocumentArchive.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Startup/KinetraCreators.h"
#include "Startup/KinetraHardwareManager.h"
#include "Startup/KinetraUnitNames.h"

#include <QDir>
#include <QThread>

#include <memory>

namespace {

using Kind = GameTargetTable::Kind;

// These type numbers serve three ends that must agree: AddSensor matches a sensor's columns by
// them, AddTarget gives them to the target columns, and Build writes the position and velocity
// numbers as ProfileType.
constexpr int kPositionType = 6;
constexpr int kVelocityType = 13;
constexpr int kAccelerationType = 10;
constexpr ZData::UnitType kMetres = 0x500;
constexpr ZData::UnitType kMetresPerSecond = 0x900;
constexpr ZData::UnitType kSeconds = 0x100;
constexpr int kNumberStorage = 1;
constexpr int kDocumentScope = 1;
constexpr int kContinuous = 1;

// The identities of the document: a fixed prefix and a counter, in the
// order the build asks for them.
class CountingIds
{
public:
    // Counts first and then packs the low 48 bits of the counter into the last six bytes, highest
    // byte first. The first identity therefore ends in 000000000001 and the 258th in 000000000102;
    // the fixed prefix keeps each of them distinct from the null QUuid.
    QUuid Next()
    {
        ++m_count;
        return QUuid(0x6b1e7a00u, 0x0d0c, 0x4000, 0x80, 0x00, uchar(m_count >> 40), uchar(m_count >> 32),
                     uchar(m_count >> 24), uchar(m_count >> 16), uchar(m_count >> 8), uchar(m_count));
    }

private:
    quint64 m_count = 0;
};

QString Number(double value)
{
    return DoubleToStoredText(value);
}

// What Build needs to know of one added sensor. A null column id means that no column of that kind
// has been found yet, which AddSensor relies on while it fills the struct.
struct SensorIds
{
    QUuid sensor;
    QUuid position;
    QUuid velocity;
    QUuid acceleration;
};

} // namespace

// The process-wide objects of one build, made in start-up order and torn
// down in shutdown order.
class DefaultDocumentBuilder::Session
{
public:
    Session(const QString& datasheetFolder, const QString& stagingFolder)
    {
        // Installed before the other objects are made, so that identities requested from the
        // manager during start-up are counted as well. The lambda holds this session's address, so
        // the source must be replaced before the session is gone.
        ZExperimentUIDManager::Instance().SetSource([this] { return ids.Next(); });
        SetExperimentStagingPath(QDir(stagingFolder));
        CreateStagingSubfolders();
        DatasheetManager* datasheets = DatasheetManager::Instance();
        // Folder and language are settled before SummarizeSensors runs, and all of this comes
        // before Build asks for a sensor by its number.
        datasheets->SetDatasheetFolder(datasheetFolder);
        datasheets->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        datasheets->SummarizeSensors();
        KinetraCreators::Register();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        // The queue belongs to the thread that constructs the builder.
        queue->AttachToThread(QThread::currentThread());
        KinetraHardwareManager::CreateWithoutDevices();
        ZDataRepository::CreateInstance();
        KinetraUnitNames::Install();
        CreateCalcManager();
        GetCalcManager()->Reset();
        ZExperimentControl::Instance()->StartSubsystem();
    }
    // Not a strict mirror of the constructor: the hardware manager goes before the repository
    // although it was also made before it, and the unit names stay installed until the repository
    // is gone. Keep this in mind when adding an object to either list.
    ~Session()
    {
        ZExperimentControl::Instance()->ShutdownSubsystem();
        DestroyCalcManager();
        KinetraHardwareManager::Destroy();
        ZDataRepository::DestroyInstance();
        KinetraUnitNames::Remove();
        KinetraCreators::Unregister();
        queue.reset();
        // Drops the lambda that points into this session; left in place, the next request for an
        // identity would reach a destroyed counter.
        ZExperimentUIDManager::Instance().SetSource({});
    }

    // Initialized before the constructor body runs, so the identity source can use it at once.
    // Each new session starts counting from zero again.
    CountingIds ids;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

DefaultDocumentBuilder::DefaultDocumentBuilder(const QString& datasheetFolder, const QString& stagingFolder)
    : m_session(new Session(datasheetFolder, stagingFolder))
{
}

DefaultDocumentBuilder::~DefaultDocumentBuilder()
{
    // The builder is the sole owner of the session and cannot be copied, so this runs once per
    // session. Deleting it shuts the framework down.
    delete m_session;
}

namespace {

bool AddSensor(int sensorId, SensorIds& ids, QString& error)
{
    Zuzer::ISensor* sensor = Zuzer::GetZuzer()->AddSensorById(sensorId);
    if (!sensor) {
        error = QStringLiteral("no datasheet for the sensor %1").arg(sensorId);
        return false;
    }
    // The sensor's own EUID later names its ProfileSet; the column ids collected below become the
    // axes of the profiles in that set.
    ids.sensor = sensor->GetEUID();
    ZDataRepository* repository = ZDataRepository::Instance();
    // A sensor constant (the speed of sound is a velocity) is no motion
    // column; of several columns of a kind the first counts.
    for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
        const ZData::IDataSource* source = repository->FindMeasurement(measurement->GetEUID());
        // A measurement that the repository does not know is passed over in the same way as a
        // constant, since its type cannot be read.
        if (!source || measurement->GetConstType() != 0)
            continue;
        // Stays null for a column of another type, which then falls through the check below
        // without being recorded.
        QUuid* slot = nullptr;
        switch (source->GetGenericType()) {
        case kPositionType:
            slot = &ids.position;
            break;
        case kVelocityType:
            slot = &ids.velocity;
            break;
        case kAccelerationType:
            slot = &ids.acceleration;
            break;
        default:
            break;
        }
        // Only an empty slot is filled, so a second position column, for example, leaves the first
        // one's id in place.
        if (slot && slot->isNull())
            *slot = measurement->GetEUID();
    }
    // All three kinds are required, because each ProfileSet is written with a position, a velocity
    // and an acceleration id.
    if (ids.position.isNull() || ids.velocity.isNull() || ids.acceleration.isNull()) {
        error =
            QStringLiteral("the sensor %1 lacks a position, velocity or acceleration column").arg(sensorId);
        return false;
    }
    return true;
}

// The caller chooses the timer's id, since Build writes it into the Time element and the profiles;
// the function returns the id of the data set. Both timers carry the same name, so in the document
// only their ids and lengths tell them apart.
QUuid AddTimer(const QUuid& id, double seconds)
{
    auto timer = std::make_unique<ZClockTimerMeasurement>(id, false, true);
    timer->SetLongName(QStringLiteral("Kinetra Time"));
    timer->SetPeriod(GameTargetTable::kPeriod);
    QUuid dataSet;
    timer->AddTimerDataSet(dataSet, QStringLiteral("Set #%1"), seconds);
    // The repository takes over the timer here, so everything that configures it has to come
    // before this line.
    ZDataRepository::Instance()->AddDataSource(std::move(timer));
    return dataSet;
}

// The score formulas in Build spell out "Position 1" and "Velocity 1", so a change to this wording
// must be made in their text too.
QString TargetName(const GameTargetTable::Target& target)
{
    return QStringLiteral("%1 %2")
        .arg(target.kind == Kind::Position ? QStringLiteral("Position") : QStringLiteral("Velocity"))
        .arg(target.number);
}

// Fills a new user column with the target's samples and hands it to the repository only
// afterwards. When the data set or a sample is refused, the column is dropped before the
// repository has seen it.
bool AddTarget(const QUuid& id, const GameTargetTable::Target& target, QString& error)
{
    auto column = ZUserEnteredDataMeasurement::ForStorageType(id, kNumberStorage, 2, false, true);
    const bool position = target.kind == Kind::Position;
    column->SetLongName(TargetName(target));
    column->ChangeGenericTypeAndUnit(position ? kPositionType : kVelocityType,
                                     position ? kMetres : kMetresPerSecond, true, 0);
    QUuid dataSet;
    if (!column->AddDataSet(dataSet, QStringLiteral("Set #%1"))) {
        error = QStringLiteral("no data set for %1").arg(TargetName(target));
        return false;
    }
    ZData::IDataEdit* edit = column->GetDataEdit(dataSet);
    // Expands the few points of the curve to one value per period, the same expansion that the
    // icon painter draws.
    const std::vector<double> samples = GameTargetTable::Samples(target);
    for (size_t k = 0; edit && k < samples.size(); ++k) {
        // Time is computed from the index instead of being summed up, so rounding errors do not
        // grow along the column. A 10 s target appends 201 pairs, from 0 to 10 s.
        if (edit->AppendData(ZDataValue(double(k) * GameTargetTable::kPeriod), ZDataValue(samples[k])) !=
            ZData::DataError::NoError) {
            error = QStringLiteral("%1 refused sample %2").arg(TargetName(target)).arg(k);
            return false;
        }
    }
    ZDataRepository::Instance()->AddDataSource(std::move(column));
    return edit != nullptr;
}

// Places the formula on the next line of the document's scope; id becomes
// the EUID of the column the line computes.
bool AddFormula(const QString& text, QUuid& id, QString& error)
{
    ZCalcManager* manager = GetCalcManager();
    ZCalcParser* parser = manager->GetParserObject();
    // The cast gives null for a missing scope as well as for a scope of another type, so one check
    // covers both.
    auto* scope = dynamic_cast<ZCalcScopeContainer*>(manager->GetScope(kDocumentScope));
    if (!scope) {
        error = QStringLiteral("no document scope");
        return false;
    }
    parser->Reset();
    // The parser is shared through the manager. Its current scope is remembered here and put back
    // right after parsing, before the result is looked at, so the failure path restores it too.
    const int current = parser->GetCurrentScope();
    parser->SetCurrentScope(kDocumentScope);
    parser->Parse(text, false);
    ZCalcExpression* expression = parser->TakeCurrentExpression();
    parser->SetCurrentScope(current);
    int placed = -1;
    // The order of the tests matters: a missing expression is never handed to the scope. The
    // placed index starts at -1, so an assignment that reports success without setting a line
    // still counts as a failure.
    if (!expression || scope->AssignExpression(-1, expression, true, QUuid(), nullptr, placed) != 0 ||
        placed < 0) {
        error = QStringLiteral("the formula does not parse: %1").arg(text);
        return false;
    }
    // The EUID is read from the line after it has been placed; Build saves it as the score id.
    id = scope->GetLine(placed)->GetEUID();
    return !id.isNull();
}

// Puts the settings into the experiment control, from where Build saves them. The function does
// not depend on the variant: the thresholds of 3 s and 10 s are the same for the small document,
// while each profile carries its own start and stop values.
void SetUpRecording()
{
    ZExperimentControl* control = ZExperimentControl::Instance();
    constexpr int kGameSettings = 1;
    // GetSettings answers the shared default settings for an id it lacks.
    ZExperimentSettings* settings = control->GetSettings(kGameSettings);
    // Own settings are created when only the shared ones came back; writing into those would
    // change the defaults for every other user of them.
    if (settings == ZExperimentSettings::GetDefaultSettings())
        settings = control->CreateSettings(kGameSettings, false);
    control->SetActiveSettingsId(kGameSettings);
    settings->SetRecordingMode(kContinuous);
    settings->SetToolMode(ExperimentControls::ToolMode::Record);
    // The recording uses the same period as the target columns, so measured and target values have
    // the same spacing of 0.05 s.
    settings->SetCommonSamplingRate(SamplingRate(ZPhysicalQuantity(GameTargetTable::kPeriod, kSeconds)));
    const ZData::IDataSource* timer = ZDataRepository::Instance()->GetDataTimerSource();
    // Both conditions watch the same timer. Without a timer source they are given the null id.
    const QUuid timerId = timer ? timer->GetEUID() : QUuid();
    ZStartStopCondition* start = settings->GetStartCondition();
    start->SetBehavior(Conditions::ConditionBehavior::PositiveEdge);
    start->SetDataSource(timerId);
    start->SetThreshold(ZPhysicalQuantity(3.0, kSeconds));
    start->SetOffset(ZPhysicalQuantity(3.0, kSeconds));
    start->SetActive(true);
    ZStartStopCondition* stop = settings->GetStopCondition();
    stop->SetBehavior(Conditions::ConditionBehavior::PositiveEdge);
    stop->SetDataSource(timerId);
    stop->SetThreshold(ZPhysicalQuantity(10.0, kSeconds));
    stop->SetActive(true);
}

// Each saved line also keeps its text as the calculator writes it now, with
// the reference names ("String"): a person reading the document sees the
// formula, and the game's tests compare it.
void WriteFormulaTexts(QDomElement& calculator)
{
    // Runs on the element that the calculation manager has already filled, and pairs saved lines
    // with live ones by their index.
    auto* scope = dynamic_cast<ZCalcScopeContainer*>(GetCalcManager()->GetScope(kDocumentScope));
    for (QDomElement container = calculator.firstChildElement(QStringLiteral("Container"));
         !container.isNull(); container = container.nextSiblingElement(QStringLiteral("Container"))) {
        // A container without a readable Scope attribute gives 0 here and is skipped, because the
        // document's scope is 1.
        if (container.attribute(QStringLiteral("Scope")).toInt() != kDocumentScope || !scope)
            continue;
        for (QDomElement line = container.firstChildElement(QStringLiteral("Expression")); !line.isNull();
             line = line.nextSiblingElement(QStringLiteral("Expression"))) {
            const int index = line.attribute(QStringLiteral("Index")).toInt();
            // The range check keeps a saved index that has no live line from reaching GetLine.
            // Setting the attribute on the local variable changes the document itself, since a
            // QDomElement is a handle to the shared node.
            if (index >= 0 && index < scope->GetExpressionCount())
                line.setAttribute(QStringLiteral("String"), scope->GetLine(index)->GetText(0));
        }
    }
}

QString Braced(const QUuid& id)
{
    return id.toString(QUuid::WithBraces);
}

} // namespace

// Needs at least one sensor and one target list, since the first of each serves as the reference,
// and every targetList index must lie within the lists. The XML is started only after the last
// step that can fail, so a false result leaves the previous document and sample files untouched.
bool DefaultDocumentBuilder::Build(const GameTargetTable::Variant& variant, QString& error)
{
    CountingIds& ids = m_session->ids;
    ZDataRepository* repository = ZDataRepository::Instance();

    // The sensors first, then the columns that follow them.
    std::vector<SensorIds> sensors;
    for (const GameTargetTable::SensorKind& kind : variant.sensors) {
        SensorIds sensorIds;
        if (!AddSensor(kind.sensorId, sensorIds, error))
            return false;
        // Kept in the order of variant.sensors; the loop that writes the profile sets relies on
        // equal indexes.
        sensors.push_back(sensorIds);
    }

    // Both identities are drawn before either timer is made. Moving a call to Next shifts all
    // identities handed out after it and so changes the document.
    const QUuid longTimer = ids.Next();
    const QUuid shortTimer = ids.Next();
    AddTimer(longTimer, variant.longTimerSeconds);
    AddTimer(shortTimer, variant.shortTimerSeconds);

    std::vector<std::vector<QUuid>> targetIds;
    for (const std::vector<GameTargetTable::Target>& list : variant.targetLists) {
        std::vector<QUuid> listIds;
        for (const GameTargetTable::Target& target : list) {
            // Chooses the short timer only when the target matches it and the two lengths differ;
            // everything else is measured against the long one. With timers of 10 s and 5 s, a 5 s
            // target gets 5 and a 7 s target gets 10, which the next check refuses. With two 1 s
            // timers the long one is chosen.
            const double timerSeconds = target.timerSeconds == variant.shortTimerSeconds &&
                                                target.timerSeconds != variant.longTimerSeconds
                                            ? variant.shortTimerSeconds
                                            : variant.longTimerSeconds;
            if (target.timerSeconds != timerSeconds ||
                int(GameTargetTable::Samples(target).size()) != GameTargetTable::SampleCount(timerSeconds)) {
                error = QStringLiteral("%1 does not fit a game timer").arg(TargetName(target));
                return false;
            }
            const QUuid id = ids.Next();
            if (!AddTarget(id, target, error))
                return false;
            // The id lists mirror variant.targetLists index for index, which is how targets are
            // matched to their columns further down.
            listIds.push_back(id);
        }
        targetIds.push_back(listIds);
    }

    // The formulas are written against the first sensor and its first
    // targets; the game re-binds them to the sensor and profile played.
    const SensorIds& reference = sensors.front();
    const std::vector<GameTargetTable::Target>& firstList = variant.targetLists.front();
    // The first target of each kind in the first list is the reference, whatever its place in the
    // list; the null test keeps later ones from replacing it.
    QUuid positionTarget;
    QUuid velocityTarget;
    for (size_t i = 0; i < firstList.size(); ++i) {
        if (firstList[i].kind == Kind::Position && positionTarget.isNull())
            positionTarget = targetIds.front()[i];
        if (firstList[i].kind == Kind::Velocity && velocityTarget.isNull())
            velocityTarget = targetIds.front()[i];
    }
    // Renamed before the formulas are parsed, because their text refers to the sensor's columns by
    // exactly these names.
    repository->FindDataSource(reference.position)->SetLongName(QStringLiteral("Position, Ch X2"));
    repository->FindDataSource(reference.velocity)->SetLongName(QStringLiteral("Velocity, Ch X2"));
    QUuid positionScore;
    QUuid velocityScore;
    // The last factor is one minus the mean absolute distance between target and measurement,
    // times 100: a mean distance of 0.2 gives 0.8 and thus 80, before the inrange factor is
    // applied. The velocity formula is placed only if the position formula was accepted, and takes
    // the line after it.
    if (!AddFormula(
            QStringLiteral("Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))"
                           "*(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100"),
            positionScore, error) ||
        !AddFormula(
            QStringLiteral("Velocity Score=inrange(0,1,(1-avg(abs([Velocity 1 (m/s)]-[Velocity, Ch X2 "
                           "(m/s)]))))*(1-avg(abs([Velocity 1 (m/s)]-[Velocity, Ch X2 (m/s)])))*100"),
            velocityScore, error))
        return false;

    SetUpRecording();

    // Starts from an empty document, so nothing of an earlier build remains in it. No step from
    // here on returns false.
    m_document = QDomDocument();
    m_document.appendChild(m_document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = m_document.createElement(QStringLiteral("SubSystems"));
    m_document.appendChild(root);
    QDomElement hardware = m_document.createElement(QStringLiteral("Hardware"));
    root.appendChild(hardware);
    Zuzer::GetZuzer()->SaveSettings(hardware);
    QDomElement repositoryElement = m_document.createElement(QStringLiteral("DataRepository"));
    root.appendChild(repositoryElement);
    repository->Save(repositoryElement);
    QDomElement calculator = m_document.createElement(QStringLiteral("CalculationManager"));
    // The calculator's element sits inside the repository's, not beside it, and is added after the
    // repository has saved its own content.
    repositoryElement.appendChild(calculator);
    GetCalcManager()->Save(calculator);
    WriteFormulaTexts(calculator);
    QDomElement control = m_document.createElement(QStringLiteral("ExperimentControl"));
    root.appendChild(control);
    ZExperimentControl::Instance()->Save(control);

    QDomElement time = m_document.createElement(QStringLiteral("Time"));
    // The attribute names are fixed and do not follow the lengths: in the small variant both refer
    // to timers of 1 s.
    time.setAttribute(QStringLiteral("Time5Seconds"), Braced(shortTimer));
    time.setAttribute(QStringLiteral("Time10SecondsID"), Braced(longTimer));
    root.appendChild(time);
    QDomElement positionElement = m_document.createElement(QStringLiteral("PositionScore"));
    positionElement.setAttribute(QStringLiteral("InitialPositionID"), Braced(reference.position));
    positionElement.setAttribute(QStringLiteral("PositionScoreID"), Braced(positionScore));
    positionElement.setAttribute(QStringLiteral("InitialPositionUED"), Braced(positionTarget));
    root.appendChild(positionElement);
    QDomElement velocityElement = m_document.createElement(QStringLiteral("VelocityScore"));
    velocityElement.setAttribute(QStringLiteral("InitialVelocityID"), Braced(reference.velocity));
    velocityElement.setAttribute(QStringLiteral("InitialVelocityUED"), Braced(velocityTarget));
    velocityElement.setAttribute(QStringLiteral("VelocityScoreID"), Braced(velocityScore));
    root.appendChild(velocityElement);

    // One set per sensor. Sensors that share a target list refer to the same target columns: in
    // the full document the first three sets point to the same 20 columns, each with its own
    // sensor's axes.
    for (size_t s = 0; s < variant.sensors.size(); ++s) {
        const SensorIds& sensor = sensors[s];
        const int list = variant.sensors[s].targetList;
        QDomElement set = m_document.createElement(QStringLiteral("ProfileSet"));
        set.setAttribute(QStringLiteral("ProfileSetId"), Braced(sensor.sensor));
        set.setAttribute(QStringLiteral("PositionId"), Braced(sensor.position));
        set.setAttribute(QStringLiteral("VelocityId"), Braced(sensor.velocity));
        set.setAttribute(QStringLiteral("AccelerationId"), Braced(sensor.acceleration));
        root.appendChild(set);
        const std::vector<GameTargetTable::Target>& targets = variant.targetLists[size_t(list)];
        for (size_t i = 0; i < targets.size(); ++i) {
            const GameTargetTable::Target& target = targets[i];
            const bool position = target.kind == Kind::Position;
            QDomElement profile = m_document.createElement(QStringLiteral("Profile"));
            // The measured column a profile is played against has to be of the same kind as its
            // target.
            profile.setAttribute(QStringLiteral("DependentAxisId"),
                                 Braced(position ? sensor.position : sensor.velocity));
            profile.setAttribute(QStringLiteral("UedId"), Braced(targetIds[size_t(list)][i]));
            // Follows the choice made when the target was checked: equal lengths mean the long
            // timer, and a target that does not match the long one can only match the short one.
            profile.setAttribute(
                QStringLiteral("TimeId"),
                Braced(target.timerSeconds == variant.longTimerSeconds ? longTimer : shortTimer));
            profile.setAttribute(QStringLiteral("scaleXMin"), Number(target.scaleXMin));
            profile.setAttribute(QStringLiteral("scaleXMax"), Number(target.scaleXMax));
            profile.setAttribute(QStringLiteral("scaleYMin"), Number(target.scaleYMin));
            profile.setAttribute(QStringLiteral("scaleYMax"), Number(target.scaleYMax));
            profile.setAttribute(QStringLiteral("IconName"), target.iconName);
            profile.setAttribute(QStringLiteral("ProfileType"), position ? kPositionType : kVelocityType);
            profile.setAttribute(QStringLiteral("startCondition"), target.startCondition);
            profile.setAttribute(QStringLiteral("stopCondition"), target.stopCondition);
            set.appendChild(profile);
        }
    }

    // Comes last because the file names are read from the finished document.
    m_sampleFiles = ZDocumentArchive::ResolvePackableFiles(ZDocumentArchive::CollectFileNames(m_document));
    return true;
}
