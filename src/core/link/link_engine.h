#pragma once
// The link engine: the serial port, the device watch, the loop thread with the
// inter-character timer, the receive engine, the dispatch of complete frames
// to the command families, the repeat request, the frame trace and the link
// lock. It is the reply sink of the families: every reply goes out here.
//
// Threads:
//  - the port's event thread runs PortRxChar and, through it, every handler and
//    every reply, one notification at a time, under the link lock;
//  - the loop thread (the "hidden window") runs the inter-character timer and
//    the device-change re-check.
// The port is never closed while the link lock is held (closing joins the
// event thread).
#include "link/archiver_options.h"
#include "link/link_frame.h"
#include "link/reply_sink.h"
#include "platform/system_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TQor_Params;
class DeviceWatch;
class TCommandFamily;

class TLinkEngine final : public TReplySink {
  public:
    static constexpr int kRxTimeoutMs = 200;
    static constexpr std::size_t kScratchSize = 1024;

    // Creates the (closed) port and the frame buffers. `aParams` must outlive it.
    TLinkEngine(TQor_Params& aParams, TQor_ArhiverOptions options);
    // Stop, if not done yet.
    ~TLinkEngine() override;
    TLinkEngine(const TLinkEngine&) = delete;
    TLinkEngine& operator=(const TLinkEngine&) = delete;

    // Starts the loop thread and the device watch and tries to open the port;
    // complete frames go to `families`, which must outlive the engine's Stop.
    void Start(std::vector<TCommandFamily*> families);
    // Ends the device watch, the timer and the loop thread, then closes the port
    // (joining its event thread). Call without the link lock held.
    void Stop();

    const TQor_ArhiverOptions& Options() const { return fOptions; }

    // ---- Port handling (never call these while holding the link lock or the settings lock)
    void TryOpenCom();
    void DeviceChanged();
    void PostDeviceChanged();
    void ClosePort();
    bool ReopenPort();
    bool PortConnected() const;

    // ---- Receive engine
    void PortRxChar(TCustomComPort& Sender, int Count);
    void StartRxTimer(int milliseconds);
    int State() const { return fState.load(std::memory_order_acquire); }
    std::mutex& LinkLock() { return fLinkLock; }

    // ---- Test hooks
    bool RxTimerArmed() const;
    bool ExpireRxTimerNow();
    const TRxBuffer& RxBufferForTest() const { return PBuf; }

    // ---- TReplySink
    void CompleteReply(const TLinkFrame& reply, std::size_t length) override;
    void SendWithoutRecord(const TLinkFrame& frame, std::size_t length) override;
    void RecordReply(const TLinkFrame& reply) override;
    void DisposeRequest() override;
    void RaiseState(int aNewState) override;
    void SetBaudRate(std::uint8_t Rate) override;
    void ReportError(const std::string& text) override;

  private:
    // ---- Receive engine and the dispatch (link_engine_rx.cpp)
    void ReceiveLocked(int Count);
    void Dispatch(TLinkFrame& request, TLinkFrame& reply);
    void RepeatRequest(TLinkFrame& reply);
    // The reply completion of POut: POut -> PLastCmd, reset PBuf, purge both
    // queues, write its first `length` bytes.
    void CompleteReply(std::size_t length);
    void RxTimeoutLocked();
    void WriteToPort(const std::uint8_t* bytes, std::size_t length);
    void TraceBytes(const char* direction, const std::uint8_t* bytes, std::size_t length);

    // ---- Ports and loop thread (link_engine.cpp)
    void TryOpenComLocked();
    // Points the device watch at `port` (with fPortLock held).
    void WatchPortLocked(const std::string& port);
    void PortHungUp();
    void LoopThread();
    void RunGuarded(const std::function<void()>& work);
    std::string ConfiguredPort() const;

    TQor_ArhiverOptions fOptions;
    TQor_Params& fParams;
    std::atomic<std::int32_t> fState{0};
    std::vector<TCommandFamily*> fFamilies; // fixed by Start

    // The link lock: held for a whole notification, the timer expiry and the
    // copy tools' report-file steps.
    mutable std::mutex fLinkLock;
    // Serialises opening and closing the port between the loop thread and callers.
    mutable std::mutex fPortLock;

    // The four frame buffers and the scratch area, allocated with the engine.
    TRxBuffer PBuf;
    TRxBuffer PAna;
    TLinkFrame POut{};
    TLinkFrame PLastCmd{};
    std::uint8_t fScratch[kScratchSize]{};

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
    bool fStopped = false;
};
