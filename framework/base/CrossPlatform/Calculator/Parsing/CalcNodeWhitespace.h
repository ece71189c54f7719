#pragma once

// The white space a user wrote around the tokens of an expression, kept in the
// wsCount bytes of its freshly parsed tree so that the text can be shown again
// as it was typed.

#include <QByteArray>
#include <QHash>

struct CalcNode;
struct CalcSymbol;

// Walks the tree in source order with a running byte offset in the UTF-8 text,
// finds each of a node's own tokens forward from it and stores the bytes skipped
// before it (at most 255) in the node's wsCount byte for that token. An operator
// may be found in any of its spellings ("*", "×" ...); a name written inside
// double quotes counts its opening quote as part of the name; a bracketed name
// is passed over up to its "]" (so a unit or run written inside is skipped);
// a symbol named after a Greek letter or with subscript digits is found as the
// user wrote it. False without root or text, or when a token is not found; the
// counts found until then stay.
bool MeasureWhitespace(CalcNode* root, const QByteArray& text,
                       const QHash<const CalcSymbol*, QByteArray>& namesAsWritten = {});
