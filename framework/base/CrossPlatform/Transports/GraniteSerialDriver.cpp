/*
 * Carries command blocks over a borrowed serial port. A request is written and flushed, then its
 * data phase runs if there is one, and finally the streaming flag is updated and a short pause
 * kept. Open sends its identify command along the same path. A step that fails returns at once, so
 * a start or stop whose write failed leaves m_streaming unchanged.
 */
#include "Transports/GraniteSerialDriver.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/ISerialPort.h"
#include "Transports/SerialReadLoop.h"

#include <QDebug>

GraniteSerialDriver::GraniteSerialDriver(ISerialPort* port) : m_port(port) {}

bool GraniteSerialDriver::Open()
{
    if (!m_port || !m_port->SetParams(19200, 0, 8, 1))
        return false;
    // Byte 4 holds the expected reply length, 36. On this carrier only the command byte matters,
    // as SendGraniteRequest sends a single byte in the block's place.
    const uchar identify[kBlockSize] = {kCommandIdentify, 0, 0, 0, kIdentifyLength, 0};
    uchar reply[kIdentifyLength] = {};
    int received = 0;
    if (!SendGraniteRequest(identify, false, reply, kIdentifyLength, &received, kIdentifyTimeoutMs))
        return false;
    GraniteIdentity identity;
    if (!ParseIdentity(reply, received, &identity))
        return false;
    // Stored only after a successful parse, so a failed Open keeps the earlier identity.
    m_identity = identity;
    return true;
}

bool GraniteSerialDriver::SendGraniteRequest(const uchar command[kBlockSize], bool isWrite, void* data,
                                             int length, int* transferred, int timeoutMs)
{
    if (transferred)
        *transferred = 0;
    if (!m_port || !command)
        return false;
    const int code = command[0];
    // The purge comes before the write; done afterwards, it could also drop bytes sent in answer
    // to this block.
    if (code == kCommandConfigure && command[1] == 0x80)
        m_port->PurgeRx();
    static const uchar kIdentifyByte = 0x01;
    const bool written = code == kCommandIdentify ? m_port->WriteData(&kIdentifyByte, 1)
                                                  : m_port->WriteData(command, kBlockSize);
    if (!written) {
        qDebug("Failed to write CDB 0x%02x\n", code);
        return false;
    }
    m_port->Flush();
    if (data && length > 0) {
        if (isWrite) {
            if (!m_port->WriteData(data, length)) {
                qDebug("Failed to write Granite data: CDB=0x%02x\n", code);
                return false;
            }
            m_port->Flush();
            uchar status = 0xFF;
            int got = 0;
            // Only a status byte of zero counts as success. The log shows -1 when no byte came,
            // which keeps that case apart from a real status.
            if (!SerialReadLoop::ReadExactly(*m_port, &status, 1, &got, timeoutMs) || status != 0) {
                qDebug("Failed to read Granite cmd status: CDB=0x%02x, status=%d\n", code,
                       got == 1 ? status : -1);
                return false;
            }
        } else {
            int got = 0;
            const bool ok = SerialReadLoop::ReadExactly(*m_port, data, length, &got, timeoutMs);
            // Reported before the result is checked, so after a failed read the caller still
            // learns how many bytes arrived.
            if (transferred)
                *transferred = got;
            if (!ok) {
                qDebug("Failed to read Granite data: CDB=0x%02x\n", code);
                return false;
            }
        }
    }
    if (code == kCommandStart) {
        m_streaming = true;
    } else if (code == kCommandStop) {
        m_streaming = false;
        // Samples still in the receive buffer would otherwise be taken for the reply to the next
        // request.
        m_port->PurgeRx();
    }
    SleepMilliseconds(kRequestPauseMs);
    return true;
}

bool GraniteSerialDriver::ReadStreamData(void* buffer, int length, int* transferred)
{
    if (transferred)
        *transferred = 0;
    if (!m_port)
        return false;
    const bool ok = m_port->ReadData(buffer, length, transferred, 0);
    // After a stop this is false even if bytes were read; transferred still tells how many.
    return ok && m_streaming;
}
