#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

class ZDataInput;

namespace ZData {
class IDataSource;
} // namespace ZData

// The error bars of a bundle input: the accuracy settings, the error
// columns of the two bounds and the errors read from them.
class ZInputErrors
{
public:
    // Serves the input it is made for; the input owns it.
    explicit ZInputErrors(ZDataInput& input);
    ZInputErrors(const ZInputErrors&) = delete;
    ZInputErrors& operator=(const ZInputErrors&) = delete;

    void SetAccuracyType(int type);
    double GetAccuracy(int which) const;
    void SetAccuracy(int which, double value);
    void SetShowErrors(bool show);
    // Binds the error column of the bound: the source of the token's EUID
    // (found through the resolver) and its data set.
    void SetErrorToken(const ZDataToken& token, int which, ZData::IDataSource* source);
    ZDataInput* GetErrorInput(int which) const;
    // The error of the value at the index, never negative; NaN when it cannot be read.
    double GetErrorAt(uint32_t index, int which) const;
    // Copies the error settings of the source (type, values, error tokens),
    // makes the error inputs of the tokens, binds them when the type takes
    // its errors from columns (3) and marks the input as using the source's
    // settings; the owner hears the change with input index 0.
    void UseSourceDefaultAccuracy();
    // The same without making error inputs (a bound one is rebound).
    void RefreshErrorOptionsFromSource();
    // The source's accuracy of the type (which: 0 maximum, 1 minimum), its
    // accuracy type and its error token; 0, the input's own type and the
    // null token without a source.
    double GetSourceAccuracy(int type, int which) const;
    int GetSourceAccuracyType() const;
    ZDataToken GetSourceErrorToken(int which) const;
    // The number format of the bound's error column, the input's own while
    // it has none; the setter gives both error columns the format, and does
    // nothing unless both exist.
    ZNumberFormatter GetErrorNumberFormatter(int which) const;
    void SetErrorNumberFormatter(const ZNumberFormatter& formatter);
    ZDataInput* MakeErrorInput(int which);
    void NotifyErrorOptions(bool valueChanged, int which, double value);

private:
    friend class ZDataInput;

    ZDataInput& m_input;
    int m_accuracyType = 0;
    double m_minAccuracy[3] = {0.0, 0.0, 0.0};
    double m_maxAccuracy[3] = {0.0, 0.0, 0.0};
    ZDataToken m_minErrorToken;
    ZDataToken m_maxErrorToken;
    bool m_usingGlobalDefaultAccuracy = true;
    bool m_showErrors = false;
};
