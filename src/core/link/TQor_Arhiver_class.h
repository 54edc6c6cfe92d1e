#pragma once
// The archiver: the PC's side of the printer link.
//
// It owns the serial port, assembles request frames from the bytes the port
// delivers, hands each complete frame to its command handler and sends the
// reply. The printer leads the dialogue; the archiver only answers.
//
// Threads:
//  - the port's event thread runs PortRxChar and, through it, every handler and
//    every reply, one notification at a time, under the link lock;
//  - the archiver's loop thread (the "hidden window") runs the inter-character
//    timer and the device-change re-check;
//  - background jobs started by handlers run on their own threads.
// Lock order: link lock, then settings lock, then SHA-1 lock. The port is never
// closed while the link lock is held (closing joins the event thread).
//
// Command families live in separate files, each with the polls of its jobs:
// TQor_Arhiver_link_cmds.cpp (1, 8, 165, 166), TQor_Arhiver_disk.cpp (2, 9, 10,
// 23, 25 and the report stream), TQor_Arhiver_report.cpp (3, 4, 5, 6, 7) and
// TQor_Arhiver_label.cpp (18, 19, 20, 21). Request and reply layouts are named
// in command_layout.h.
//
// To add a command: write one handler in its family's file (declared in the
// family's block below) - `std::uint8_t Name(TLinkFrame& request)` when its reply
// is its status alone, `void Name(TLinkFrame& request, TLinkFrame& reply)` when
// it builds a longer one - and add one entry for it to the dispatch table in
// FindCommand (TQor_Arhiver_rx.cpp), naming its poll there when the printer
// polls a job it starts.
#include "archive/key_records.h"
#include "link/TCustomComPort.h"
#include "link/link_frame.h"
#include "platform/clock.h"
#include "platform/system_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class TQor_Params;
class DeviceWatch;
class TReportFile;
class TThreadFunc;

// How the archiver is wired to the world. Every member has a working default;
// tests replace the port, the port check, the clock and the timer.
struct TQor_ArhiverOptions {
    // Creates the (closed) serial port. Default: CreateComPort().
    std::function<std::unique_ptr<TCustomComPort>()> PortFactory;
    // Whether a port name is present. Default: IsComPort.
    std::function<bool(const std::string&)> IsComPort;
    // The PC's local date and time, as command 1 reports it. Default: LocalNow.
    std::function<LocalDateTime()> Clock;
    // Watch the configured port's device for coming and going. Default: on.
    bool WatchDevices = true;
    // Let the loop thread fire the 200 ms inter-character timeout by itself.
    // Off in unit tests, which fire it with ExpireRxTimerNow() instead.
    bool AutoRxTimer = true;

