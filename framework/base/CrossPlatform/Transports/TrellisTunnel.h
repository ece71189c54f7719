#pragma once

#include <QtGlobal>

class UsbDriver;

// The frames of the Trellis request tunnel over two bulk endpoints: a 12-byte
// request header (then an OUT request's data) goes out, an 8-byte reply header
// (then an IN request's data) comes back. The codec is pure functions over byte
// buffers (the device's emulator speaks the other side with them); the two
// exchanges run one request over a device's endpoints. A caller keeps other
// requests off the endpoints until an exchange returns.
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

    // An IN request: the header goes out, the reply must carry the reply
    // signature, status 0 and at most the requested length; its data lands in
    // buffer and transferred (untouched when the reply has no data).
    static bool ExchangeIn(UsbDriver& usb, int outEndpoint, int inEndpoint, Request request, void* buffer,
                           int* transferred);
    // An OUT request: the header and the data go out, the reply must be empty
    // and successful.
    static bool ExchangeOut(UsbDriver& usb, int outEndpoint, int inEndpoint, Request request,
                            const void* data);

private:
    static bool SendHeader(UsbDriver& usb, int outEndpoint, Request request);
    static bool ReadReply(UsbDriver& usb, int inEndpoint, int requested, int* length);
};
