/*
 * Turns the fields of one settings set into child elements of an XML element and reads them back.
 * Saving and loading share their element and attribute names as literals, so a name changed on one
 * side has to change on the other too. Loading sets the simple values first, then rebuilds the
 * sensor entries, and settles the active sensor last because that depends on the common-rate flag.
 * Sensor elements whose sensor the hardware manager does not find are parked in m_unmatched; from
 * there a save merges them back among the live entries, or TakeUnmatchedSensorSettings hands one
 * out.
 */
#include "ExperimentControl/ZExperimentSettingsPersistence.h"

#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZRunManager.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

#include <cmath>
#include <limits>

using namespace ExperimentControls;

namespace {

// Sensors of these kinds have no sensor settings.
bool HasNoSensorSettings(const Zuzer::ISensor& sensor)
{
    return sensor.GetSensorId() == 33002 || sensor.GetSensorId() == 21000;
}

// The units a sampling rate can be held in.
bool IsRateUnit(int unit)
{
    // Both ranges include their ends: 261 passes and 262 does not. ReadRate replaces a unit
    // outside them with seconds.
    return (unit >= 256 && unit <= 261) || (unit >= 7936 && unit <= 7939);
}

// Keeps six significant digits, so 0.0123456789 is stored as 0.0123457 and a rate can come back
// slightly rounded.
QString RateText(const ZDataValue& value)
{
    return QString::number(value.ToDouble(), 'g', 6);
}

// The parent must already belong to a document, since that document creates the child. The
// returned element is a handle to the node in the tree, so attributes set on it afterwards still
// end up in the parent.
QDomElement AppendChild(QDomElement& parent, const QString& name)
{
    QDomElement child = parent.ownerDocument().createElement(name);
    parent.appendChild(child);
    return child;
}

// The child is returned so that callers can hang more on it, as Save does with the Units attribute
// and the nested playback runs.
QDomElement AppendValue(QDomElement& parent, const QString& name, const QString& value)
{
    QDomElement child = AppendChild(parent, name);
    child.setAttribute(QStringLiteral("Value"), value);
    return child;
}

bool ReadDouble(const QString& text, double& value)
{
    return StoredTextToDouble(text.trimmed(), value);
}

bool ReadInt(const QString& text, qint32& value)
{
    return StoredTextToInt(text.trimmed(), value);
}

// A rate attribute pair ("SamplingRate" and "Units" style): a value that is
// no positive finite number gives false; units that are missing, unreadable
// or no rate unit read as seconds.
bool ReadRate(const QDomElement& element, const QString& valueName, const QString& unitName,
              SamplingRate& rate)
{
    double value = 0.0;
    // Leaving before rate is assigned keeps the caller's value intact; LoadSensorSettings relies
    // on this to keep the default of an entry.
    if (!ReadDouble(element.attribute(valueName), value) || !std::isfinite(value) || value <= 0.0)
        return false;
    qint32 unit = ExperimentControls::SecondsUnit;
    // The unit is set again here because a number that was read but is no rate unit has already
    // replaced the seconds set above.
    if (!ReadInt(element.attribute(unitName), unit) || !IsRateUnit(unit))
        unit = ExperimentControls::SecondsUnit;
    rate = SamplingRate(value, unit);
    return true;
}

} // namespace

// Only a reference is held, so the settings set must outlive this object.
ZExperimentSettingsPersistence::ZExperimentSettingsPersistence(ZExperimentSettings& settings)
    : m_settings(settings)
{
}

// ---- saving ----

