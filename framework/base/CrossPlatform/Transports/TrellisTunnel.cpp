#include "Transports/TrellisTunnel.h"

#include <QtEndian>

namespace {

void Put16(uchar* at, int value)
{
    qToLittleEndian<quint16>(quint16(value), at);
}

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
