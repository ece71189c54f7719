/*
 * Files rule numbers under element and class hashes and gathers the candidates for an element from
 * up to four lists. Hashes of different names may coincide, so a candidate is a possible match,
 * not a proven one. Add must receive rising rule numbers, as the merge in Candidates relies on
 * sorted lists.
 */
#include "TeskStyleRuleIndex.h"

#include <algorithm>
#include <iterator>

void TeskStyleRuleIndex::Add(const StyleRuleKey& key, int rule)
{
    m_rules[Key{key.anyElement != 0, key.element, key.classless != 0, key.className}].push_back(rule);
}

void TeskStyleRuleIndex::Candidates(const char* element, const char* className, bool withClassless,
                                    std::vector<int>& rules) const
{
    rules.clear();
    const std::uint32_t elementKey = StyleRuleKey::Hash(element);
    const bool hasClass = className && className[0];
    const std::uint32_t classKey = hasClass ? StyleRuleKey::Hash(className) : 0;
    const Key keys[] = {
        {false, elementKey, false, classKey},
        {true, 0, false, classKey},
        {false, elementKey, true, 0},
        {true, 0, true, 0},
    };
    // The first two keys need a class name and the last two need withClassless; with neither, the
    // result stays empty.
    for (int i = 0; i < 4; ++i) {
        if ((i < 2 && !hasClass) || (i >= 2 && !withClassless))
            continue;
        const auto found = m_rules.find(keys[i]);
        if (found == m_rules.end())
            continue;
        // Each list is in table order: merged, they stay so.
        const std::size_t before = rules.size();
        rules.insert(rules.end(), found->second.begin(), found->second.end());
        std::inplace_merge(rules.begin(), rules.begin() + std::ptrdiff_t(before), rules.end());
    }
}
