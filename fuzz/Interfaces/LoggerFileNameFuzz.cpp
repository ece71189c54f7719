// Reads the name of one of the handheld logger's directory records from
// arbitrary bytes and turns it into the local file the copy would land in.
// Whatever the device wrote: the local path lies directly in the chosen
// folder, its file name holds no separator and is neither "." nor "..", it
// ends in ".pelica" and leads back to the logger's path of the safe name;
// making a safe name safe again changes nothing.
#include "Interfaces/PelicaInterface.h"
#include "Transports/TrellisDriver.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uchar> record(TrellisDriver::kDeviceFileRecordSize, 0);
    if (data)
        std::copy_n(data, std::min(size, record.size()), record.begin());
    const QString name = PelicaInterface::NameOfRecord(record.data());

    const QString folder = QStringLiteral("/runs/class");
    const QString path = PelicaInterface::GetLocalFileName(QStringLiteral("\\runs\\class"), name);
    Check(path.startsWith(folder + QLatin1Char('/')));
    const QString leaf = path.mid(folder.size() + 1);
    Check(QFileInfo(path).fileName() == leaf);
    Check(!leaf.contains(QLatin1Char('/')) && !leaf.contains(QLatin1Char('\\')));
    Check(leaf.endsWith(QLatin1String(".pelica")));
    const QString stem = leaf.left(leaf.size() - 7);
    Check(!stem.isEmpty() && stem != QLatin1String(".") && stem != QLatin1String(".."));
    Check(PelicaInterface::SafeLocalName(stem) == stem);
    Check(PelicaInterface::GetDevicePath(QStringLiteral("__ram"), leaf) ==
          PelicaInterface::ExperimentFolder(QStringLiteral("__ram")) + QLatin1Char('\\') + stem);
    return 0;
}
