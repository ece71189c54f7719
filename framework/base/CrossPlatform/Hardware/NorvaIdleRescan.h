#pragma once

class NorvaHardware;

// The hardware manager's rescan, every second while nothing samples, and what
// rides on it: USB devices arriving and going, the balance's ports, wireless
// devices waiting to be reattached, the firmware registry's check, every
// interface's connection poll, and the wireless sensors' clocks, synchronised
// every five minutes. Also the suspension while the computer sleeps, which
// slows the rescan to a keep-alive every four minutes until it ends by itself
// or the user resumes.
//
// Threads: the manager's polling thread (or its timers' thread). A rescan
// takes the manager's sampling lock and raises what it reports after letting
// go of it; one asked for from inside a rescan, on any thread, returns at
// once.
class NorvaIdleRescan
{
public:
    explicit NorvaIdleRescan(NorvaHardware& hardware) : m_hardware(hardware) {}
    NorvaIdleRescan(const NorvaIdleRescan&) = delete;
    NorvaIdleRescan& operator=(const NorvaIdleRescan&) = delete;

    // Nothing while sampling, while the document holds the rescan, or on the
    // thread that holds the sampling lock (a handler of its own poll).
    void Rescan();
    // After a document opened: the USB devices are updated devicePasses
    // times, the document's hold is lifted, and one rescan runs in which the
    // interfaces ask before a detected sensor replaces a configured one.
    void RescanAfterDocumentLoad(int devicePasses);
    // Starts the wireless sensors' clock synchronisation now.
    void StartTimeSync();

    // Stops sampling, lets the interfaces and scanners rest, slows the timers
    // and sends a keep-alive at once; nothing when already suspended.
    void Suspend();
    // Wakes the interfaces and scanners, raises SuspendEnded when the
    // suspension had not ended by itself, and restores the timers; nothing
    // when not suspended.
    void Resume();
    // Raises SuspendEnded and stops the timers; with no lock held, so that a
    // handler may resume or suspend.
    void RaiseSuspendEnded();

private:
    void SendKeepAlive();
    void SyncWirelessClocks();

    NorvaHardware& m_hardware;
};
