#pragma once

#include "StyleRule.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

// The rules of a window's style sheets by the element and the class they
// name (StyleRuleKey), so that matching an element reads only the rules
// that may apply to it, not the whole table.
class TeskStyleRuleIndex
{
public:
    // Rule `rule` (added after every rule before it) has this key.
    void Add(const StyleRuleKey& key, int rule);
    // The rules, in table order, that name this element or any element, and
    // this class (none when className is empty) or, with withClassless, no class.
    void Candidates(const char* element, const char* className, bool withClassless,
                    std::vector<int>& rules) const;

private:
    // Any element or one by its hash; no class or one by its hash.
    using Key = std::tuple<bool, std::uint32_t, bool, std::uint32_t>;
    std::map<Key, std::vector<int>> m_rules;
};
