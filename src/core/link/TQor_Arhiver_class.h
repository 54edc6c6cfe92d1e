#pragma once
// The archiver: the PC's side of the printer link.
//
// It is built from a link engine and one object per command family:
//   TLinkEngine (link_engine.h)      the port, the device watch, the loop thread
//                                    and timer, receiving, dispatch, the repeat
//                                    request, the trace and the link lock;
//   TLinkCommands (link_commands.h)  1, 8, 165, 166;
//   TDiskCommands (disk_commands.h)  2, 9, 10, 23, 25;
//   TReportCommands (report_commands.h) 3, 4, 5, 6, 7;
//   TLabelCommands (label_commands.h)   18, 19, 20, 21;
// and the report stream (report_stream.h) that the disk and report commands
// and the copy tools share. Each family owns its job records and slots and
// works over the settings, the report stream and the engine as its reply sink
// (command_context.h). This class owns them all and keeps their order of
// creation and destruction. The printer leads the dialogue; the archiver only
// answers.
//
// Threads:
//  - the port's event thread runs PortRxChar and, through it, every handler and
//    every reply, one notification at a time, under the link lock;
//  - the archiver's loop thread (the "hidden window") runs the inter-character
//    timer and the device-change re-check;
//  - background jobs started by handlers run on their own threads.
// Lock order: link lock, then settings lock, then SHA-1 lock. The port is never
// closed while the link lock is held (closing joins the event thread).
#include "link/archiver_options.h"
#include "link/link_frame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TQor_Params;
class TLinkEngine;
class TReportStream;
class TLinkCommands;
class TDiskCommands;
class TReportCommands;
class TLabelCommands;

class TQor_Arhiver {
  public:
    static constexpr int kRxTimeoutMs = 200;
    static constexpr std::size_t kScratchSize = 1024;

    // Builds the component and tries to open the configured port. `aParams`
    // must outlive it.
    explicit TQor_Arhiver(TQor_Params& aParams, TQor_ArhiverOptions options = {});
    // Asks every running job to stop, closes the port and waits for the jobs.
    ~TQor_Arhiver();
    TQor_Arhiver(const TQor_Arhiver&) = delete;
    TQor_Arhiver& operator=(const TQor_Arhiver&) = delete;

    // ---- Port handling (never call these while holding the link lock or the settings lock)
    // Opens the configured port when present; never throws. Failures set fComError.
    void TryOpenCom();
    // The re-check after a device change: opens the port when present and closed,
    // closes it when absent (or hung up) and open; then raises OnDevChange.
    void DeviceChanged();
    // Asks the loop thread to run DeviceChanged soon; never blocks.
    void PostDeviceChanged();
    // Closes the port (the settings dialog does this before it changes the port).
    void ClosePort();
    // After the settings dialog: closes the port if open, gives it the name now
    // in the settings, sets 9600 baud (a speed the printer chose is dropped) and
    // opens it; ComPortError is cleared, or set to the port name followed by
    // " nie istnieje lub jest używany przez inny program." when this fails.
    // Returns whether the port is open now.
    bool ReopenPort();
    bool PortConnected() const;
    // Sets the port speed by speed index 0..4 and raises OnSpeedMark; other
    // indexes do nothing.
    void SetBaudRate(std::uint8_t Rate);

    // ---- Receive engine
    // The port's OnRxChar handler: `Count` bytes are waiting.
    void PortRxChar(TCustomComPort& Sender, int Count);
    // Stops the inter-character timer and, for a non-zero time, starts it again.
    void StartRxTimer(int milliseconds);

    // The link state: 0 no dialogue yet, 1 the printer asked for the time, 2 it sent data.
    int State() const;
    // The speed index chosen by command 165.
    int BaudRateIndex() const;

    // The link lock. The copy tools hold it while they close and reopen the report file.
    std::mutex& LinkLock();

    // ---- The report stream (call with the link lock held; report_stream.h)
    // Closes the open current report file, if any.
    void ClosePartFile();
    // ClosePartFile, then, in part mode with a current report file named in the
    // settings, reopens that file at its end (creating it when missing). Errors
    // reach the caller; the stream then stays closed.
    void OpenPartFile();
    // Whether a report file is open, and its path.
    bool ReportStreamOpen() const;
    std::string ReportStreamPath() const;

    // ---- Background jobs
    // Waits until every job this archiver started has finished; false when one
    // still runs after `timeout`.
    bool WaitForJobs(std::chrono::milliseconds timeout);

    // ---- Test hooks
    // Whether the inter-character timer is running.
    bool RxTimerArmed() const;
    // Fires a running inter-character timer now, as its expiry would on the loop
    // thread; returns whether it was running. Errors go to OnError.
    bool ExpireRxTimerNow();
    // The receive buffer as it stands (call only while no bytes are arriving).
    const TRxBuffer& RxBufferForTest() const;

  private:
    std::unique_ptr<TLinkEngine> fEngine;

  public:
    // Events (fixed at construction, see TQor_ArhiverOptions).
    const std::function<void(int)>& fOnNewState;
    const std::function<void()>& fOnDevChange;

  private:
    TQor_Params& fParams;
    // The families, in their order of creation; each one's jobs are waited for
    // before it goes.
    std::unique_ptr<TReportStream> fReports;
    std::unique_ptr<TLinkCommands> fLink;
    std::unique_ptr<TReportCommands> fReport;
    std::unique_ptr<TDiskCommands> fDisk;
    std::unique_ptr<TLabelCommands> fLabel;
};
