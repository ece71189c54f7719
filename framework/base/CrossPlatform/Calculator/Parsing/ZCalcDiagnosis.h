#pragma once

// Finds the precise cause of a failed parse in the tokens of the text (recorded
// in tokenize mode): unbalanced parentheses, brackets and braces, operators
// without operands, misplaced or repeated "=", calls of names that are not
// functions, and a model range with other text around it in an assignment.

#include "Calculator/Parsing/CalcTokens.h"

#include <QByteArray>
#include <vector>

class ZCalcDiagnosis
{
public:
    struct Result
    {
        int status = -1;      // -1: no finding
        bool spanSet = false; // byte offsets of the marked span
        int spanBegin = 0;
        int spanEnd = 0;
        QByteArray statusText;             // the name of a call of a non-function
        int firstAssign = -1;              // index of the first "=" token
        bool functionNameAssigned = false; // a function name is the only token before it
    };

    static Result Diagnose(const std::vector<CalcRecordedToken>& tokens);

    // The class of a token code: 2 operand, 6 function name, 3 "=", 4 operator
    // that needs a left operand, 5 "+" or "-", 7 what closes an operand (")",
    // "}" and a superscript exponent), 1 anything else.
    static int ClassOf(int code);
};
