/*
 * Keeps a value line in step with a single-value source: the number arrives through a one-input
 * bundle created for the line, while name and symbol come from the source itself. Construction
 * joins the notices of both, takes over name, symbol and unit, then reads the value once. Later
 * the bundle's unit and data notices lead back to RefreshValue. A deletion notice cuts the link it
 * concerns, and a source that can be undeleted keeps one subscription open through which the
 * others are restored.
 */
#include "Render/SingleValue/ZSingleValueDataRenderer.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/IDataBundle1D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataSources/SingleValues/IExperimentalConstant.h"
#include "DataSources/SingleValues/ZSingleValueDataSource.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceUndeletedEventArgs.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <cmath>
#include <limits>

namespace {

ZDataBundle* BundleDetail(ZData::IDataBundle1D* bundle)
{
    return dynamic_cast<ZDataBundle*>(bundle);
}

// The name the line shows: the source's long name, else its measurement name.
QString SourceName(const ZData::IDataSource& source)
{
    const QString name = source.GetLongName();
    return name.isEmpty() ? source.GetMeasurementName() : name;
}

} // namespace

ZSingleValueDataRenderer::ZSingleValueDataRenderer(const SingleValueDataRendererSetup& setup)
    : ZSingleValueRenderer(setup.line), m_source(setup.source),
      m_sourceEvents(dynamic_cast<ZData::IDataSource*>(setup.source))
{
    // Without a repository there is no bundle; the line still follows the source's name and
    // symbol, but RefreshValue then has only an empty value to show.
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        ZData::IDataBundle* bundle = repository->CreateDataBundle1D(this);
        m_valueBundle = dynamic_cast<ZData::IDataBundle1D*>(bundle);
        // A bundle of another kind cannot be read here, so it is handed back at once instead of
        // being kept without a pointer to it.
        if (bundle && !m_valueBundle)
            repository->DeleteDataBundle(bundle);
    }
    if (m_valueBundle) {
        if (m_sourceEvents)
            m_valueBundle->SetInputToken(0, m_sourceEvents->GetDataToken());
        // Joined only after the input token is set, so a notice raised by that call does not reach
        // the half-built line; the value is read at the end of the constructor.
        SetBundleSubscriptions(true);
    }
    SetSourceSubscriptions(true);
    if (m_sourceEvents)
        SetName(SourceName(*m_sourceEvents));
    TakeSourceSymbol();
    // The label names the unit the value reads in: the bundle's until the
    // owner asks for another.
    SetShowUnit(true);
    // A negative unit code from the setup counts as no choice. The base method is called because
    // the bundle already uses this unit and only the label has to learn it.
    if (GetUnit() < 0) {
        if (ZDataBundle* detail = BundleDetail(m_valueBundle))
            ZSingleValueRenderer::SetUnit(detail->GetInputUnit(0));
    }
    UpdateLabelText();
    UpdateGeometry();
    RefreshValue();
}

ZSingleValueDataRenderer::~ZSingleValueDataRenderer()
{
    if (ZTwoDimensionDataRender* owner = GetOwnerRenderer())
        owner->ForgetSingleValueRenderer(this);
    // Cleared before leaving the source: with the flag still set, SetSourceSubscriptions(false)
    // would keep the undeletion delegate, which would then point to a destroyed line.
    m_awaitingUndelete = false;
    SetSourceSubscriptions(false);
    if (m_valueBundle) {
        // Leaving the notices first keeps OnBundleDeleted from being called on this object by the
        // deletion that follows.
        SetBundleSubscriptions(false);
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(m_valueBundle);
        m_valueBundle = nullptr;
    }
}

void ZSingleValueDataRenderer::SetSourceSubscriptions(bool subscribe)
{
    if (!m_sourceEvents)
        return;
    ZData::IDataSource& source = *m_sourceEvents;
    SetSubscribed(source.NameChanged, MakeDelegate(this, &ZSingleValueDataRenderer::OnSourceNameChanged),
                  subscribe);
    SetSubscribed(source.DataSourceDeleted, MakeDelegate(this, &ZSingleValueDataRenderer::OnSourceDeleted),
                  subscribe);
    // Only an experimental constant offers the symbol notice; for other sources the symbol taken
    // at construction stays.
    if (auto* constant = dynamic_cast<ZData::IExperimentalConstant*>(m_sourceEvents))
        SetSubscribed(constant->DataSymbolChanged,
                      MakeDelegate(this, &ZSingleValueDataRenderer::OnSourceSymbolChanged), subscribe);
    // A source deleted with undo may come back: its undeletion is heard
    // while the rest is not.
    SetSubscribed(source.DataSourceUndeleted,
                  MakeDelegate(this, &ZSingleValueDataRenderer::OnSourceUndeleted),
                  subscribe || m_awaitingUndelete);
    m_subscribedToSource = subscribe;
}

