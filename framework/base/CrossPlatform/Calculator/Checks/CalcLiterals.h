#pragma once

// Number literals as the semantic checks read them: the validity of a
// literal's text (decimal separators and exponent), and the literal under the
// prefix signs and parentheses written around it.

#include <QtGlobal>

struct CalcNode;

namespace CalcLiterals {

// 0 for a valid text; 17 for more than one decimal separator ("." or ",") in
// the mantissa or one in the exponent; 16 for an exponent after a mantissa
// without digits (".e5").
qint32 CheckText(const char* text);
// Whether the mantissa of the text holds a decimal separator.
bool HasSeparator(const char* text);

// The node under any UnaryPlus, UnaryMinus and Parentheses (only Parentheses
// unless signs are allowed); `negated` tells whether an odd number of minus
// signs stood over it. Null for null.
const CalcNode* Peel(const CalcNode* node, bool allowSigns, bool& negated);
// A Number, DegreesNumber or Infinity.
bool IsLiteral(const CalcNode* node);

} // namespace CalcLiterals