void ZExperimentSettingsPersistence::Save(QDomElement& element) const
{
    const ZExperimentSettings& s = m_settings;
    AppendValue(element, QStringLiteral("RecordingMode"), RecordingMode::GetName(s.m_recordingMode));
    // The flag is derived from the active sensor, not from m_useCommonRate: no active sensor is
    // written as "1". Load reads it into m_useCommonRate and clears the active sensor when it is
    // set, so the two agree after a round trip.
    AppendValue(element, QStringLiteral("UseCommonSamplingRate"),
                s.m_activeSensor.isNull() ? QStringLiteral("1") : QStringLiteral("0"));
    QDomElement common = AppendValue(element, QStringLiteral("CommonSamplingRate"), RateText(s.m_commonRate));
    common.setAttribute(QStringLiteral("Units"), QString::number(s.m_commonRate.GetUnit()));
    AppendValue(element, QStringLiteral("TargetSensor"), s.m_targetSensor.toString());

    // This element has two jobs: its Value is the number of the current playback run, and its
    // children hold the saved position of each run.
    QDomElement runs =
        AppendValue(element, QStringLiteral("PlaybackRuns"), QString::number(s.m_playbackRun.GetNumber()));
    for (auto it = s.m_playbackPositions.cbegin(); it != s.m_playbackPositions.cend(); ++it) {
        QDomElement run = AppendChild(runs, QStringLiteral("PlaybackRun"));
        run.setAttribute(QStringLiteral("Id"), QString::number(it.key()));
        run.setAttribute(QStringLiteral("Position"), QString::number(it.value(), 'g', 6));
    }
    AppendValue(element, QStringLiteral("PlaybackSpeed"), QString::number(s.m_playbackSpeed));
    AppendValue(element, QStringLiteral("PlaybackRepeat"),
                s.m_playbackRepeat ? QStringLiteral("1") : QStringLiteral("0"));
    AppendValue(element, QStringLiteral("ToolMode"), ToolMode::GetName(s.m_toolMode));
    QDomElement active = AppendChild(element, QStringLiteral("ActiveSensorSettings"));
    active.setAttribute(QStringLiteral("SensorUid"), s.m_activeSensor.toString());

    QDomElement conditions = AppendChild(element, QStringLiteral("StartStopConditions"));
    QDomElement start = AppendChild(conditions, QStringLiteral("StartCondition"));
    s.m_startCondition->Save(start);
    QDomElement stop = AppendChild(conditions, QStringLiteral("StopCondition"));
    s.m_stopCondition->Save(stop);

    QDomElement collection = AppendChild(element, QStringLiteral("SensorSettingsCollection"));
    SaveSensorSettingsCollection(collection);
}

void ZExperimentSettingsPersistence::SaveSensorSettingsCollection(QDomElement& parent) const
{
    // The live entries and the kept elements of absent sensors, in sensor id order.
    std::map<QUuid, const ZSensorSettings*> live;
    // The map sorts the live entries by sensor id, the order m_unmatched already has, which the
    // merge below depends on.
    for (const ZSensorSettings* entry : m_settings.m_sensorSettings.GetEntries())
        live.emplace(entry->GetSensorId(), entry);
    auto kept = m_unmatched.cbegin();
    auto entry = live.cbegin();
    // Merges two sorted sequences. With kept ids A and C and a live id B, the first pass takes A,
    // the second B, and the third C because the live side is used up.
    while (kept != m_unmatched.cend() || entry != live.cend()) {
        // The end checks come first so that neither iterator is dereferenced past its range. If
        // the kept side is at its end, the loop condition guarantees that a live entry is left.
        const bool takeKept =
            entry == live.cend() || (kept != m_unmatched.cend() && kept->first < entry->first);
        if (takeKept) {
            // A deep copy goes into the target document, so the kept element stays in m_unmatched
            // and the next save can write it again.
            parent.appendChild(parent.ownerDocument().importNode(kept->second, true));
            ++kept;
            continue;
        }
        QDomElement element = AppendChild(parent, QStringLiteral("SensorSettings"));
        SaveSensorSettings(*entry->second, element);
        ++entry;
    }
}

void ZExperimentSettingsPersistence::SaveSensorSettings(const ZSensorSettings& entry, QDomElement& element)
{
    // The set rate and the true rate are stored with a unit each, as the two may be held in
    // different units.
    const SamplingRate rate = entry.GetSamplingRate();
    const SamplingRate trueRate = entry.GetTrueSamplingRate();
    element.setAttribute(QStringLiteral("SamplingRate"), RateText(rate));
    element.setAttribute(QStringLiteral("Units"), QString::number(rate.GetUnit()));
    element.setAttribute(QStringLiteral("TrueSamplingRate"), RateText(trueRate));
    element.setAttribute(QStringLiteral("TrueUnits"), QString::number(trueRate.GetUnit()));
    element.setAttribute(QStringLiteral("SensorUid"), entry.GetSensorId().toString());
}

// ---- loading ----

