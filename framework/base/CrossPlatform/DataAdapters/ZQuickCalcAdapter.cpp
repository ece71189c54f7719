/*
 * Passes values read from upstream through the Forward function of a processor chosen by kind, and
 * dependent values written through its Inverse before they go up. SetKind alone swaps the
 * processor: m_owned holds one for kinds 1 to 7 and is null otherwise, when m_processor points at
 * the shared base object. Single reads call Forward once the base read has succeeded, while blocks
 * and lanes use the processor's block forms and need a valid kind. The edits share ToStored, which
 * has to succeed before the base class is asked to write.
 */
#include "DataAdapters/ZQuickCalcAdapter.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

using ZData::DataError;

namespace {

// Save and Load share this name. Under another name, Load would not find the kind in elements
// already saved and would fall back to 0.
const QString kKindAttribute = QStringLiteral("QuickCalcType");

} // namespace

ZQuickCalcAdapter::ZQuickCalcAdapter() : ZQuickCalcAdapter(DefaultRank, -1) {}

ZQuickCalcAdapter::ZQuickCalcAdapter(uint32_t rank, int kind)
    : ZDataAdapter(rank), m_processor(&ZQuickCalcProcessor::Shared())
{
    SetKind(kind);
}

void ZQuickCalcAdapter::SetKind(int kind)
{
    m_kind = kind;
    // The assignment destroys the previous processor, so m_processor dangles until the next line
    // resets it; keep the two together. A reference taken from GetProcessor ends here too. m_kind
    // keeps the number as given, even one without a processor.
    m_owned = ZQuickCalcProcessor::Create(kind);
    m_processor = m_owned ? m_owned.get() : &ZQuickCalcProcessor::Shared();
}

QString ZQuickCalcAdapter::DecorateText(const QString& text, int kind, bool isUnitLabel)
{
    return kind == 7 && isUnitLabel ? QString() : text;
}

ZDataAdapter* ZQuickCalcAdapter::Clone() const
{
    // The kind is taken from the processor, which for kinds 1 to 7 answers the same number as
    // m_kind.
    return new ZQuickCalcAdapter(GetRank(), m_processor->GetType());
}

void ZQuickCalcAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_kind;
    descriptor.parameter2 = 0.0;
    descriptor.parameter3 = QVariant();
}

void ZQuickCalcAdapter::SetParameter1(QVariant value)
{
    // A QVariant that does not convert gives 0, a kind without a processor, so the calculation is
    // switched off.
    SetKind(value.toInt());
}

void ZQuickCalcAdapter::Save(QDomElement& element)
{
    ZDataAdapter::Save(element);
    element.setAttribute(kKindAttribute, QString::number(m_kind, 10));
}

void ZQuickCalcAdapter::Load(const QDomElement& element)
{
    ZDataAdapter::Load(element);
    bool ok = false;
    const int kind = element.attribute(kKindAttribute).toInt(&ok, 10);
    // A missing or unreadable number becomes kind 0, which has no processor, just like the -1 of a
    // new adapter.
    SetKind(ok ? kind : 0);
}

// ---- reads ------------------------------------------------------------------

void ZQuickCalcAdapter::TransformValue(ZDataValue& value) const
{
    // The base class's step comes first, so the function works on its result. This method returns
    // nothing, so the answer of Forward is dropped.
    ZDataAdapter::TransformValue(value);
    m_processor->Forward(value);
}

DataError ZQuickCalcAdapter::TransformBlock(uint32_t, ZDataValue* values, int count) const
{
    // Without a valid kind the block stays as it is and the answer is still NoError, whereas a
    // single read passes on what the shared object answers.
    if (HasValidKind())
        m_processor->ForwardBlock(values, count);
    return DataError::NoError;
}

DataError ZQuickCalcAdapter::TransformLanes(uint32_t, double* numbers, uint32_t* flags, int count) const
{
    if (HasValidKind())
        m_processor->ForwardLanes(numbers, flags, count);
    return DataError::NoError;
}

DataError ZQuickCalcAdapter::TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                                ZDataValue* values) const
{
    // The base class still has to be called without a valid kind, because values is an output that
    // must be filled.
    if (!HasValidKind())
        return ZDataAdapter::TransformLanesInto(first, numbers, flags, count, values);
    m_processor->ForwardLanesInto(numbers, flags, count, values);
    return DataError::NoError;
}

DataError ZQuickCalcAdapter::TransformShiftedLanesInto(uint32_t first, double* numbers, uint32_t* flags,
                                                       int count, double offset, ZDataValue* values) const
{
    if (!HasValidKind())
        return ZDataAdapter::TransformShiftedLanesInto(first, numbers, flags, count, offset, values);
    // The offset is added before the function is applied: for kind 3, a number 25 with offset -9
    // gives the root of 16, which is 4, and not 5 - 9.
    m_processor->ForwardShiftedLanesInto(numbers, flags, count, offset, values);
    return DataError::NoError;
}

DataError ZQuickCalcAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetDataAtIndex(index, value);
    // Forward runs only on a value that was really read; an upstream error goes back as it is.
    // With kind 1 an upstream 3 reads as 9.
    return error != DataError::NoError ? error : m_processor->Forward(value);
}