void ZSingleValueDataRenderer::SetBundleSubscriptions(bool subscribe)
{
    // The bundle must not be null here. The constructor and destructor test it first, and
    // OnBundleDeleted is subscribed only while a bundle is held.
    ZData::IDataBundle& bundle = *m_valueBundle;
    SetSubscribed(bundle.InputUnitChanged, MakeDelegate(this, &ZSingleValueDataRenderer::OnUnitChanged),
                  subscribe);
    SetSubscribed(bundle.InputSourceUnitChanged, MakeDelegate(this, &ZSingleValueDataRenderer::OnUnitChanged),
                  subscribe);
    SetSubscribed(bundle.BundleDataChanged,
                  MakeDelegate(this, &ZSingleValueDataRenderer::OnBundleDataChanged), subscribe);
    SetSubscribed(bundle.BundleDeleted, MakeDelegate(this, &ZSingleValueDataRenderer::OnBundleDeleted),
                  subscribe);
}

void ZSingleValueDataRenderer::TakeSourceSymbol()
{
    // A source of another class leaves the symbol and the setup's colour as they are.
    auto* holder = dynamic_cast<ZSingleValueDataSource*>(m_source);
    if (!holder)
        return;
    const ZDataSymbol symbol = holder->GetDataSymbol();
    SetDataSymbol(symbol);
    SetBaseColor(QColor::fromRgba(symbol.GetColor()));
}

void ZSingleValueDataRenderer::SetUnit(int unitCode)
{
    // The bundle's input and the label must get the same code, or the label would name a unit that
    // the number is not given in.
    if (ZDataBundle* detail = BundleDetail(m_valueBundle))
        detail->SetInputUnit(0, unitCode);
    ZSingleValueRenderer::SetUnit(unitCode);
}

void ZSingleValueDataRenderer::ApplyAdapter(const ZDataAdapterDescriptor& descriptor)
{
    if (ZDataBundle* detail = BundleDetail(m_valueBundle))
        detail->ApplyAdapterDescriptor(0, descriptor);
}

ZDataToken ZSingleValueDataRenderer::GetDataToken() const
{
    ZDataBundle* detail = BundleDetail(m_valueBundle);
    return detail ? detail->GetInputToken(0) : ZDataToken::DefaultToken();
}

bool ZSingleValueDataRenderer::MatchesToken(const ZDataToken& token) const
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && repository->CompareTokens(GetDataToken(), token, SameMeasurement);
}

void ZSingleValueDataRenderer::RefreshValue()
{
    ZDataValue value;
    if (m_valueBundle)
        m_valueBundle->ReadLastValueAt(value);
    // From here on an imaginary value is treated like NaN, which the base class places near the
    // axis minimum.
    if (value.IsImaginary())
        value = ZDataValue(std::numeric_limits<double>::quiet_NaN());
    SetValue(value);
    const double number = value.ToDouble();
    // An empty, NaN or infinite value must not stretch the axis. A finite one is passed as both
    // ends, so 7.5 asks for a range that includes the single point 7.5.
    if (ZLinearAxis* axis = GetAxis(); axis && !value.IsEmpty() && std::isfinite(number))
        axis->AutoScaleToIncludeRange(number, number);
}

void ZSingleValueDataRenderer::OnSourceNameChanged(ZData::IDataSource& source, ZData::ZNameChangedEventArgs&)
{
    SetName(SourceName(source));
}

void ZSingleValueDataRenderer::OnSourceDeleted(ZData::IDataSource&, ZData::ZDataSourceDeletedEventArgs& args)
{
    // Set before the call below, which reads it: with undo possible, "false || true" keeps the
    // undeletion notice while the others are left.
    m_awaitingUndelete = args.GetCanUndelete();
    SetSourceSubscriptions(false);
    // Gone for good: the source may be destroyed next.
    if (!m_awaitingUndelete) {
        // With this pointer null, later calls of SetSourceSubscriptions, the destructor's
        // included, return before touching the source.
        m_sourceEvents = nullptr;
        m_source = nullptr;
    }
}

void ZSingleValueDataRenderer::OnSourceUndeleted(ZData::IDataSource&, ZData::ZDataSourceUndeletedEventArgs&)
{
    // From now on the undeletion notice depends on the subscribe argument alone, as for a source
    // that was never deleted.
    m_awaitingUndelete = false;
    SetSourceSubscriptions(true);
}

void ZSingleValueDataRenderer::OnSourceSymbolChanged(ZData::IDataSource&,
                                                     ZData::ZDataSymbolChangedEventArgs& args)
{
    SetDataSymbol(args.GetSymbol());
    SetBaseColor(QColor::fromRgba(args.GetSymbol().GetColor()));
}

void ZSingleValueDataRenderer::OnUnitChanged(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs&)
{
    // The number itself depends on the input's unit, so it is read again and not just relabelled.
    RefreshValue();
}

void ZSingleValueDataRenderer::OnBundleDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&)
{
    RefreshValue();
}

void ZSingleValueDataRenderer::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    // The bundle is still reachable during its own notice, so the delegates are removed before the
    // pointer is dropped. The null pointer then keeps the destructor from deleting the bundle a
    // second time.
    SetBundleSubscriptions(false);
    m_valueBundle = nullptr;
}