void ZExperimentSettingsPersistence::Load(const QDomElement& element)
{
    ZExperimentSettings& s = m_settings;
    const auto child = [&element](const char* name) {
        return element.firstChildElement(QLatin1String(name));
    };
    const auto value = [](const QDomElement& e) { return e.attribute(QStringLiteral("Value")); };

    if (const QDomElement mode = child("RecordingMode"); !mode.isNull()) {
        int recordingMode = RecordingMode::None;
        // The name is tried first and a plain number second. Text such as "-1" does not parse as
        // unsigned and gives 0, as does a number above PreStart.
        if (!RecordingMode::FromName(value(mode), recordingMode)) {
            bool ok = false;
            const uint number = value(mode).trimmed().toUInt(&ok);
            // A number that names no mode is no mode either.
            recordingMode = ok && number <= RecordingMode::PreStart ? static_cast<int>(number) : 0;
        }
        s.m_recordingMode = recordingMode;
    }
    // Without the element the flag stays as it was. Text that is no number parses as 0 and so
    // turns the common rate off.
    if (const QDomElement use = child("UseCommonSamplingRate"); !use.isNull())
        s.m_useCommonRate = value(use).trimmed().toUInt() != 0;
    if (const QDomElement common = child("CommonSamplingRate"); !common.isNull()) {
        SamplingRate rate;
        // A rate no sensor can take leaves the one the settings have.
        if (ReadRate(common, QStringLiteral("Value"), QStringLiteral("Units"), rate))
            s.m_commonRate = rate;
        else
            qDebug().noquote() << QStringLiteral("ZExperimentSettings::Load: common rate \"%1\" passed over")
                                      .arg(value(common));
    }
    const QDomElement target = child("TargetSensor");
    // Unlike the values above, a missing target is not left alone: it clears the target sensor.
    s.m_targetSensor = target.isNull() ? QUuid() : QUuid(value(target));

    if (const QDomElement speed = child("PlaybackSpeed"); !speed.isNull())
        s.m_playbackSpeed = value(speed).trimmed().toInt();
    if (const QDomElement repeat = child("PlaybackRepeat"); !repeat.isNull())
        s.m_playbackRepeat = value(repeat).trimmed().toInt() != 0;

    const QDomElement runs = child("PlaybackRuns");
    int playbackRun = runs.isNull() ? 0 : value(runs).trimmed().toInt();
    // Run 0 stands for no stored run, which covers a missing element and unreadable text as well.
    // The last number in the current control's run list is taken instead; without a control or
    // runs it stays 0 and becomes the null id below.
    if (playbackRun == 0) {
        if (ZExperimentControl* control = ZExperimentControl::GetCurrent()) {
            const QList<int> numbers = control->GetRunNumbers();
            if (!numbers.isEmpty())
                playbackRun = numbers.last();
        }
    }
    s.m_playbackRun =
        playbackRun == 0 ? Namespaces::ZNumberedObjectID::Null() : ZRunManager::RunId(playbackRun);
    // If the PlaybackRuns element is missing, runs is a null element, has no children, and the
    // loop body is not entered.
    for (QDomElement run = runs.firstChildElement(QStringLiteral("PlaybackRun")); !run.isNull();
         run = run.nextSiblingElement(QStringLiteral("PlaybackRun"))) {
        qint32 number = 0;
        // A run without a readable id is skipped, since its position could not be assigned to
        // anything.
        if (!ReadInt(run.attribute(QStringLiteral("Id")), number))
            continue;
        double position = ExperimentControls::NoPlaybackPosition;
        // A position that is no number is no position.
        if (!ReadDouble(run.attribute(QStringLiteral("Position")), position) || std::isnan(position))
            position = ExperimentControls::NoPlaybackPosition;
        s.m_playbackPositions.insert(number, position);
    }

    int toolMode = ToolMode::Record;
    // The fallback is assigned again in the body because FromName is handed toolMode to write to.
    if (const QDomElement tool = child("ToolMode");
        tool.isNull() || !ToolMode::FromName(value(tool), toolMode))
        toolMode = ToolMode::Record;
    s.m_toolMode = toolMode;

    if (const QDomElement conditions = child("StartStopConditions"); !conditions.isNull()) {
        s.m_startCondition->Load(conditions.firstChildElement(QStringLiteral("StartCondition")));
        s.m_stopCondition->Load(conditions.firstChildElement(QStringLiteral("StopCondition")));
    }

    // Comes after the common rate and its flag have been read, because rebuilding the entries ends
    // in UpdateCommonSamplingRate calls on the same settings.
    LoadSensorSettingsCollection(child("SensorSettingsCollection"));

    // The common rate wins over a stored active sensor. When it is off and the element is missing,
    // the active sensor the settings have is kept.
    if (s.m_useCommonRate) {
        s.m_activeSensor = QUuid();
    } else if (const QDomElement active = child("ActiveSensorSettings"); !active.isNull()) {
        s.m_activeSensor = QUuid(active.attribute(QStringLiteral("SensorUid")));
    }
}

