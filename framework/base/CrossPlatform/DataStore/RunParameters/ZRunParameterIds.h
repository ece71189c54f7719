#pragma once

#include <QUuid>

// Identifiers of the built-in run parameters; they are part of the saved
// document format and must never change.
namespace ZData::RunParameterIds {

inline const QUuid RunNumber{QStringLiteral("{220b6554-b900-48d4-af7c-c26c715b1d8a}")};
inline const QUuid RunName{QStringLiteral("{6146dbbd-4655-4ef2-8e97-41077f540fc8}")};
inline const QUuid RunStartTime{QStringLiteral("{41d3da07-5078-4629-9782-ff43029a85e3}")};
inline const QUuid RunStopTime{QStringLiteral("{ecbdf5bb-eb82-4582-8911-6c8a4dff66ad}")};
inline const QUuid RecordingStartTime{QStringLiteral("{149d498d-e8f6-4fb8-87d9-b758b638fc99}")};
inline const QUuid SampleRates{QStringLiteral("{fb92178f-ac57-4584-85f8-6811bc7dde57}")};
inline const QUuid SamplingMode{QStringLiteral("{d40562c1-14e5-4e12-a093-f0bc8de69b67}")};

} // namespace ZData::RunParameterIds
