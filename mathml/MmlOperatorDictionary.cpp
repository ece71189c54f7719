/*
 * Finds the dictionary entry that fits an operator's text and form, and reads single properties
 * out of it. The entry array is indexed by name on first use, with a slot for each form, and the
 * index is kept for the rest of the process. A lookup tries the text itself, then the entity
 * references that stand for it, and at last falls back to another form or the default entry. The
 * entries handed out point into constant tables, so callers do not own them.
 */
#include "MmlOperatorDictionary.h"

#include "MmlAttributeValues.h"
#include "MmlEntityTable.h"

#include <QHash>
#include <QVector>

namespace {

#include "MmlOperatorDictionary.inc"

// Taken from the array itself, so a regenerated table needs no change here.
constexpr int kEntryCount = int(sizeof(kOperatorEntries) / sizeof(kOperatorEntries[0]));

// The values follow the field order of OperatorEntry: the first thickmathspace is lspace, the
// second rspace.
const OperatorEntry kDefaultEntry = {
    "",  Mml::InfixForm, "false",          "false", "false", "thickmathspace",
    "1", "false",        "thickmathspace", "false", "false", Mml::NoStretch};

// The entries of one name, one slot per form.
struct FormSlots
{
    // Indexed by the form's numeric value, which must therefore stay within 0 to 2; null marks a
    // form the name lacks.
    const OperatorEntry* byForm[3] = {nullptr, nullptr, nullptr};
};

const QHash<QByteArray, FormSlots>& nameIndex()
{
    static const QHash<QByteArray, FormSlots> index = [] {
        QHash<QByteArray, FormSlots> built;
        built.reserve(kEntryCount);
        // Entries sharing a name fill different slots of one value; if name and form are both the
        // same, the later entry wins.
        for (int i = 0; i < kEntryCount; ++i)
            built[QByteArray(kOperatorEntries[i].name)].byForm[kOperatorEntries[i].form] =
                &kOperatorEntries[i];
        return built;
    }();
    return index;
}

// The characters of every entity of the entity table, in its order.
const QVector<QString>& decodedEntityValues()
{
    // Position i here belongs to entity i of the table. findOperator relies on this to get from a
    // matching value back to the entity's name, so no entity may be skipped.
    static const QVector<QString> values = [] {
        QVector<QString> decoded;
        for (int i = 0; i < MmlEntityTable::count(); ++i)
            decoded.append(
                MmlAttributeValues::decodeEntityValue(QLatin1String(MmlEntityTable::entries()[i].value)));
        return decoded;
    }();
    return values;
}

// Searches the names in order; every entry found is recorded under its form,
// a later one replacing an earlier one. True as soon as the wanted form is
// recorded.
bool search(const QVector<QString>& names, Mml::FormType form, const OperatorEntry* (&recorded)[3])
{
    const QHash<QByteArray, FormSlots>& index = nameIndex();
    for (const QString& name : names) {
        const auto it = index.constFind(name.toLatin1());
        if (it == index.constEnd())
            continue;
        // The other forms are recorded too, since findOperator falls back to them when the wanted
        // one never turns up.
        for (int f = 0; f < 3; ++f) {
            if (it->byForm[f])
                recorded[f] = it->byForm[f];
        }
        // Stopping here keeps later names from replacing the entry just found.
        if (recorded[form])
            return true;
    }
    return false;
}

} // namespace

const OperatorEntry* MmlOperatorDictionary::entries()
{
    return kOperatorEntries;
}

int MmlOperatorDictionary::entryCount()
{
    return kEntryCount;
}

const OperatorEntry* MmlOperatorDictionary::defaultEntry()
{
    return &kDefaultEntry;
}

const OperatorEntry* MmlOperatorDictionary::findOperator(const QString& text, Mml::FormType form)
{
    const OperatorEntry* recorded[3] = {nullptr, nullptr, nullptr};
    QVector<QString> names{text};
    if (!search(names, form, recorded)) {
        // The text may be the value of a named entity the dictionary lists
        // by its reference.
        const QVector<QString>& values = decodedEntityValues();
        // Several entities can share one value, so the loop does not stop at the first match. For
        // a text that is the value of an entity named le, the name added is "&le;".
        for (int i = 0; i < MmlEntityTable::count(); ++i) {
            if (values[i] == text)
                names.append(QLatin1Char('&') + QLatin1String(MmlEntityTable::entries()[i].name) +
                             QLatin1Char(';'));
        }
        for (const OperatorEntry*& r : recorded)
            r = nullptr;
        // The text is still the first name, so its own forms are recorded again before those of
        // the entity names.
        search(names, form, recorded);
    }
    if (recorded[form])
        return recorded[form];
    // If a postfix form is wanted and only infix and prefix are recorded, the infix entry is
    // returned.
    for (Mml::FormType fallback : {Mml::InfixForm, Mml::PostfixForm, Mml::PrefixForm}) {
        if (recorded[fallback])
            return recorded[fallback];
    }
    return &kDefaultEntry;
}

QString MmlOperatorDictionary::dictionaryValue(const OperatorEntry* entry, const QString& name)
{
    if (!entry)
        return QString();
    const char* value = nullptr;
    if (name == QLatin1String("accent"))
        value = entry->accent;
    else if (name == QLatin1String("fence"))
        value = entry->fence;
    else if (name == QLatin1String("largeop"))
        value = entry->largeop;
    else if (name == QLatin1String("lspace"))
        value = entry->lspace;
    else if (name == QLatin1String("minsize"))
        value = entry->minsize;
    else if (name == QLatin1String("movablelimits"))
        value = entry->movablelimits;
    else if (name == QLatin1String("rspace"))
        value = entry->rspace;
    else if (name == QLatin1String("separator"))
        value = entry->separator;
    else if (name == QLatin1String("stretchy"))
        value = entry->stretchy;
    // A null string, unlike an empty one, tells the caller that there is no such property.
    return value ? QString::fromLatin1(value) : QString();
}