void ZExperimentSettingsPersistence::LoadSensorSettingsCollection(const QDomElement& element)
{
    ZExperimentSettings& s = m_settings;
    // Old entries and old kept elements go before the null check, so a document without a
    // collection leaves both empty.
    s.ClearSensorSettings();
    m_unmatched.clear();
    m_unmatchedDocument = QDomDocument();
    if (element.isNull())
        return;
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    std::vector<Zuzer::ISensor*> loaded;
    for (QDomElement entry = element.firstChildElement(QStringLiteral("SensorSettings")); !entry.isNull();
         entry = entry.nextSiblingElement(QStringLiteral("SensorSettings"))) {
        const QUuid sensorId(entry.attribute(QStringLiteral("SensorUid")));
        if (sensorId.isNull())
            continue;
        // Without a hardware manager each sensor counts as absent, so all elements with a valid id
        // are kept for later.
        Zuzer::ISensor* sensor = hardware ? hardware->FindSensorByEUID(sensorId) : nullptr;
        // The deep copy into m_unmatchedDocument makes the kept element independent of the
        // document being read. If an id occurs twice, the later element replaces the earlier one.
        if (!sensor) {
            // Kept for the sensor's return and the next save.
            m_unmatched[sensorId] = m_unmatchedDocument.importNode(entry, true).toElement();
            continue;
        }
        // For a connected sensor the first element wins; a second one with the same id is passed
        // over.
        if (HasNoSensorSettings(*sensor) || s.m_sensorSettings.Contains(sensorId))
            continue;
        auto settings = std::make_unique<ZSensorSettings>(s.m_settingsId, *sensor);
        // The values are filled in before Adopt takes ownership, so the entry joins the settings
        // complete.
        LoadSensorSettings(*settings, entry);
        s.Adopt(std::move(settings));
        loaded.push_back(sensor);
    }
    const std::vector<ZSensorSettings*> entries = s.m_sensorSettings.GetEntries();
    // Visits each pair once: three entries give (0,1), (0,2) and (1,2). It runs after the loading
    // loop because both partners must exist before they can be linked.
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j)
            entries[i]->LinkIfShared(entries[j]);
    }
    // Done once the entries are adopted and linked, so that each update sees the complete set and
    // not a half-loaded one.
    for (Zuzer::ISensor* sensor : loaded)
        s.UpdateCommonSamplingRate(0, sensor);
}

void ZExperimentSettingsPersistence::LoadSensorSettings(ZSensorSettings& entry, const QDomElement& element)
{
    // The flag is queried from the sensor as it is now, as the element does not store it.
    if (Zuzer::ISensor* sensor = entry.GetSensor())
        entry.SetSensorFlag(sensor->QueryFlag());
    SamplingRate rate;
    // A rate the sensor cannot take leaves its default.
    if (ReadRate(element, QStringLiteral("SamplingRate"), QStringLiteral("Units"), rate))
        entry.SetSamplingRateValue(rate);
    double trueValue = 0.0;
    // No range or unit check is made here, unlike ReadRate: a true rate of 0 is taken as stored.
    // Missing units mean seconds.
    if (ReadDouble(element.attribute(QStringLiteral("TrueSamplingRate")), trueValue)) {
        qint32 unit = ExperimentControls::SecondsUnit;
        const QString units = element.attribute(QStringLiteral("TrueUnits")).trimmed();
        if (!units.isEmpty() && !ReadInt(units, unit))
            unit = ExperimentControls::SecondsUnit;
        entry.SetTrueSamplingRate(SamplingRate(trueValue, unit));
    }
}

QDomElement ZExperimentSettingsPersistence::TakeUnmatchedSensorSettings(const QUuid& sensorId)
{
    const auto found = m_unmatched.find(sensorId);
    if (found == m_unmatched.end())
        return QDomElement();
    // The handle is copied before the erase and keeps the node alive. As the entry is gone, a
    // second call for the same sensor returns a null element and later saves no longer write the
    // kept one.
    QDomElement element = found->second;
    m_unmatched.erase(found);
    return element;
}
