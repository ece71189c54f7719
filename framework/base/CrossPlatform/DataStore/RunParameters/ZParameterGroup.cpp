/*
 * Holds parameter values in sets keyed by id, with an index that leads from a run number to its
 * set. A parameter must be defined and a set added before SetValue accepts a value for them.
 * SetValue, RemoveSet and RecoverSet keep the index in step by taking the old key out before a
 * change and putting the new one in after it. Removed sets can be parked outside the live table,
 * where lookups, duplicate checks and Save do not see them. Save and Load convert definitions and
 * live sets to XML and back, and Load ends by rebuilding the index.
 */
#include "DataStore/RunParameters/ZParameterGroup.h"

#include "DataStore/RunParameters/IGroupParameterOwner.h"
#include "DataStore/RunParameters/ZDataGroupParameterEventArgs.h"
#include "DataStore/RunParameters/ZDataParameterValueChangedEventArgs.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

namespace Ids = ZData::RunParameterIds;

namespace {

// Attribute bits as saved: an unsigned number, or the signed text that
// earlier documents hold for bits with the top one set; 0 when unreadable.
qint32 ReadAttributeBits(const QString& text)
{
    // Both spellings of the same bits give one result: "2147483904" is read here as unsigned,
    // while "-2147483392" fails here because of its sign and is read as signed below. Each comes
    // out as 0x80000100.
    bool ok = false;
    const quint32 bits = text.toUInt(&ok);
    if (ok)
        return qint32(bits);
    const qint32 signedBits = text.toInt(&ok);
    return ok ? signedBits : 0;
}

// Seconds since 1970 as a 32-bit unsigned number; a date-time that is unset or
// outside that range is written as the all-ones value.
constexpr quint32 kNoTime = 0xFFFFFFFFu;

QString TimeToText(const QVariant& value)
{
    const QDateTime time = value.toDateTime();
    quint32 seconds = kNoTime;
    if (time.isValid()) {
        const qint64 since = time.toSecsSinceEpoch();
        // The comparison is strict so that a real time never takes the all-ones value: 4294967294
        // is the last second that can be stored.
        if (since >= 0 && since < qint64(kNoTime))
            seconds = quint32(since);
    }
    return QString::number(seconds);
}

// The all-ones value stands for an unset time and reads back as one.
QVariant TimeFromText(const QString& text)
{
    bool ok = false;
    const quint32 seconds = text.toUInt(&ok);
    if (!ok || seconds == kNoTime)
        return QVariant(QDateTime());
    return QVariant(QDateTime::fromSecsSinceEpoch(qint64(seconds)));
}

// The stream holds the type along with the value, so reading restores both. The stream version is
// pinned because QDataStream's layout depends on it; it must stay equal to the one in
// VariantFromBase64, or saved values become unreadable.
QString VariantToBase64(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_9);
    stream << value;
    return QString::fromLatin1(bytes.toBase64());
}

QVariant VariantFromBase64(const QString& text)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_9);
    QVariant value;
    stream >> value;
    // Empty or truncated text runs past the end of the stream. The result is then an invalid
    // value, which counts as unset, and not a half-read one.
    if (stream.status() != QDataStream::Ok)
        return QVariant();
    return value;
}

bool IsTimeParameter(const QUuid& id)
{
    return id == Ids::RunStartTime || id == Ids::RunStopTime || id == Ids::RecordingStartTime;
}

// Ask IsTimeParameter first: an id that is neither start nor stop time falls through to the
// recording start name without a check.
QString TimeAttributeName(const QUuid& id)
{
    if (id == Ids::RunStartTime)
        return QStringLiteral("RunStartTime");
    if (id == Ids::RunStopTime)
        return QStringLiteral("RunStopTime");
    return QStringLiteral("RecordingStartTime");
}

