#pragma once

#include "DataStore/Selections/ISelectionBundle.h"
#include "DataStore/Selections/ISelectionInput.h"

#include <map>
#include <memory>
#include <vector>

// An input of a fake bundle: a column, a source type and, optionally, an index
// mapping given as a table (index -> mapped index; indices not in the table
// map to themselves).
class FakeSelectionInput : public ZData::ISelectionInput
{
public:
    FakeSelectionInput(const ZDataToken& token, int32_t sourceType) : m_token(token), m_sourceType(sourceType)
    {
    }

    void SetMapping(std::map<uint32_t, uint32_t> mapping) { m_mapping = std::move(mapping); }

    ZDataToken GetColumnToken() const override { return m_token; }
    int32_t GetSourceType() const override { return m_sourceType; }
    bool HasIndexMapping() const override { return !m_mapping.empty(); }
    uint32_t MapIndex(uint32_t index, bool forward) const override
    {
        mapCalls.push_back({index, forward});
        const auto it = m_mapping.find(index);
        return it == m_mapping.end() ? index : it->second;
    }

    struct MapCall
    {
        uint32_t index;
        bool forward;
    };
    mutable std::vector<MapCall> mapCalls;

private:
    ZDataToken m_token;
    int32_t m_sourceType;
    std::map<uint32_t, uint32_t> m_mapping;
};

// A bundle with a scope id and inputs matched by source EUID and data set.
class FakeSelectionBundle : public ZData::ISelectionBundle
{
public:
    explicit FakeSelectionBundle(const QUuid& scopeId) : m_scopeId(scopeId) {}

    FakeSelectionInput& AddInput(const ZDataToken& token, int32_t sourceType = 0)
    {
        m_inputs.push_back(std::make_unique<FakeSelectionInput>(token, sourceType));
        return *m_inputs.back();
    }

    QUuid GetSelectionScopeID() const override { return m_scopeId; }
    ZData::ISelectionInput* FindInputForColumn(const ZDataToken& token) override
    {
        for (const auto& input : m_inputs) {
            const ZDataToken column = input->GetColumnToken();
            if (column.GetEUID() == token.GetEUID() && column.GetDataSetID() == token.GetDataSetID())
                return input.get();
        }
        return nullptr;
    }

private:
    QUuid m_scopeId;
    std::vector<std::unique_ptr<FakeSelectionInput>> m_inputs;
};
