/*
 * Packs and unpacks the tunnel's headers and runs single requests over a pair of bulk endpoints.
 * Both exchanges send their header through SendHeader and let ReadReply judge the answer, and IN
 * data is read only after that. No state is kept between calls, so the sequence number and the
 * lengths are the caller's to supply.
 */
#include "Transports/TrellisTunnel.h"

#include "Transports/UsbDriver.h"

#include <QtEndian>

#include <vector>

namespace {

// Only the low 16 bits travel: 65537 goes out as 1. The bytes are copied, so the address needs no
// alignment.
void Put16(uchar* at, int value)
{
    qToLittleEndian<quint16>(quint16(value), at);
}

// Gives 0 to 65535, so a decoded length is not negative and can size a buffer.
int Get16(const uchar* at)
{
    return qFromLittleEndian<quint16>(at);
}

} // namespace

void TrellisTunnel::EncodeRequest(uchar* header, const Request& request)
{
    Put16(header, request.signature);
    Put16(header + 2, request.sequence);
    header[4] = request.in ? kDirectionIn : kDirectionOut;
    header[5] = uchar(request.request);
    Put16(header + 6, request.value);
    Put16(header + 8, request.index);
    Put16(header + 10, request.length);
}

TrellisTunnel::Request TrellisTunnel::DecodeRequest(const uchar* header)
{
    Request request;
    request.signature = quint16(Get16(header));
    request.sequence = quint16(Get16(header + 2));
    request.in = (header[4] & kDirectionIn) != 0;
    request.request = header[5];
    request.value = Get16(header + 6);
    request.index = Get16(header + 8);
    request.length = Get16(header + 10);
    return request;
}

void TrellisTunnel::EncodeReply(uchar* header, const Reply& reply)
{
    Put16(header, reply.signature);
    // Bytes 2 and 3 go out as zero, and DecodeReply skips them.
    Put16(header + 2, 0);
    Put16(header + 4, reply.length);
    Put16(header + 6, reply.status);
}

TrellisTunnel::Reply TrellisTunnel::DecodeReply(const uchar* header)
{
    Reply reply;
    reply.signature = quint16(Get16(header));
    reply.length = Get16(header + 4);
    reply.status = Get16(header + 6);
    return reply;
}

bool TrellisTunnel::SendHeader(UsbDriver& usb, int outEndpoint, Request request)
{
    // The request is a by-value copy, so callers need not fill in the signature and their own
    // request stays unchanged.
    request.signature = kRequestSignature;
    uchar bytes[kRequestHeaderSize];
    EncodeRequest(bytes, request);
    int moved = 0;
    return usb.BulkWriteRequest(outEndpoint, bytes, kRequestHeaderSize, &moved) &&
           moved == kRequestHeaderSize;
}

bool TrellisTunnel::ExchangeIn(UsbDriver& usb, int outEndpoint, int inEndpoint, Request request, void* buffer,
                               int* transferred)
{
    request.in = true;
    int replyLength = 0;
    if (!SendHeader(usb, outEndpoint, request) || !ReadReply(usb, inEndpoint, request.length, &replyLength))
        return false;
    // With no data announced, a further bulk read would wait for bytes that are not due.
    if (replyLength == 0)
        return true;
    int received = 0;
    // Reads the announced length, which ReadReply has already limited to request.length, so a
    // buffer of that size is enough.
    const bool ok = usb.BulkReadRequest(inEndpoint, buffer, replyLength, &received);
    if (ok && transferred)
        *transferred = received;
    return ok;
}

bool TrellisTunnel::ExchangeOut(UsbDriver& usb, int outEndpoint, int inEndpoint, Request request,
                                const void* data)
{
    request.in = false;
    if (!SendHeader(usb, outEndpoint, request))
        return false;
    int moved = 0;
    // A request without data skips this transfer, so data may then be null. A short write fails
    // the exchange before any reply is read.
    if (request.length > 0 &&
        (!usb.BulkWriteRequest(outEndpoint, data, request.length, &moved) || moved != request.length))
        return false;
    int replyLength = 0;
    // Passing 0 as the requested length makes a reply that announces data count as refused.
    return ReadReply(usb, inEndpoint, 0, &replyLength);
}

// Reads and checks a reply header. A refused reply that announced data has that
// data read and dropped, and bytes that are no reply header at all reset the
// IN pipe, so the next request starts in step.
bool TrellisTunnel::ReadReply(UsbDriver& usb, int inEndpoint, int requested, int* length)
{
    // Zeroed because the header is decoded before the received count is checked; after a short
    // read the remaining bytes still have defined values.
    uchar bytes[kReplyHeaderSize] = {};
    int received = 0;
    if (!usb.BulkReadRequest(inEndpoint, bytes, kReplyHeaderSize, &received))
        return false;
    const Reply reply = DecodeReply(bytes);
    if (received != kReplyHeaderSize || reply.signature != kReplySignature) {
        usb.AbortPipe(inEndpoint);
        usb.ResetPipe(inEndpoint);
        return false;
    }
    // With 64 bytes requested, a reply of status 0 and length 100 is refused: its 100 bytes are
    // read into scratch and the exchange fails. Left in the pipe, they would be taken for the next
    // reply header.
    if (reply.status != 0 || reply.length > requested) {
        if (reply.length > 0) {
            std::vector<uchar> scratch(static_cast<size_t>(reply.length));
            usb.BulkReadRequest(inEndpoint, scratch.data(), reply.length, &received);
        }
        return false;
    }
    *length = reply.length;
    return true;
}