void WriteValue(QDomElement& element, const ZParameterGroup::Definition& definition, const QVariant& value)
{
    const QUuid& id = definition.id;
    // The attribute bit is tested before the ids, so a built-in parameter that carries it is also
    // stored in stream form. ReadValue tests in the same order; the two must be changed together.
    if (definition.attributes & ZData::ParameterSavedAsVariant) {
        element.setAttribute(QStringLiteral("Value"), VariantToBase64(value));
    } else if (id == Ids::RunNumber) {
        element.setAttribute(QStringLiteral("RunNumber"), QString::number(value.toUInt()));
    } else if (id == Ids::RunName) {
        element.setAttribute(QStringLiteral("RunName"), value.toString());
    } else if (IsTimeParameter(id)) {
        element.setAttribute(TimeAttributeName(id), TimeToText(value));
    } else if (id == Ids::SampleRates) {
        // A map becomes one child element per sensor, since an attribute holds a single text. Two
        // sensors give two "SampleRates" children, and an empty map gives none.
        const QVariantMap rates = value.toMap();
        for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
            QDomElement rate = element.ownerDocument().createElement(QStringLiteral("SampleRates"));
            rate.setAttribute(QStringLiteral("SensorID"), it.key());
            WriteDoubleAttribute(rate, QStringLiteral("Period"), it.value().toDouble());
            element.appendChild(rate);
        }
    } else if (id == Ids::SamplingMode) {
        element.setAttribute(QStringLiteral("SamplingMode"), QString::number(value.toInt()));
    }
}

QVariant ReadValue(const QDomElement& element, const ZParameterGroup::Definition& definition)
{
    const QUuid& id = definition.id;
    // A missing attribute gives an invalid value, so "not saved" stays distinct from a saved 0 or
    // an empty name.
    const auto attribute = [&element](const QString& name, auto convert) {
        return element.hasAttribute(name) ? convert(element.attribute(name)) : QVariant();
    };
    // A value written in its stream form is read back from it, whatever the parameter.
    if ((definition.attributes & ZData::ParameterSavedAsVariant) ||
        !(id == Ids::RunNumber || id == Ids::RunName || IsTimeParameter(id) || id == Ids::SampleRates ||
          id == Ids::SamplingMode))
        return attribute(QStringLiteral("Value"),
                         [](const QString& text) { return VariantFromBase64(text); });
    if (id == Ids::RunNumber)
        return attribute(QStringLiteral("RunNumber"),
                         [](const QString& text) { return QVariant(text.toUInt()); });
    if (id == Ids::RunName)
        return attribute(QStringLiteral("RunName"), [](const QString& text) {
            // With Qt 5 a variant around a null string is itself null, and DumpParameterSet would
            // show the name as NULL. The empty literal keeps an empty name a real value.
            return QVariant(text.isNull() ? QStringLiteral("") : text);
        });
    if (id == Ids::SamplingMode)
        return attribute(QStringLiteral("SamplingMode"),
                         [](const QString& text) { return QVariant(text.toInt()); });
    if (id == Ids::SampleRates) {
        // Unlike the other parameters, this one yields an empty map, not an invalid value, when
        // nothing was saved. If a sensor id occurs twice, the later element wins.
        QVariantMap rates;
        for (QDomElement rate = element.firstChildElement(QStringLiteral("SampleRates")); !rate.isNull();
             rate = rate.nextSiblingElement(QStringLiteral("SampleRates"))) {
            double period = 0.0;
            ReadDoubleAttribute(rate, QStringLiteral("Period"), period);
            rates.insert(rate.attribute(QStringLiteral("SensorID")), period);
        }
        return rates;
    }
    // Only the three time ids can get here, which is what TimeAttributeName relies on: unknown ids
    // have already gone to the "Value" branch.
    return attribute(TimeAttributeName(id), TimeFromText);
}

} // namespace

