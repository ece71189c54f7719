#pragma once

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QtGlobal>

#include <vector>

class TrellisEmulator;

// A programmable-logic device behind the Trellis interface's JTAG requests
// (0xF4 one clock, 0xF5 a block of up to 128 clocks, 0xF6 the block's TDO):
// the IEEE 1149.1 TAP controller, a 10-bit instruction register with IDCODE,
// ERASE, PROGRAM, VERIFY and BYPASS, and an array of programmed bits
// (erasing sets every bit, programming can only clear bits). It logs every
// TMS/TDI pair and can fail its n-th request or hold a cell stuck.
class JtagTapEmulator
{
public:
    enum Instruction
    {
        kIdcode = 0x006,
        kErase = 0x0F2,
        kProgram = 0x0F4,
        kVerify = 0x0F5,
        kBypass = 0x3FF,
    };
    static constexpr int kIrLength = 10;

    JtagTapEmulator(int arrayBits, quint32 idcode);

    // Answers the JTAG requests of the emulated interface.
    void Attach(TrellisEmulator& device);

    // One clock with its TDO (sampled before the edge).
    int Clock(int tms, int tdi);

    int GetState() const { return m_state; }
    int GetInstruction() const { return m_instruction; }
    std::vector<bool> GetArray() const;
    void SetArray(const std::vector<bool>& bits);
    // A cell that always reads this value, whatever is programmed.
    void SetStuckCell(int index, bool value);
    // The n-th JTAG request from now (1 the next) fails.
    void FailRequest(int n);
    int GetRequestCount() const;
    // Every clock's TMS and TDI, in order.
    QVector<QPair<int, int>> GetLog() const;
    int GetEraseCount() const { return m_erases; }

private:
    bool Request(int request, int value, const QByteArray& data, QByteArray* answer);
    void Capture();
    void Update();

    mutable QMutex m_mutex;
    int m_state = 0; // test-logic reset
    int m_instruction = kIdcode;
    quint32 m_idcode;
    std::vector<bool> m_array;
    std::vector<bool> m_dr;
    std::vector<bool> m_ir;
    int m_stuck = -1;
    bool m_stuckValue = false;
    int m_failAt = -1;
    int m_requests = 0;
    int m_erases = 0;
    QByteArray m_capture;
    QVector<QPair<int, int>> m_log;
};
