#pragma once

#include <QtGlobal>

// The frames of the Trellis request tunnel over two bulk endpoints: a 12-byte
// request header (then an OUT request's data) goes out, an 8-byte reply header
// (then an IN request's data) comes back. Pure functions over byte buffers;
// the driver speaks one side, the device (or its emulator) the other.
class TrellisTunnel
{
public:
    TrellisTunnel() = delete;

    static constexpr int kRequestHeaderSize = 12;
    static constexpr int kReplyHeaderSize = 8;
    static constexpr quint16 kRequestSignature = 0x1357;
    static constexpr quint16 kReplySignature = 0x2468;
    static constexpr uchar kDirectionIn = 0x80;
    static constexpr uchar kDirectionOut = 0x00;

    struct Request
    {
        quint16 signature = 0;
        quint16 sequence = 0;
        bool in = false;
        int request = 0;
        int value = 0;
        int index = 0;
        int length = 0;
    };

    struct Reply
    {
        quint16 signature = 0;
        int length = 0;
        int status = 0;
    };

    static void EncodeRequest(uchar* header, const Request& request);
    static Request DecodeRequest(const uchar* header);
    static void EncodeReply(uchar* header, const Reply& reply);
    static Reply DecodeReply(const uchar* header);
};