// The owner is not owned: it may be null, which turns notifications off, and otherwise must stay
// alive as long as values or definitions are being added or set.
ZParameterGroup::ZParameterGroup(qint32 groupId, IGroupParameterOwner* owner)
    : m_groupId(groupId), m_owner(owner)
{
}

ZParameterGroup::~ZParameterGroup()
{
    RemoveAllSets();
    RemoveAllDefinitions();
    m_removedSets.clear();
}

// Live sets get an invalid entry for the new parameter. The run number also gets an empty index,
// the one parameter for which an index is made. The owner is told last, so it finds the definition
// in place if it calls back. Adding a known id changes neither its name nor its attributes.
qint32 ZParameterGroup::AddDefinition(const QUuid& id, const QString& name, qint32 attributes)
{
    if (m_definitions.contains(id))
        return ZData::ParameterDefinitionExists;
    m_definitions.insert(id, Definition{id, attributes, name});
    if (id == Ids::RunNumber)
        m_alternateKeys.insert(id, {});
    for (ParameterSet& set : m_sets)
        set.insert(id, QVariant());
    if (m_owner) {
        ZData::ZDataGroupParameterEventArgs args(m_groupId, id);
        m_owner->OnGroupParameterAdded(args);
    }
    return ZData::ParameterDone;
}

qint32 ZParameterGroup::RemoveDefinition(const QUuid& id)
{
    const auto definition = m_definitions.constFind(id);
    if (definition == m_definitions.cend())
        return ZData::ParameterNoSuchDefinition;
    if (definition->attributes & ZData::ParameterIsProtected)
        return ZData::ParameterProtected;
    m_definitions.remove(id);
    m_alternateKeys.remove(id);
    for (ParameterSet& set : m_sets)
        set.remove(id);
    // Parked sets are purged too; otherwise RecoverSet would bring back values of a parameter that
    // no longer exists.
    for (ParameterSet& set : m_removedSets)
        set.remove(id);
    return ZData::ParameterDone;
}

bool ZParameterGroup::IsProtected(const QUuid& id) const
{
    const auto definition = m_definitions.constFind(id);
    return definition == m_definitions.cend() || (definition->attributes & ZData::ParameterIsProtected);
}

// The pointer leads into the definition table, so do not keep it across a change of the
// definitions.
const ZParameterGroup::Definition* ZParameterGroup::FindDefinition(const QUuid& id) const
{
    const auto definition = m_definitions.constFind(id);
    return definition == m_definitions.cend() ? nullptr : &definition.value();
}

// An existing set keeps its values. A new one is not in the index until SetValue gives it a run
// number, and a parked set with the same id is not brought back by this call.
void ZParameterGroup::AddSet(const QUuid& setId)
{
    if (m_sets.contains(setId))
        return;
    ParameterSet set;
    for (const QUuid& id : m_definitions.keys())
        set.insert(id, QVariant());
    m_sets.insert(setId, set);
}

void ZParameterGroup::RemoveSet(const QUuid& setId, bool keep)
{
    const auto live = m_sets.find(setId);
    if (live == m_sets.end()) {
        // With no live set under this id, a call without keep discards the parked copy, which ends
        // the chance to recover it.
        if (!keep)
            m_removedSets.remove(setId);
        return;
    }
    // This must come before the erase: RemoveAlternateKey reads the number from the live set, and
    // without that set it would return early and leave a key pointing at nothing.
    if (m_definitions.contains(Ids::RunNumber))
        RemoveAlternateKey(Ids::RunNumber, setId);
    ParameterSet set = live.value();
    m_sets.erase(live);
    if (keep)
        m_removedSets.insert(setId, set);
}

void ZParameterGroup::RecoverSet(const QUuid& setId)
{
    const auto removed = m_removedSets.find(setId);
    if (removed == m_removedSets.end())
        return;
    ParameterSet set = removed.value();
    m_removedSets.erase(removed);
    // The parked set replaces a live one with the same id. Going through RemoveSet also drops the
    // live set's key: if the live set has run 7 and the parked one run 5, key 7 disappears and key
    // 5 is added below.
    if (m_sets.contains(setId))
        RemoveSet(setId, false);
    m_sets.insert(setId, set);
    if (m_definitions.contains(Ids::RunNumber))
        AddAlternateKey(Ids::RunNumber, setId);
}

