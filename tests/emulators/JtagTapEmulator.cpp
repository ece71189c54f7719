#include "emulators/JtagTapEmulator.h"

#include "emulators/DetachedCopy.h"

#include "emulators/TrellisEmulator.h"

#include <QMutexLocker>

namespace {

enum TapState
{
    kTestLogicReset = 0,
    kRunIdle,
    kSelectDr,
    kCaptureDr,
    kShiftDr,
    kExit1Dr,
    kPauseDr,
    kExit2Dr,
    kUpdateDr,
    kSelectIr,
    kCaptureIr,
    kShiftIr,
    kExit1Ir,
    kPauseIr,
    kExit2Ir,
    kUpdateIr,
};

// IEEE 1149.1: the state after a clock with TMS 0 and with TMS 1.
const int kTapGraph[16][2] = {{kRunIdle, kTestLogicReset},   {kRunIdle, kSelectDr}, {kCaptureDr, kSelectIr},
                              {kShiftDr, kExit1Dr},          {kShiftDr, kExit1Dr},  {kPauseDr, kUpdateDr},
                              {kPauseDr, kExit2Dr},          {kShiftDr, kUpdateDr}, {kRunIdle, kSelectDr},
                              {kCaptureIr, kTestLogicReset}, {kShiftIr, kExit1Ir},  {kShiftIr, kExit1Ir},
                              {kPauseIr, kUpdateIr},         {kPauseIr, kExit2Ir},  {kShiftIr, kUpdateIr},
                              {kRunIdle, kSelectDr}};

} // namespace

JtagTapEmulator::JtagTapEmulator(int arrayBits, quint32 idcode)
    : m_idcode(idcode), m_array(size_t(arrayBits), false)
{
}

void JtagTapEmulator::Attach(TrellisEmulator& device)
{
    for (int request : {0xF4, 0xF5, 0xF6}) {
        device.SetRequestHandler(request, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
            *ok = Request(r.request, r.value, r.data, answer);
            return true;
        });
    }
}

bool JtagTapEmulator::Request(int request, int value, const QByteArray& data, QByteArray* answer)
{
    QMutexLocker lock(&m_mutex);
    ++m_requests;
    if (m_failAt > 0 && m_requests == m_failAt)
        return false;
    if (request == 0xF4) {
        const int tdo = Clock(value & 1, (value >> 8) & 1);
        *answer = QByteArray(1, char(tdo));
        return true;
    }
    if (request == 0xF5) {
        if (value < 1 || value > 128 || data.size() < 32)
            return false;
        m_capture = QByteArray(16, 0);
        for (int i = 0; i < value; ++i) {
            const int tms = (uchar(data[i >> 3]) >> (i & 7)) & 1;
            const int tdi = (uchar(data[16 + (i >> 3)]) >> (i & 7)) & 1;
            if (Clock(tms, tdi))
                m_capture[i >> 3] = char(uchar(m_capture[i >> 3]) | (1U << (i & 7)));
        }
        return true;
    }
    // 0xF6: the TDO of the last block.
    if (value < 1 || value > 128)
        return false;
    *answer = m_capture.left((value + 7) / 8);
    return true;
}

int JtagTapEmulator::Clock(int tms, int tdi)
{
    m_log.append(qMakePair(tms, tdi));
    int tdo = 0;
    if (m_state == kShiftDr && !m_dr.empty()) {
        tdo = m_dr.front() ? 1 : 0;
        m_dr.erase(m_dr.begin());
        m_dr.push_back(tdi != 0);
    } else if (m_state == kShiftIr) {
        tdo = m_ir.front() ? 1 : 0;
        m_ir.erase(m_ir.begin());
        m_ir.push_back(tdi != 0);
    }
    m_state = kTapGraph[m_state][tms ? 1 : 0];
    if (m_state == kTestLogicReset)
        m_instruction = kIdcode;
    else if (m_state == kCaptureDr)
        Capture();
    else if (m_state == kCaptureIr) {
        m_ir.assign(size_t(kIrLength), false);
        m_ir[0] = true; // the fixed 01 of the capture
    } else if (m_state == kUpdateIr) {
        int instruction = 0;
        for (int i = 0; i < kIrLength; ++i)
            instruction |= m_ir[size_t(i)] ? 1 << i : 0;
        m_instruction = instruction;
    } else if (m_state == kUpdateDr)
        Update();
    return tdo;
}

void JtagTapEmulator::Capture()
{
    switch (m_instruction) {
    case kIdcode:
        m_dr.assign(32, false);
        for (int i = 0; i < 32; ++i)
            m_dr[size_t(i)] = (m_idcode >> i) & 1U;
        break;
    case kProgram:
        m_dr.assign(m_array.size(), true);
        break;
    case kVerify:
        m_dr = m_array;
        if (m_stuck >= 0)
            m_dr[size_t(m_stuck)] = m_stuckValue;
        break;
    default: // ERASE, BYPASS and unknown instructions: one bit
        m_dr.assign(1, false);
        break;
    }
}

void JtagTapEmulator::Update()
{
    if (m_instruction == kErase) {
        m_array.assign(m_array.size(), true);
        ++m_erases;
    } else if (m_instruction == kProgram && m_dr.size() == m_array.size()) {
        for (size_t i = 0; i < m_array.size(); ++i)
            m_array[i] = m_array[i] && m_dr[i];
    }
}

std::vector<bool> JtagTapEmulator::GetArray() const
{
    QMutexLocker lock(&m_mutex);
    return m_array;
}

void JtagTapEmulator::SetArray(const std::vector<bool>& bits)
{
    QMutexLocker lock(&m_mutex);
    m_array = bits;
}

void JtagTapEmulator::SetStuckCell(int index, bool value)
{
    QMutexLocker lock(&m_mutex);
    m_stuck = index;
    m_stuckValue = value;
}

void JtagTapEmulator::FailRequest(int n)
{
    QMutexLocker lock(&m_mutex);
    m_failAt = m_requests + n;
}

int JtagTapEmulator::GetRequestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QVector<QPair<int, int>> JtagTapEmulator::GetLog() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_log);
}
