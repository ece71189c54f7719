#pragma once

// One save or one load pass of a scope's "Container" element: writes and
// reads the "ASTNode" element trees of the lines' expressions, finds the
// symbols the saved names stand for, and keeps the bookkeeping the scope
// drives after a load (lines waiting for symbols other lines define, saved
// validities). The scope makes one for the pass and deletes it at its end; it
// owns no node, symbol or line.
//
// Saved documents are input from outside: a node type outside 1..38 drops
// its element, a tree deeper than kMaxDepth is refused, and an element that
// lacks a child its type needs leaves the line damaged (its status becomes 3)
// instead of copying the child it has.

#include "Calculator/Tree/CalcPointerList.h"

#include <QChar>
#include <QHash>
#include <QMap>
#include <QString>
#include <vector>

class QDomElement;
class ICalcNameScopes;
class ZCalcScopeContainer;
class ZCalcScopedExpression;
struct CalcNode;
struct CalcSymbol;

class ZCalcSaveOpenHelper
{
public:
    // Deeper trees are refused on load.
    static constexpr int kMaxDepth = 1000;

    // container: the scope of the pass (its names, its parser); may be null.
    ZCalcSaveOpenHelper(ZCalcScopeContainer* container, int scope, double rulesVersion);
    ~ZCalcSaveOpenHelper();
    ZCalcSaveOpenHelper(const ZCalcSaveOpenHelper&) = delete;
    ZCalcSaveOpenHelper& operator=(const ZCalcSaveOpenHelper&) = delete;

    int GetScope() const { return m_scope; }
    double GetRulesVersion() const { return m_rulesVersion; }
    ICalcNameScopes* GetNameScopes() const;
    // Whether numbers are now written with a decimal comma.
    bool UsesDecimalComma() const;

    // 0 when equal, 2 (comma to point) when the current setting is a point, 1 otherwise.
    void SetDecimalConversion(bool savedWithComma, bool nowComma);
    int GetDecimalConversion() const { return m_conversion; }

    void SaveRoot(QDomElement& parent, const CalcNode* node);
    void SaveNode(QDomElement& parent, const CalcNode* node);

    // The first "ASTNode" child of the parent into out (null when none, or
    // when the tree is refused).
    void LoadRoot(const QDomElement& parent, CalcNode*& out);
    // Whether the last LoadRoot met a damaged or refused tree.
    bool WasDamaged() const { return m_damaged; }

    static int ReadIntAttribute(const QDomElement& element, const QString& name, int defaultValue);
    bool IsConstantName(const QByteArray& name) const;
    QString MissingColumnText(const QDomElement& element) const;
    // A smooth window saved under the first rules (1.0) becomes the odd window
    // it computed with: 2..4 become 5, an even window the next odd one.
    static void UpgradeSmoothWindow(CalcNode* call);
    // Replaces the first separator of the conversion; whether one was replaced.
    static bool ConvertDecimalSeparator(char* text, int conversion);

    // Pending-symbol bookkeeping after a load.
    void AddPending(int index, const CalcPointerList<CalcSymbol>& symbols);
    bool SymbolDefined(CalcSymbol* symbol);
    bool ResolveSymbol(CalcSymbol* symbol, bool tellSources);
    void RemoveDefined(CalcPointerList<CalcSymbol>& list) const;
    int ReadyCount() const { return int(m_ready.size()); }
    int TakeReady();
    void SetValidity(const ZCalcScopedExpression* line, int value) { m_validity[line] = value; }
    bool GetValidity(const ZCalcScopedExpression* line, int& value) const;
    void SetUnknownChar(const ZCalcScopedExpression* line, QChar character) { m_unknown[line] = character; }
    bool GetUnknownChar(const ZCalcScopedExpression* line, QChar& character) const;

private:
    bool LoadNode(const QDomElement& element, CalcNode*& out, int depth);
    bool LoadChild(const QDomElement& parent, bool first, CalcNode*& out, int depth);
    bool LoadArgumentList(const QDomElement& parent, bool first, CalcNode*& out, int depth);
    static bool HasSecondChild(const QDomElement& parent);
    bool LoadAttributeSymbol(const QDomElement& element, const QString& attribute, bool isFunction,
                             bool withEuid, bool local, bool& unresolved, CalcSymbol*& out);

    ZCalcScopeContainer* m_container;
    int m_scope;
    double m_rulesVersion;
    int m_conversion = 0;
    bool m_damaged = false;
    QMap<int, CalcPointerList<CalcSymbol>> m_pending;
    QHash<const ZCalcScopedExpression*, int> m_validity;
    QHash<const ZCalcScopedExpression*, QChar> m_unknown;
    std::vector<int> m_ready;
    CalcPointerList<CalcSymbol> m_defined;
};