qint32 ZParameterGroup::SetValue(const QUuid& setId, const QUuid& parameterId, const QVariant& value)
{
    const auto set = m_sets.find(setId);
    if (set == m_sets.end())
        return ZData::ParameterNoSuchSet;
    if (!m_definitions.contains(parameterId))
        return ZData::ParameterNoSuchDefinition;

    const QVariant oldValue = set->value(parameterId);
    // An unchanged value ends here, without an event or any work on the index. This comes before
    // the null check, so giving an invalid run number to a set that has none reports success.
    if (oldValue == value)
        return ZData::ParameterDone;

    const bool isRunNumber = parameterId == Ids::RunNumber;
    if (isRunNumber) {
        if (value.isNull())
            return ZData::ParameterNullRunNumber;
        // All refusals happen before the first change, so a rejected number leaves set and index
        // as they were. With set A at run 3 and set B at run 4, giving B the number 3 returns
        // ParameterDuplicateRunNumber and B stays at 4. Parked sets are not compared.
        for (auto other = m_sets.cbegin(); other != m_sets.cend(); ++other) {
            if (other.key() == setId)
                continue;
            const QVariant number = other->value(Ids::RunNumber);
            if (!number.isNull() && number.toUInt() == value.toUInt())
                return ZData::ParameterDuplicateRunNumber;
        }
        // The old number must not keep pointing at this set.
        RemoveAlternateKey(Ids::RunNumber, setId);
    }

    // The store has to sit between the two index calls, as both read the number from the set.
    // Going from 4 to 9, the removal above looks up 4 and the addition below reads 9.
    set->insert(parameterId, value);
    if (isRunNumber)
        AddAlternateKey(Ids::RunNumber, setId);

    // The owner is called once value and index agree, so it can already find the set by its new
    // number.
    if (m_owner) {
        ZData::ZDataParameterValueChangedEventArgs args(m_groupId, parameterId, setId, 0, oldValue, value);
        m_owner->OnParameterValueChanged(args);
    }
    return ZData::ParameterDone;
}

// On failure the output argument is left untouched. Success can still deliver an invalid value,
// when the set has none for this parameter.
qint32 ZParameterGroup::GetValue(QVariant& value, const QUuid& setId, const QUuid& parameterId) const
{
    const auto set = m_sets.constFind(setId);
    if (set == m_sets.cend())
        return ZData::ParameterNoSuchSet;
    if (!m_definitions.contains(parameterId))
        return ZData::ParameterNoSuchDefinition;
    value = set->value(parameterId);
    return ZData::ParameterDone;
}

// The set must be live and its value already stored, because the key is taken from there. An
// existing entry under the same key is replaced.
void ZParameterGroup::AddAlternateKey(const QUuid& parameterId, const QUuid& setId)
{
    QVariant value;
    if (GetValue(value, setId, parameterId) != ZData::ParameterDone)
        return;
    m_alternateKeys[parameterId].insert(value.toUInt(), setId);
}

// Call this before the value is changed or the set erased; the current value is what locates the
// entry.
void ZParameterGroup::RemoveAlternateKey(const QUuid& parameterId, const QUuid& setId)
{
    QVariant value;
    if (GetValue(value, setId, parameterId) != ZData::ParameterDone)
        return;
    const auto index = m_alternateKeys.find(parameterId);
    if (index == m_alternateKeys.end())
        return;
    // Only this set's own entry goes: another set may have taken the key since.
    const auto entry = index->find(value.toUInt());
    if (entry != index->end() && entry.value() == setId)
        index->erase(entry);
}

