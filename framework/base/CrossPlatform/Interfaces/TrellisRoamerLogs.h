#pragma once

#include <QtGlobal>

class TrellisInterface;

// The runs a Roamer logger recorded on its own: its datasheet files name the
// sensors (taken from the manager's list, else made and listed), and, once
// the user agrees to the download, each log file is read in pieces and its
// runs, values, calibrations and sample blocks go to those sensors between
// a run-start and a run-end report. Owned by its interface, whose driver and
// host it uses; runs on the thread that drives the hardware manager.
class TrellisRoamerLogs
{
public:
    explicit TrellisRoamerLogs(TrellisInterface& owner);
    TrellisRoamerLogs(const TrellisRoamerLogs&) = delete;
    TrellisRoamerLogs& operator=(const TrellisRoamerLogs&) = delete;

    // False without a driver or host, without datasheet or log files, when
    // no sensor was found or the user declines; a log file that cannot be
    // read whole is passed over.
    bool Retrieve();

    static constexpr qint64 kMaxLogFileSize = 131072;
    static constexpr int kLogReadPiece = 4096;

private:
    TrellisInterface& m_owner;
};
