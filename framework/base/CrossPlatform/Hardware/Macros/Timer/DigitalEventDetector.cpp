#include "Hardware/Macros/Timer/DigitalEventDetector.h"

#include "Hardware/INorvaSensor.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"

#include <QDebug>

namespace {

constexpr int kEdgeA = 1;
constexpr int kEdgeB = 2;
constexpr int kValue = 3;

} // namespace

void DigitalEventDetector::Clear()
{
    m_tests.clear();
    m_step = 0;
    m_startTime = m_endTime = m_delta = 0.0;
    m_reportedStart = m_reportedEnd = m_reportedValue = 0.0;
    m_count = 0;
    m_nextOrdinal = 0;
    m_signRule = m_stopAfter = m_autoRestart = m_valueChoice = m_timeChoice = m_alternate = 0;
    m_chain = false;
    m_bindInOrder = false;
    m_stored = true;
}

bool DigitalEventDetector::SetTests(const QString& text)
{
    Clear();
    const QString letters = text.toUpper();
    for (int i = 0; i < letters.size(); i += 2) {
        const QChar letter = letters.at(i);
        if (i + 1 >= letters.size()) {
            qDebug("SetTests: test '%c' has no argument; ignored", letter.toLatin1());
            break;
        }
        const QChar argumentChar = letters.at(i + 1);
        const int argument = argumentChar == QLatin1Char('*') ? -1 : argumentChar.unicode() - '0';
        switch (letter.toLatin1()) {
        case 'A':
            m_autoRestart = argument;
            break;
        case 'B':
            m_tests.push_back({kEdgeA, argument, nullptr, true});
            break;
        case 'C':
            m_tests.push_back({kValue, argument, nullptr, true});
            break;
        case 'G':
            m_signRule = argument;
            break;
        case 'I':
            m_alternate = argument;
            break;
        case 'K':
            m_chain = argument != 0;
            break;
        case 'N':
            m_stored = argument != 0;
            break;
        case 'Q':
            m_bindInOrder = argument != 0;
            break;
        case 'S':
            m_stopAfter = argument;
            break;
        case 'T':
            m_timeChoice = argument;
            break;
        case 'U':
            m_tests.push_back({kEdgeB, argument, nullptr, true});
            break;
        case 'Y':
            m_valueChoice = argument;
            break;
        case 'Z':
            m_tests.push_back({-1, argument, nullptr, true});
            break;
        default:
            qDebug("SetTests: Unrecognized test '%c'", letter.toLatin1());
            break;
        }
    }
    return true;
}

double DigitalEventDetector::ReportedTime() const
{
    switch (m_timeChoice) {
    case 1:
        return m_reportedStart;
    case 2:
        return (m_reportedStart + m_reportedEnd) * 0.5;
    default:
        return m_reportedEnd;
    }
}

void DigitalEventDetector::Restart()
{
    m_step = 0;
    m_startTime = m_endTime = 0.0;
    m_reportedStart = m_reportedEnd = 0.0;
    m_count = 0;
    m_delta = 0.0;
    m_nextOrdinal = 0;
    if (m_bindInOrder) {
        for (Entry& entry : m_tests) {
            entry.channel = nullptr;
            entry.enabled = false;
        }
    }
}

void DigitalEventDetector::BindChannels(bool force)
{
    const auto* sensor =
        m_measurement ? dynamic_cast<const INorvaSensor*>(m_measurement->GetSensor()) : nullptr;
    const Zuzer::InterfaceChannelCollection channels =
        sensor ? sensor->GetChannels() : Zuzer::InterfaceChannelCollection();
    for (Entry& entry : m_tests) {
        if (m_bindInOrder) {
            entry.channel = nullptr;
            entry.enabled = false;
            continue;
        }
        if (!sensor || (!force && entry.channel))
            continue;
        if (entry.channelNumber < 0)
            entry.channel = nullptr;
        else if (entry.channelNumber < channels.size())
            entry.channel = dynamic_cast<NorvaInterfaceChannel*>(channels[entry.channelNumber]);
    }
}

int DigitalEventDetector::NumberOf(const NorvaInterfaceChannel* channel)
{
    return channel ? channel->GetChannelID() : 0;
}

bool DigitalEventDetector::Test(const NorvaDigitalEvent& event)
{
    if (m_stopAfter != 0 && m_count >= m_stopAfter)
        return false;
    if (m_tests.empty() || (m_chain && m_tests.size() == 1))
        return false;
    if (m_step >= int(m_tests.size()))
        m_step = 0;
    const Entry& current = m_tests[size_t(m_step)];

    if (event.kind == kValue) {
        m_endTime = m_reportedEnd = event.time;
        m_reportedValue = event.value;
        return current.kind == kValue && (!current.channel || current.channel == event.channel);
    }
    if (event.kind != kEdgeA && event.kind != kEdgeB)
        return false;

    if (m_autoRestart != 0 && m_count >= m_autoRestart)
        Restart();
    if (m_bindInOrder && event.kind == kEdgeA && event.channel) {
        bool known = false;
        for (const Entry& entry : m_tests)
            known = known || entry.channel == event.channel;
        if (!known) {
            for (Entry& entry : m_tests) {
                if (entry.channelNumber == m_nextOrdinal) {
                    entry.channel = event.channel;
                    entry.enabled = true;
                }
            }
            ++m_nextOrdinal;
        }
    }
    const Entry& expected = m_tests[size_t(m_step)];
    if ((expected.kind != -1 && expected.kind != event.kind) || !expected.enabled ||
        (expected.channel && expected.channel != event.channel))
        return false;

    if (m_step == 0)
        m_startTime = event.time;
    ++m_step;
    if (m_step < int(m_tests.size()))
        return false;

    m_step = 0;
    ++m_count;
    m_endTime = event.time;
    m_delta = m_endTime - m_startTime;
    if (m_tests.size() >= 2) {
        const int first = NumberOf(m_tests.front().channel);
        const int last = NumberOf(m_tests.back().channel);
        if ((m_signRule == 1 && last < first) || (m_signRule == 2 && first < last))
            m_delta = -m_delta;
    }
    switch (m_valueChoice) {
    case 0:
        m_reportedValue = m_delta;
        break;
    case 1:
        m_reportedValue = m_endTime;
        break;
    case 2:
        m_reportedValue = m_startTime;
        break;
    case 3:
        m_reportedValue = m_count;
        break;
    case 4:
        m_reportedValue = event.kind == kEdgeA ? 1.0 : 0.0;
        break;
    case 5:
        m_reportedValue = (m_startTime + m_endTime) * 0.5;
        break;
    default:
        m_reportedValue = 0.0;
        break;
    }
    m_reportedStart = m_startTime;
    m_reportedEnd = m_endTime;
    // The closing event also opens the next measurement; what it reports
    // stays this one's.
    if (m_chain)
        Test(event);
    return m_alternate == 0 || ((m_alternate ^ m_count) & 1) != 0;
}