QList<quint32> ZParameterGroup::AlternateKeys(const QUuid& parameterId) const
{
    return m_alternateKeys.value(parameterId).keys();
}

QUuid ZParameterGroup::FindSetId(const QUuid& parameterId, const QVariant& value) const
{
    const auto index = m_alternateKeys.constFind(parameterId);
    if (index == m_alternateKeys.cend())
        return QUuid();
    return index->value(value.toUInt());
}

// The pointer leads into the live sets and must not be used after that set is removed or replaced.
const ZParameterGroup::ParameterSet* ZParameterGroup::FindSet(const QUuid& parameterId,
                                                              const QVariant& value) const
{
    const QUuid setId = FindSetId(parameterId, value);
    if (setId.isNull())
        return nullptr;
    const auto set = m_sets.constFind(setId);
    return set == m_sets.cend() ? nullptr : &set.value();
}

// Walks the run number index, so the result is in ascending order. With runs 3, 5 and 8 in
// sampling modes 1, 0 and 1, asking for mode 1 gives 3 and 8. No criteria match every indexed run,
// while a criterion on an undefined parameter gives an empty list.
QList<quint32> ZParameterGroup::FindRuns(const Criteria& criteria) const
{
    QList<quint32> runs;
    for (const auto& criterion : criteria)
        if (!m_definitions.contains(criterion.first))
            return runs;
    const QMap<quint32, QUuid> index = m_alternateKeys.value(Ids::RunNumber);
    for (auto entry = index.cbegin(); entry != index.cend(); ++entry) {
        const auto set = m_sets.constFind(entry.value());
        if (set == m_sets.cend())
            continue;
        bool matches = true;
        for (const auto& criterion : criteria)
            matches = matches && set->value(criterion.first) == criterion.second;
        if (matches)
            runs.append(set->value(Ids::RunNumber).toUInt());
    }
    return runs;
}

void ZParameterGroup::DumpParameterSet(quint32 runNumber) const
{
    const ParameterSet* set = FindSet(Ids::RunNumber, QVariant(runNumber));
    if (!set) {
        qDebug().noquote() << QStringLiteral(
                                  "Altkey type or value not found for RunParameterGroup, altkey type "
                                  "RunNumber, value = %1")
                                  .arg(runNumber);
        return;
    }
    qDebug().noquote() << QStringLiteral("RunParameters for Run #%1:").arg(runNumber);
    for (const Definition& definition : m_definitions) {
        const QVariant value = set->value(definition.id);
        qDebug().noquote() << QStringLiteral("    %1: %2")
                                  .arg(definition.name,
                                       value.isNull() ? QStringLiteral("NULL") : value.toString());
        // A map has no text form of its own, so the sensors are printed on separate lines.
        if (definition.id != Ids::SampleRates)
            continue;
        if (value.type() != QVariant::Map) {
            qDebug().noquote() << QStringLiteral("        ERROR: Run Parameter is wrong type.");
            continue;
        }
        const QVariantMap rates = value.toMap();
        for (auto it = rates.cbegin(); it != rates.cend(); ++it)
            qDebug().noquote() << QStringLiteral("        SensorID: %1, SamplePeriod: %2")
                                      .arg(it.key(), it.value().toString());
    }
}

// The indexes are emptied but stay in place, ready for new sets. Parked sets are not touched and
// can still be recovered.
void ZParameterGroup::RemoveAllSets()
{
    m_sets.clear();
    for (auto& index : m_alternateKeys)
        index.clear();
}

// Protection is not consulted here, unlike in RemoveDefinition, and the sets keep their stored
// values.
void ZParameterGroup::RemoveAllDefinitions()
{
    m_definitions.clear();
    m_alternateKeys.clear();
}

