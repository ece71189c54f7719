// Loads a bundle element of arbitrary text into a bundle of the kind its root
// names ("BundleFFT": spectrum, "BundleHistogram": histogram, "Bundle2D": two
// inputs; any other: many inputs) over the repository of the bundle fuzz
// targets (support/BundleRepository.h), reads it as a display would, saves it
// and loads the save into a second bundle of the kind. Checks: no crash or
// leak, each bundle is no longer loading and its inputs are readable, and the
// save is a document that parses.
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundleFFT.h"
#include "DataBundles/ZDataBundleHistogram.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataBundles/ZDataInput.h"
#include "Foundation/Xml/ISavable.h"
#include "support/BundleRepository.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cstdlib>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void CheckBundle(bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<ZDataBundle> MakeBundleOfKind(const QString& kind)
{
    if (kind == QLatin1String("BundleFFT"))
        return std::make_unique<ZDataBundleFFT>(nullptr);
    if (kind == QLatin1String("BundleHistogram"))
        return std::make_unique<ZDataBundleHistogram>(nullptr);
    if (kind == QLatin1String("Bundle2D"))
        return std::make_unique<ZDataBundle2D>(nullptr);
    return std::make_unique<ZDataBundlenD>(nullptr);
}

// Reads every input's binding and the first values, as a display does.
void ReadBundle(ZDataBundle& bundle)
{
    CheckBundle(!bundle.IsLoading());
    for (int i = 0; i < bundle.GetInputCount(); ++i) {
        ZDataInput* input = bundle.GetDataInput(i);
        CheckBundle(input != nullptr);
        if (input->GetDataSource())
            input->GetDataSource()->GetEUID();
        if (input->GetDataSet())
            input->GetDataSet()->GetDataSetID();
        input->GetTrackingMode();
    }
}

ISavable& Persistence(ZDataBundle& bundle)
{
    auto* savable = dynamic_cast<ISavable*>(&bundle);
    CheckBundle(savable != nullptr);
    return *savable;
}

QString SavedBundle(ZDataBundle& bundle, const QString& kind)
{
    QDomDocument document;
    QDomElement element = document.createElement(kind);
    document.appendChild(element);
    Persistence(bundle).Save(element);
    return document.toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::BundleRepository();
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    const QString kind = document.documentElement().tagName();
    std::unique_ptr<ZDataBundle> first = MakeBundleOfKind(kind);
    Persistence(*first).Load(document.documentElement());
    ReadBundle(*first);
    const QString saved = SavedBundle(*first, kind);

    QDomDocument again;
    CheckBundle(again.setContent(saved));
    std::unique_ptr<ZDataBundle> second = MakeBundleOfKind(kind);
    Persistence(*second).Load(again.documentElement());
    ReadBundle(*second);
    SavedBundle(*second, kind);
    return 0;
}
