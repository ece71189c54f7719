#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>

#include <functional>

// The maker's Basalt interface from the device's side of its serial line.
// After power-up only the boot program runs, at 19200 baud; a downloaded patch
// started with 0x03 moves it to the rate its link byte (35) names (3: 125000
// for the USB bridge, 25: 19200), and a firmware downloaded and started after
// that puts it in mode "RAM". It answers 0x01 with its 31-byte identity, each
// download frame with the frame's checksum, and takes the framed commands of
// a measurement. Bytes sent at another rate than it listens at are lost.
// Faults: silence, a wrong echo at a chosen frame, a garbage identity, a
// device that never reaches "RAM", silence once the patch starts.
//
// Measuring: it keeps the channel set-up (0x11) and timing (0x12) it is sent;
// between start (0x21) and stop (0x22) its clock moves only when the test
// advances it, and it then sends a data packet at the end of every sample
// period (the active analog inputs, then the counters, as big-endian words)
// and a digital packet for every scheduled edge of a watched input, in time
// order; 0x27 asks for one data packet at once. With a motion sensor set up
// (flag 0x80) and an echo source, it pings every echo period of the timing
// (the echo value + 1 steps of 100 us): input 0 rises at each ping, input 1
// rises when the echo returns, and both fall half a period before the next
// ping; an echo later than that is lost.
// Safe on any thread.
class BasaltEmulator
{
public:
    using Sink = std::function<void(const QByteArray& toHost)>;
    using BaudSource = std::function<int()>;

    enum class Stage
    {
        Boot,
        Patched,
        Ram
    };

    struct Frame
    {
        quint32 address = 0;
        QByteArray data;
        bool checksumOk = false;
    };

    BasaltEmulator();

    void SetSerialSink(Sink sink);
    // The rate the host's line runs at now (a port's or a bridge's).
    void SetBaudSource(BaudSource source);
    void ReceiveSerial(const QByteArray& written);

    // A device already past its boot program, listening at the rate.
    void SetStage(Stage stage, int baud);
    Stage GetStage() const;
    void SetVersion(const QByteArray& version);
    void SetIdentifyReply(const QByteArray& reply);
    void SetSilent(bool silent);
    void SetSilentAfterPatch(bool silent);
    void SetNeverReachesRam(bool never);
    // The echo of the frame with this index (0: the first frame seen) is wrong.
    void CorruptEchoOfFrame(int index);

    // ---- Measuring
    // Volts on an analog input (0-2); the count of a digital input (0-1).
    void SetAnalogInput(int input, double volts);
    void SetCounter(int input, qint16 count);
    // A digital input (0-1) goes to the level at that time of the run.
    void ScheduleEdge(int input, bool high, double seconds);
    // The echo time in microseconds of a ping sent at that time of the run;
    // called with the emulator's lock held.
    using EchoSource = std::function<double(double seconds)>;
    void SetEchoSource(EchoSource source);
    // Moves the run's clock on and sends what fell due.
    void Advance(double seconds);
    bool IsSampling() const;

    QVector<Frame> GetFrames() const;
    // Commands other than identify and download, each with its bytes.
    QVector<QByteArray> GetCommands() const;
    int GetIdentifyCount() const;
    int GetLostByteCount() const;

private:
    int ListeningBaudLocked() const;
    QByteArray ProcessLocked();
    QByteArray IdentityLocked() const;
    void ApplyCommandLocked(const QByteArray& bytes, QByteArray& reply);
    QByteArray DataPacketLocked() const;
    double SamplePeriodLocked() const;
    void SchedulePingsLocked(double end);
    void InsertEdgeLocked(int input, bool high, double seconds, bool ping = false);
    void DropPingEdgesLocked();

    struct Edge
    {
        int input = 0;
        bool high = false;
        double seconds = 0.0;
        // Made by the pings, not by the test: a new run drops them.
        bool ping = false;
    };

    mutable QMutex m_mutex;
    Sink m_sink;
    BaudSource m_baud;
    QByteArray m_pending;
    Stage m_stage = Stage::Boot;
    int m_stageBaud = 19200;
    QByteArray m_version = "1.2";
    QByteArray m_identifyReply;
    bool m_silent = false;
    bool m_silentAfterPatch = false;
    bool m_neverRam = false;
    int m_corruptFrame = -1;
    QMap<quint32, char> m_memory;
    int m_framesSinceStage = 0;
    QVector<Frame> m_frames;
    QVector<QByteArray> m_commands;
    int m_identifies = 0;
    int m_lost = 0;

    int m_gain = 0;
    int m_flags = 0;
    quint32 m_timingA = 0;
    quint32 m_timingB = 0;
    quint32 m_echoSteps = 0;
    EchoSource m_echoSource;
    qint64 m_pingsScheduled = 0;
    bool m_sampling = false;
    double m_runSeconds = 0.0;
    int m_samplesSent = 0;
    // The digital inputs idle high.
    int m_levels = 0x0F;
    double m_analog[3] = {};
    qint16 m_counts[2] = {};
    QVector<Edge> m_edges;
};