// The node must belong to a document, which creates the new elements. Parked sets are not written,
// so they cannot be recovered from a saved document.
void ZParameterGroup::Save(QDomElement& node)
{
    QDomDocument document = node.ownerDocument();
    for (const Definition& definition : m_definitions) {
        QDomElement element = document.createElement(QStringLiteral("RunParameterDefinition"));
        element.setAttribute(QStringLiteral("RunParameterID"), definition.id.toString());
        // The attribute bits as an unsigned number, the top bit included.
        element.setAttribute(QStringLiteral("RunParameterAttributes"),
                             QString::number(quint32(definition.attributes)));
        element.setAttribute(QStringLiteral("RunParameterName"), definition.name);
        node.appendChild(element);
    }
    for (auto set = m_sets.cbegin(); set != m_sets.cend(); ++set) {
        QDomElement setElement = document.createElement(QStringLiteral("RunParameterSet"));
        // The same attribute name has two meanings: here it holds the set id, on a definition
        // element the parameter id.
        setElement.setAttribute(QStringLiteral("RunParameterID"), set.key().toString());
        for (const Definition& definition : m_definitions) {
            QDomElement value = document.createElement(QStringLiteral("ParameterValue"));
            value.setAttribute(QStringLiteral("ID"), definition.id.toString());
            WriteValue(value, definition, set->value(definition.id));
            setElement.appendChild(value);
        }
        node.appendChild(setElement);
    }
}

// Merges into what is there: definitions and sets with a loaded id are replaced, others stay. The
// owner is not notified. Definitions are read first because ReadValue needs their attributes to
// choose the format of a value.
void ZParameterGroup::Load(const QDomElement& node)
{
    for (QDomElement element = node.firstChildElement(QStringLiteral("RunParameterDefinition"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("RunParameterDefinition"))) {
        const QUuid id(element.attribute(QStringLiteral("RunParameterID")));
        // A definition without a readable id could never be asked for.
        if (id.isNull())
            continue;
        Definition& definition = m_definitions[id];
        definition.id = id;
        definition.attributes = ReadAttributeBits(element.attribute(QStringLiteral("RunParameterAttributes")));
        definition.name = element.attribute(QStringLiteral("RunParameterName"));
    }

    // Without definitions no value could be interpreted, so the sets are skipped as a whole.
    if (!m_definitions.isEmpty()) {
        for (QDomElement element = node.firstChildElement(QStringLiteral("RunParameterSet"));
             !element.isNull(); element = element.nextSiblingElement(QStringLiteral("RunParameterSet"))) {
            const QUuid setId(element.attribute(QStringLiteral("RunParameterID")));
            // A set without a readable id belongs to no run: it is left out
            // rather than kept under the null id.
            if (setId.isNull())
                continue;
            ParameterSet set;
            for (QDomElement value = element.firstChildElement(QStringLiteral("ParameterValue"));
                 !value.isNull(); value = value.nextSiblingElement(QStringLiteral("ParameterValue"))) {
                const QUuid id(value.attribute(QStringLiteral("ID")));
                // A value whose parameter is not defined is kept as an invalid entry, since its
                // format is unknown.
                const auto definition = m_definitions.constFind(id);
                set.insert(id,
                           definition == m_definitions.cend() ? QVariant() : ReadValue(value, *definition));
            }
            if (m_sets.contains(setId))
                RemoveSet(setId, false);
            m_sets.insert(setId, set);
        }
    }
    RebuildRunNumberIndex();
}

// Starts from nothing, so keys of replaced sets cannot linger. Without a run number definition
// there is no index at all. Sets are visited in id order, so if two loaded sets both hold run 12,
// the later one in that order owns the key.
void ZParameterGroup::RebuildRunNumberIndex()
{
    m_alternateKeys.remove(Ids::RunNumber);
    if (!m_definitions.contains(Ids::RunNumber))
        return;
    m_alternateKeys.insert(Ids::RunNumber, {});
    for (const QUuid& setId : m_sets.keys())
        AddAlternateKey(Ids::RunNumber, setId);
}
