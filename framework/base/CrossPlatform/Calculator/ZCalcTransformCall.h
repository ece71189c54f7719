#pragma once

// The record behind a Transform node: the called function, the argument nodes
// that carry the data and the independent value, and the column that holds the
// transform's own results. The transform objects that compute a call over a
// whole column, and their per-run copies, join this record with the transform
// family; until a record holds one it answers as a record without transform.

#include <QByteArray>
#include <QUuid>
#include <QtGlobal>

struct CalcNode;
struct CalcSymbol;

class ZCalcTransformCall
{
public:
    explicit ZCalcTransformCall(CalcSymbol* functionSymbol = nullptr);
    ~ZCalcTransformCall();
    ZCalcTransformCall(const ZCalcTransformCall&) = delete;
    ZCalcTransformCall& operator=(const ZCalcTransformCall&) = delete;

    CalcSymbol* GetFunctionSymbol() const { return m_functionSymbol; }
    // The function id of the symbol; -2 without symbol.
    qint32 GetFunctionId() const;
    // The symbol's name; empty without symbol.
    QByteArray GetFunctionName() const;
    quint16 GetLanguageId() const;

    CalcNode* GetDataArgument() const { return m_dataArgument; }
    void SetDataArgument(CalcNode* node) { m_dataArgument = node; }
    CalcNode* GetSecondArgument() const { return m_secondArgument; }
    void SetSecondArgument(CalcNode* node) { m_secondArgument = node; }

    // The data source that holds the transform's own result column; null when none.
    QUuid GetSourceEuid() const { return m_sourceEuid; }
    void SetSourceEuid(const QUuid& euid) { m_sourceEuid = euid; }

    // The data set the transform is bound to; null while unbound.
    QUuid GetDataSetIdentity() const { return m_dataSetIdentity; }
    // Whether the transform only reports the time of a column (the time-of
    // transform); a record without transform counts as one.
    bool IsTimeOf() const { return true; }

private:
    CalcSymbol* m_functionSymbol = nullptr; // not owned
    CalcNode* m_dataArgument = nullptr;     // part of the tree, not owned
    CalcNode* m_secondArgument = nullptr;   // part of the tree, not owned
    QUuid m_sourceEuid;
    QUuid m_dataSetIdentity;
};