    // Events. They are called on the thread where the change happens (event
    // thread, loop thread or the caller) and must not block: the GUI hands them
    // to its own thread without waiting. They are fixed at construction so that
    // no thread ever sees them change.
    std::function<void(int aNewState)> OnNewState;   // the link state rose to 1 or 2
    std::function<void()> OnDevChange;               // after every device-change re-check
    std::function<void(int aIndex)> OnSpeedMark;     // SetBaudRate switched to speed index 0..4
    std::function<void(const std::string&)> OnError; // the standard error box; default: stderr
    // One line per received frame and per reply, in hex ("rx 02 FF 7F ..." /
    // "tx ..."). Empty: tracing is off and costs one test per frame.
    std::function<void(std::string_view line)> Trace;
};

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
    int State() const { return fState.load(std::memory_order_acquire); }
    // The speed index chosen by command 165.
    int BaudRateIndex() const;

    // The link lock. The copy tools hold it while they close and reopen the report file.
    std::mutex& LinkLock() { return fLinkLock; }

    // ---- The report stream (call with the link lock held; TQor_Arhiver_disk.cpp)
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
    const TRxBuffer& RxBufferForTest() const { return PBuf; }

  protected:
    // The reply completion every handler ends with: POut -> PLastCmd, reset PBuf,
    // purge both queues, write the first `length` bytes of POut.
    void CompleteReply(std::size_t length);
    // Raises the link state to `aNewState` (and the event) if it is lower.
    void RaiseState(int aNewState);
    // Resets, purges and writes: the tail of every reply that bypasses CompleteReply.
    void SendWithoutRecord(const TLinkFrame& frame, std::size_t length);

  private:
    // ---- Creation steps of the command families (TQor_Arhiver_class.cpp)
    void CreateCommandState();
    // Clears (in memory) a current disk or report file outside the archive folder.
    void SetAsideForeignCurrentPosition();

    // ---- Job slots (TQor_Arhiver_class.cpp). One job object per record; a new
    // job on a record first lets the running one finish (asking the disk key job
    // to stop), so that two jobs never work on one record.
    // Waits for the job in `slot`, if any; throws when it does not end in time.
    void AwaitJob(std::shared_ptr<TThreadFunc>& slot, bool askToStop = false);
    // AwaitJob, then starts the job of the record's kind on `record` and keeps
    // it in `slot` (TThreadFunc::Start has one overload per record).
    template <class Record>
    void StartJob(std::shared_ptr<TThreadFunc>& slot, Record& record, bool askToStop = false);
    // Whether the job in `slot` still runs.
    static bool JobRunning(const std::shared_ptr<TThreadFunc>& slot);

    // ---- Receive engine and the dispatch (TQor_Arhiver_rx.cpp)
    // A handler that is answered with the status it returns, alone (7 bytes);
    // what it raises becomes that status too (handler_status.h).
    using TStatusHandler = std::uint8_t (TQor_Arhiver::*)(TLinkFrame& request);
    // A handler that builds and sends its own reply.
    using TFrameHandler = void (TQor_Arhiver::*)(TLinkFrame& request, TLinkFrame& reply);
    // Rebuilds in `reply`, from a job record, the answer to a repeat request that
    // polls the job; returns the wire length to send, 0 for nothing.
    using TPollHandler = std::size_t (TQor_Arhiver::*)(TLinkFrame& reply);
    // One entry of the dispatch table: a command code and what handles it.
    struct TCommand {
        std::uint16_t Code;
        TStatusHandler Answer = nullptr; // either this
        TFrameHandler Handle = nullptr;  // or this
        // What a repeat request after this command's reply gets: its job's state
        // (Poll), or the reply sent again as it stands (RepeatSize bytes).
        TPollHandler Poll = nullptr;
        std::size_t RepeatSize = 0;
        bool CarriesData = false; // the link state rises to 2 after the reply
    };
    static const TCommand* FindCommand(std::uint16_t code);
    void ReceiveLocked(int Count);
    void Dispatch(TLinkFrame& request, TLinkFrame& reply);
    void RepeatRequest(TLinkFrame& reply);
    // Sends the 7-byte reply to `code` that carries `status` alone.
    void AnswerStatus(TLinkFrame& reply, std::uint16_t code, std::uint8_t status);
    void RxTimeoutLocked();
    void WriteToPort(const std::uint8_t* bytes, std::size_t length);
    void TraceBytes(const char* direction, const std::uint8_t* bytes, std::size_t length);

    // ---- Link commands (TQor_Arhiver_link_cmds.cpp)
    void GetDateTime(TLinkFrame& request, TLinkFrame& reply);    // 1
    void IgnoreFrame(TLinkFrame& request, TLinkFrame& reply);    // 8
    void SelectBaudRate(TLinkFrame& request, TLinkFrame& reply); // 165
    void ApplyBaudRate(TLinkFrame& request, TLinkFrame& reply);  // 166

    // ---- Disk commands and their polls (TQor_Arhiver_disk.cpp)
    std::uint8_t OpenDisk(TLinkFrame& request);                    // 2
    std::uint8_t GetDiskKey(TLinkFrame& request);                  // 9
    std::uint8_t ConfirmDiskKey(TLinkFrame& request);              // 10
    std::uint8_t StartDiskKey(TLinkFrame& request);                // 23
    void WriteDiskKeyFile(TLinkFrame& request, TLinkFrame& reply); // 25
    std::size_t PollDiskWipe(TLinkFrame& reply);                   // after 2
    std::size_t PollDiskKey(TLinkFrame& reply);                    // after 9
    std::uint8_t StoreDiskKeyFile(TLinkFrame& request);

    // ---- Report commands and their polls (TQor_Arhiver_report.cpp)
    std::uint8_t OpenReport(TLinkFrame& request);             // 3
    std::uint8_t WriteReportPart(TLinkFrame& request);        // 4
    void CloseReport(TLinkFrame& request, TLinkFrame& reply); // 5
    std::uint8_t ConfirmReport(TLinkFrame& request);          // 6
    std::uint8_t CheckFileKey(TLinkFrame& request);           // 7
    std::size_t PollReportKey(TLinkFrame& reply);             // after 5
    std::size_t PollFileKey(TLinkFrame& reply);               // after 7
    std::uint8_t CheckCloseReport(TLinkFrame& request);

    // ---- Disk label commands and their poll (TQor_Arhiver_label.cpp)
    std::uint8_t ConfirmDiskLabel(TLinkFrame& request);   // 18
    std::uint8_t OpenDiskLabel(TLinkFrame& request);      // 19
    std::uint8_t WriteDiskLabelPart(TLinkFrame& request); // 20
    std::uint8_t CloseDiskLabel(TLinkFrame& request);     // 21
    std::size_t PollDiskLabel(TLinkFrame& reply);         // after 21
    // The label checks shared by 19 and 21 (name, printer number, disk).
    bool LabelChecksPass(const std::string& labelName, const std::string& cashRegister, std::uint16_t disk);

    // ---- Ports and loop thread (TQor_Arhiver_class.cpp)
    void TryOpenComLocked();
    // Points the device watch at `port` (with fPortLock held).
    void WatchPortLocked(const std::string& port);
    void PortHungUp();
    void LoopThread();
    void RunGuarded(const std::function<void()>& work);
    void ReportError(const std::string& text);
    std::string ConfiguredPort() const;

    TQor_ArhiverOptions fOptions;

  public:
    // Events (fixed at construction, see TQor_ArhiverOptions).
    const std::function<void(int)>& fOnNewState;
    const std::function<void()>& fOnDevChange;

  private:
    TQor_Params& fParams;
    std::atomic<std::int32_t> fState{0};
    std::int32_t fBaudRate = 0; // under the link lock

    // The link lock: held for a whole notification, the timer expiry and the
    // copy tools' report-file steps.
    mutable std::mutex fLinkLock;
    // Serialises opening and closing the port between the loop thread and callers.
    mutable std::mutex fPortLock;

    // The four frame buffers and the scratch area, allocated with the component.
    TRxBuffer PBuf;
    TRxBuffer PAna;
    TLinkFrame POut{};
    TLinkFrame PLastCmd{};
    std::uint8_t fScratch[kScratchSize]{};

    // The job records. The destruction asks every running job to stop and
    // waits for it, so no job ever writes into a freed record.
    struct TJobRecords {
        TthrRemoveDirectoryParams RD;
        TthrDiskLabelParams DL;
        TthrReportSHA1Params RK;
        TthrFileSHA1Params FK;
        TthrDiskKeyParams DK;
    };
    std::unique_ptr<TJobRecords> fRecords = std::make_unique<TJobRecords>();

    // Fields of the command families (under the link lock).
    TthrRemoveDirectoryParams& fRDParams = fRecords->RD; // disk wipe
    TthrDiskLabelParams& fDLParams = fRecords->DL;       // disk label; also the open label's name and text
    TthrReportSHA1Params& fRKParams = fRecords->RK;      // report key
    TthrFileSHA1Params& fFKParams = fRecords->FK;        // file verification
    std::unique_ptr<TReportFile> fRepStream;             // the open current report file
    std::shared_ptr<TThreadFunc> fDKThr;                 // the last disk key job started
    std::string fDiskSkt;                                // the last disk key file written
    TthrDiskKeyParams& fDKParams = fRecords->DK;         // disk key
    // The last job started on each of the other records.
    std::shared_ptr<TThreadFunc> fRDThr, fDLThr, fRKThr, fFKThr;

    std::unique_ptr<TCustomComPort> fComPort;
    std::atomic<bool> fHungUp{false};
    std::string fWatchedPath; // under fPortLock
    std::unique_ptr<DeviceWatch> fDeviceWatch;

    // The loop thread ("hidden window"): timer 1 and posted device changes.
    mutable std::mutex fLoopMutex;
    std::condition_variable fLoopWake;
    bool fLoopStop = false;
    bool fDevChangePending = false;
    bool fTimerArmed = false;
    std::chrono::steady_clock::time_point fTimerDeadline{};
    SystemThread fLoop;
};
