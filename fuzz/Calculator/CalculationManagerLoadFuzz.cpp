// Reads arbitrary bytes as a document's "CalculationManager" element into the
// calculation manager, over a repository that holds the two position columns
// the seed documents name: no crash, no undefined behaviour, no scope with
// more lines than a document may give, and what the manager writes reads back
// into the same number of lines per scope.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "support/StandInSources.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <cstdint>
#include <cstdlib>

// Mutated as documents: attribute values changed or swapped, nodes repeated,
// dropped or moved.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

ZCalcManager& Manager()
{
    static ZCalcManager* manager = [] {
        qInstallMessageHandler(&Quiet);
        ZDataRepository& repository = FuzzSupport::StandInRepository();
        const struct
        {
            int32_t type;
            const char* euid;
            const char* name;
        } columns[] = {{1001, "{5c0e5a3e-0002-4000-8000-000000000002}", "Position 1"},
                       {1000, "{5c0e5a3e-0003-4000-8000-000000000003}", "Position, Ch X2"}};
        for (const auto& column : columns) {
            std::unique_ptr<ZData::IDataSource> source =
                ZDataSourceFactory::CreateSource(column.type, QUuid(QString::fromLatin1(column.euid)));
            source->SetLongName(QString::fromLatin1(column.name));
            repository.AddDataSource(std::move(source));
        }
        CreateCalcManager();
        GetCalcManager()->Reset();
        return GetCalcManager();
    }();
    return *manager;
}

std::vector<int> LineCounts(ZCalcManager& manager)
{
    std::vector<int> counts;
    for (int scope : {2, 1, 0}) {
        ZCalcScopeContainer* container = manager.GetScopeSet()->GetContainer(scope);
        counts.push_back(container ? container->GetExpressionCount() : -1);
    }
    return counts;
}

QDomDocument Written(ZCalcManager& manager)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("CalculationManager"));
    document.appendChild(element);
    manager.Save(element);
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZCalcManager& manager = Manager();
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;
    manager.Load(document.documentElement());
    const std::vector<int> loaded = LineCounts(manager);
    for (int count : loaded)
        Check(count <= ZCalcScopeContainer::kMaxLoadedLines);
    for (int scope : {2, 1}) {
        ZCalcScopeContainer* container = manager.GetScopeSet()->GetContainer(scope);
        Check(container != nullptr);
        for (int i = 0; i < container->GetExpressionCount(); ++i) {
            ZCalcScopedExpression* line = container->GetLine(i);
            Check(line != nullptr);
            Check(line->HasTree() || !line->IsValid(false) || line->GetExpressionObject() == nullptr ||
                  line->GetStatus() == CalcStatus::NoTree || line->GetStatus() == CalcStatus::SyntaxError);
        }
    }
    const QDomDocument written = Written(manager);
    manager.Load(written.documentElement());
    Check(LineCounts(manager) == loaded);
    manager.Reset();
    return 0;
}
