#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Xml/ISavable.h"

#include <QUuid>

#include <cmath>
#include <cstdint>

namespace ZData {
class ISelectionBundle;
class ISelectionInput;
} // namespace ZData

// One selection over one column: a range of values, a range of sample
// indices, or everything. A value: copied whole and kept by value in the
// selection sets. Saved as one "Selection" element.
class ZSelection : public ISavable
{
public:
    enum Type : int32_t
    {
        None = 0,
        ValueRange = 1,
        IndexRange = 2,
        Everything = 3,
    };
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    // An empty record: null ids, inactive, type 0, empty values, no indices.
    ZSelection() = default;
    // An active user selection of type 0 on the column.
    ZSelection(const QUuid& id, const ZDataToken& token);
    ZSelection(const ZSelection&) = default;
    ZSelection& operator=(const ZSelection&) = default;
    ~ZSelection() override = default;

    const QUuid& GetID() const { return m_id; }
    void SetID(const QUuid& id) { m_id = id; }
    const ZDataToken& GetToken() const { return m_token; }
    void SetToken(const ZDataToken& token) { m_token = token; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsInternal() const { return m_internal; }
    void SetInternal(bool internal) { m_internal = internal; }
    bool HasExcludedPoint() const { return m_excludedPoint; }
    void SetExcludedPoint(bool excluded) { m_excludedPoint = excluded; }
    bool AreIndicesMapped() const { return m_indicesMapped; }
    void SetIndicesMapped(bool mapped) { m_indicesMapped = mapped; }
    const QUuid& GetParentID() const { return m_parentId; }
    void SetParentID(const QUuid& id) { m_parentId = id; }
    int32_t GetType() const { return m_type; }
    ZData::ISelectionBundle* GetOwningBundle() const { return m_bundle; }
    void SetOwningBundle(ZData::ISelectionBundle* bundle) { m_bundle = bundle; }

    const ZDataValue& GetBeginValue() const { return m_beginValue; }
    const ZDataValue& GetEndValue() const { return m_endValue; }
    const ZDataValue& GetLowValue() const { return m_lowValue; }
    const ZDataValue& GetHighValue() const { return m_highValue; }
    uint32_t GetBeginIndex() const { return m_beginIndex; }
    uint32_t GetEndIndex() const { return m_endIndex; }
    uint32_t GetLowIndex() const { return m_lowIndex; }
    uint32_t GetHighIndex() const { return m_highIndex; }

    // True for type 0, a value range missing a bound and an index range
    // missing an index; never for type 3.
    bool IsEmpty() const;
    // Type 3: every index unset, values from minus to plus infinity.
    void SelectAll();
    // Type 1 with the values in the caller's order and ordered; clears the
    // indices. Ignores unusable values and an unchanged range.
    void SetValueRange(const ZDataValue& begin, const ZDataValue& end);
    // Type 2 with the indices in the caller's order and ordered; clears the
    // values and the indices-mapped flag. Ignores an unchanged range.
    void SetIndexRange(uint32_t begin, uint32_t end);
    // Sets the ordered indices alone (the span of the runs that a scan found).
    void SetOrderedIndexRange(uint32_t low, uint32_t high);
    // Maps the four indices through the input's index mapping (begin and low
    // searching forward, end and high backward) and sets the mapped flag.
    void MapIndices(const ZData::ISelectionInput& input);

    // Type 1 and low <= x <= high by the tolerant comparison of values.
    bool ContainsValue(const ZDataValue& x) const;

    // Equal ids and types; value ranges also need equal low and high values,
    // index ranges equal low and high indices unless exactly one of the two
    // has its indices mapped.
    bool operator==(const ZSelection& other) const;
    bool operator!=(const ZSelection& other) const { return !(*this == other); }

    // A value that a selection can hold or select: a number that is not NaN,
    // not empty, not imaginary, without the not-a-number bits.
    static bool IsUsableValue(const ZDataValue& value)
    {
        const uint32_t state = value.GetState();
        return state != ZDataValue::Empty && state != ZDataValue::Imaginary &&
               (value.GetFlags() & ZDataValue::NonRealMask) == 0 && !std::isnan(value.GetRawValue());
    }

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    QUuid m_id;
    ZDataToken m_token;
    bool m_active = false;
    bool m_internal = false;
    bool m_excludedPoint = false;
    bool m_indicesMapped = false;
    QUuid m_parentId;
    int32_t m_type = None;
    ZDataValue m_beginValue;
    ZDataValue m_endValue;
    ZDataValue m_lowValue;
    ZDataValue m_highValue;
    uint32_t m_beginIndex = NoIndex;
    uint32_t m_endIndex = NoIndex;
    uint32_t m_lowIndex = NoIndex;
    uint32_t m_highIndex = NoIndex;
    ZData::ISelectionBundle* m_bundle = nullptr;
};
