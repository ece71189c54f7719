#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Values/ZDataToken.h"
#include "Render/SingleValue/ZSingleValueRenderer.h"

struct ZDataAdapterDescriptor;

namespace ZData {
class IDataBundle;
class IDataBundle1D;
class IDataSource;
class ISingleValueDataSource;
class ZBundleDataChangedEventArgs;
class ZDataBundleDeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;
class ZDataSymbolChangedEventArgs;
class ZInputUnitChangedEventArgs;
class ZNameChangedEventArgs;
} // namespace ZData

// What a value line of a single-value source is built from: the line's own
// setup and the source it follows (not owned).
struct SingleValueDataRendererSetup
{
    SingleValueRendererSetup line;
    ZData::ISingleValueDataSource* source = nullptr;
};

// The value line of a dependent column that holds one value (an experimental
// constant or an immediate calculation): a line across the plot at the
// value's height, labelled with the source's name, the value and its unit.
// The value is read through a one-input bundle of its own, so a new value
// moves the line when the bundle reports it; the source's own notices rename
// and recolour it. A deleted source stops those notices until it comes back;
// a source gone for good is forgotten. The owning two-dimensional renderer
// owns the line; the bundle goes back to the repository with the line.
// GUI thread only.
class ZSingleValueDataRenderer : public ZSingleValueRenderer, public ZData::IDataBundleOwner
{
    Q_OBJECT

public:
    static constexpr int SameMeasurement = 16;

    explicit ZSingleValueDataRenderer(const SingleValueDataRendererSetup& setup);
    // Tells the owning renderer it has no line any more, leaves the source
    // and the bundle, and gives the bundle back to the repository.
    ~ZSingleValueDataRenderer() override;

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return m_ownerName; }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return false; }

    // Sets the unit of the bundle's input (the value then reads in it), keeps
    // it for the label and relabels.
    void SetUnit(int unitCode) override;
    // Hands the descriptor to the bundle's input; nothing without a bundle.
    void ApplyAdapter(const ZDataAdapterDescriptor& descriptor);
    // The token of the column the bundle reads; the default token without one.
    ZDataToken GetDataToken() const;
    // The repository's comparison of GetDataToken with the token, by
    // measurement.
    bool MatchesToken(const ZDataToken& token) const;
    // Reads the bundle's value (NaN for an imaginary one, empty without a
    // bundle), moves and relabels the line, and widens the axis to show it.
    void RefreshValue();

    ZData::IDataBundle1D* GetValueBundle() const { return m_valueBundle; }
    ZData::ISingleValueDataSource* GetSource() const { return m_source; }
    bool IsSubscribedToSource() const { return m_subscribedToSource; }

private:
    // Joins or leaves the source's notices; the undeletion notice is kept
    // while a deleted source may come back.
    void SetSourceSubscriptions(bool subscribe);
    void SetBundleSubscriptions(bool subscribe);
    void TakeSourceSymbol();

    void OnSourceNameChanged(ZData::IDataSource& source, ZData::ZNameChangedEventArgs& args);
    void OnSourceDeleted(ZData::IDataSource& source, ZData::ZDataSourceDeletedEventArgs& args);
    void OnSourceUndeleted(ZData::IDataSource& source, ZData::ZDataSourceUndeletedEventArgs& args);
    void OnSourceSymbolChanged(ZData::IDataSource& source, ZData::ZDataSymbolChangedEventArgs& args);
    void OnUnitChanged(ZData::IDataBundle& bundle, ZData::ZInputUnitChangedEventArgs& args);
    void OnBundleDataChanged(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs& args);
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);

    QString m_ownerName = QStringLiteral("ZSingleValueDataRenderer");
    ZData::IDataBundle1D* m_valueBundle = nullptr;
    ZData::ISingleValueDataSource* m_source = nullptr;
    // The source as a data source, for its notices; null once gone for good.
    ZData::IDataSource* m_sourceEvents = nullptr;
    bool m_subscribedToSource = false;
    bool m_awaitingUndelete = false;
};
