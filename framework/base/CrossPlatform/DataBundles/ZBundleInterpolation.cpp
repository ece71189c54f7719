/*
 * Answers interpolation requests for a bundle through one controller that exists only while there
 * is work. A request packs both inputs, the x value and what is known of the columns into a
 * parameter block; the controller's results and its idle signal go to ZDataBundle's handlers. The
 * bundle's m_tornDown flag is checked at both ends, so neither a new request nor a late result
 * passes once the bundle is torn down. An empty m_controller is a normal state, in which the
 * cancel calls have nothing to do.
 */
#include "DataBundles/ZBundleInterpolation.h"

#include "DataBundles/ZDataBundle.h"

#include "Analysis/InterpolateValues.h"
#include "Analysis/ZInterpolatedValuesResultArgs.h"
#include "Analysis/ZInterpolationController.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

ZBundleInterpolation::ZBundleInterpolation(ZDataBundle& bundle) : m_bundle(bundle) {}

ZBundleInterpolation::~ZBundleInterpolation() = default;

// Goes by the source's type code and scans no values, so a sensor column that happens to be sorted
// still counts as unordered. RequestInterpolation passes the answer on as xOrdered.
bool ZBundleInterpolation::IsInputMonotonic(int index) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || !input->HasDataSetSource() || input->HasReadCache())
        return false;
    const ZData::IDataSource* source = input->GetDataSource();
    const int type = source ? source->GetDataSourceType() : 0;
    return type == ZData::ToCode(ZData::DataSourceType::Time) ||
           type == ZData::ToCode(ZData::DataSourceType::Index);
}

void ZBundleInterpolation::RequestInterpolation(uint32_t type, int yInput, int xInput, const ZDataValue& x)
{
    if (m_bundle.m_tornDown)
        return;
    if (!m_controller) {
        m_controller = std::make_unique<ZInterpolationController>();
        // Both handlers are bound to the bundle, so OnInterpolationIdle has to build its delegates
        // from the same object and methods to remove them.
        m_controller->ResultReady.AddHandler(MakeDelegate(&m_bundle, &ZDataBundle::OnInterpolated));
        m_controller->Idle.AddHandler(MakeDelegate(&m_bundle, &ZDataBundle::OnInterpolationIdle));
    }
    InterpolationParameters request;
    request.type = type;
    ZDataInput* y = m_bundle.GetDataInput(yInput);
    ZDataInput* xs = m_bundle.GetDataInput(xInput);
    request.y = y;
    request.x = xs;
    request.xValue = x;
    // A missing input is not refused here: its null pointer goes into the request with the
    // data-set flag false.
    request.yIsDataSet = y && y->HasDataSetSource();
    request.xIsDataSet = xs && xs->HasDataSetSource();
    request.xOrdered = IsInputMonotonic(xInput);
    m_controller->RequestInterpolation(request);
}

void ZBundleInterpolation::CancelInterpolation()
{
    if (m_controller)
        m_controller->CancelRequest();
}

void ZBundleInterpolation::CancelInterpolationOfInput(ZDataInput* input)
{
    if (m_controller && input)
        m_controller->CancelRequestFor(input);
}

void ZBundleInterpolation::OnInterpolated(ZInterpolationController&,
                                          ZData::ZInterpolatedValuesResultArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    ZData::IDataBundle& bundle = m_bundle.GetPublicInterface();
    if (bundle.InterpolatedValuesReady.GetHandlerCount() > 0)
        bundle.InterpolatedValuesReady.Raise(bundle, args);
}

void ZBundleInterpolation::OnInterpolationIdle(ZInterpolationController&)
{
    // The controller is deleted outside its own raise, and tells this bundle
    // nothing more meanwhile.
    m_controller->ResultReady.RemoveHandler(MakeDelegate(&m_bundle, &ZDataBundle::OnInterpolated));
    m_controller->Idle.RemoveHandler(MakeDelegate(&m_bundle, &ZDataBundle::OnInterpolationIdle));
    // Releasing empties m_controller at once, so a request arriving before the queued deletion
    // runs makes a fresh controller. The shared_ptr keeps the lambda copyable, which a captured
    // unique_ptr would not.
    std::shared_ptr<ZInterpolationController> idle(m_controller.release());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [idle]() mutable { idle.reset(); }, Qt::QueuedConnection);
}