DataError ZQuickCalcAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                              QVector<ZDataValue>& values) const
{
    return ReadBlockThroughChain(this, first, count, values);
}

DataError ZQuickCalcAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    // The search uses the independent value, which the function does not touch; only the dependent
    // value found is changed.
    const DataError error = ZDataAdapter::GetDataAtValue(x, index, value);
    return error != DataError::NoError ? error : m_processor->Forward(value);
}

DataError ZQuickCalcAdapter::GetLastData(ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetLastData(value);
    return error != DataError::NoError ? error : m_processor->Forward(value);
}

DataError ZQuickCalcAdapter::GetLastHeldData(ZDataValue& value) const
{
    // A meter showing the newest value shows it as the column does.
    const DataError error = ZDataAdapter::GetLastHeldData(value);
    return error != DataError::NoError ? error : m_processor->Forward(value);
}

// ---- edits ------------------------------------------------------------------

bool ZQuickCalcAdapter::ToStored(const ZDataValue& shown, ZDataValue& stored, DataError& error) const
{
    // Without a valid kind this plain copy is what goes upstream, and error keeps the NoError its
    // caller set.
    stored = shown;
    if (!HasValidKind())
        return true;
    // With kind 3 a shown 4 is stored as 16, and a shown -4 as 16 with NegativeRootBit. With kind
    // 5 a shown -2 is refused.
    error = m_processor->Inverse(stored);
    return error == DataError::NoError;
}

bool ZQuickCalcAdapter::ToStored(const QVector<ZDataValue>& shown, QVector<ZDataValue>& stored,
                                 DataError& error) const
{
    stored = shown;
    if (!HasValidKind())
        return true;
    // Writing to the elements detaches the implicitly shared QVector, so shown keeps its values.
    // After a refusal stored is half converted and must be discarded: with kind 5, a block of 4
    // and -2 turns the 4 into 0.5 and then stops.
    for (ZDataValue& value : stored) {
        error = m_processor->Inverse(value);
        if (error != DataError::NoError)
            return false;
    }
    return true;
}

DataError ZQuickCalcAdapter::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                            const ZDataValue& dependent)
{
    ZDataValue stored;
    DataError error = DataError::NoError;
    // The condition is evaluated first, so stored is filled before the base call reads it, and
    // error is returned only after a refusal.
    return ToStored(dependent, stored, error) ? ZDataAdapter::SetDataAtIndex(index, independent, stored)
                                              : error;
}

DataError ZQuickCalcAdapter::SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent)
{
    ZDataValue stored;
    DataError error = DataError::NoError;
    // The independent value goes up as given; it only says where to write.
    return ToStored(dependent, stored, error) ? ZDataAdapter::SetDataAtValue(independent, stored) : error;
}

DataError ZQuickCalcAdapter::AppendData(const ZDataValue& independent, const ZDataValue& dependent)
{
    ZDataValue stored;
    DataError error = DataError::NoError;
    return ToStored(dependent, stored, error) ? ZDataAdapter::AppendData(independent, stored) : error;
}

DataError ZQuickCalcAdapter::AppendDataBlock(const QVector<ZDataValue>& independent,
                                             const QVector<ZDataValue>& dependent)
{
    QVector<ZDataValue> stored;
    DataError error = DataError::NoError;
    // The whole block is converted before the first value is appended, so a refusal in the middle
    // leaves the column as it was.
    return ToStored(dependent, stored, error) ? ZDataAdapter::AppendDataBlock(independent, stored) : error;
}

DataError ZQuickCalcAdapter::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                               const ZDataValue& dependent)
{
    ZDataValue stored;
    DataError error = DataError::NoError;
    return ToStored(dependent, stored, error) ? ZDataAdapter::InsertDataAtIndex(index, independent, stored)
                                              : error;
}

DataError ZQuickCalcAdapter::InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                                    const QVector<ZDataValue>& dependent)
{
    QVector<ZDataValue> stored;
    DataError error = DataError::NoError;
    // stored has as many values as dependent, so the pairing with independent is kept.
    return ToStored(dependent, stored, error)
               ? ZDataAdapter::InsertDataBlockAtIndex(index, independent, stored)
               : error;
}

DataError ZQuickCalcAdapter::ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                                const ZDataValue& dependent)
{
    ZDataValue stored;
    DataError error = DataError::NoError;
    return ToStored(dependent, stored, error) ? ZDataAdapter::ReplaceDataAtIndex(index, independent, stored)
                                              : error;
}

DataError ZQuickCalcAdapter::SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                                 const QVector<ZDataValue>& dependent)
{
    QVector<ZDataValue> stored;
    DataError error = DataError::NoError;
    return ToStored(dependent, stored, error) ? ZDataAdapter::SetDataBlockAtIndex(index, independent, stored)
                                              : error;
}

DataError ZQuickCalcAdapter::SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent)
{
    QVector<ZDataValue> stored;
    DataError error = DataError::NoError;
    // There are no independent values here, but the rule is the same: one refused value stops the
    // whole block.
    return ToStored(dependent, stored, error) ? ZDataAdapter::SetDependentBlockAtIndex(index, stored) : error;
}
