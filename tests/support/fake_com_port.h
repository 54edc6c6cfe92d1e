#pragma once
// An in-memory serial port: the transport seam of the receive engine's tests
// and its fuzz target.
//
// Bytes pushed by the test wait in an input queue and are announced through
// OnRxChar on the fake's own event thread (which exists while the port is
// open), level-triggered like the real port: while bytes wait, OnRxChar is
// raised again after it returns. Writes are captured; ClearBuffer, InputCount
// and Read work on the queue. Every operation is logged in order.
#include "link/TCustomComPort.h"
#include "link/TQor_Arhiver_class.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeComPort : public TCustomComPort {
  public:
    using Bytes = std::vector<std::uint8_t>;

    FakeComPort() = default;
    ~FakeComPort() override;

    // ---- TCustomComPort
    void Open() override;
    void Close() override;
    bool Connected() const override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    void ClearBuffer(bool input, bool output) override; // EComPort 5 when closed
    int InputCount() override;
    void SetPort(const std::string& name) override;
    std::string Port() const override;
    void SetBaudRate(TBaudRate rate) override;
    TBaudRate BaudRate() const override;

    // ---- Test side
    // Queues the bytes as one burst and waits until the event thread has
    // delivered them and OnRxChar has returned with the queue empty. Returns
    // false (bytes dropped) when the port is not open.
    bool Push(const Bytes& bytes);
    // Pushes the bytes one notification each.
    void PushEachByte(const Bytes& bytes);
    // The device goes away: OnHangup is raised on the event thread, which ends.
    // The port stays "connected" until Close, as the real one does.
    void Hangup();

    // The writes so far, one entry per Write call; TakeWrites also forgets them.
    std::vector<Bytes> Writes() const;
    std::vector<Bytes> TakeWrites();
    // Operations in order: "open", "close", "purge in", "purge out",
    // "purge in out", "write N", "read N", "baud N" (TBaudRate as a number).
    std::vector<std::string> Log() const;
    void ClearLog();

    // Failure injection.
    bool ThrowOnOpen = false; // Open raises EComPort 1
    // The device hangs up during that many next Opens: OnHangup has been raised
    // (on the event thread, which then ends) before Open returns.
    int HangupWithinNextOpens = 0;
    int FailNextWrites = 0; // that many Writes raise EComPort 2

  private:
    void EventThread();

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::uint8_t> input_;
    std::vector<Bytes> writes_;
    std::vector<std::string> log_;
    std::string name_ = "COM1";
    TBaudRate baud_ = TBaudRate::br9600;
    bool open_ = false;
    bool stop_ = false;
    bool hangup_ = false;
    bool threadEnded_ = true;
    bool inHandler_ = false;
    std::uint64_t threadsStarted_ = 0;
    std::uint64_t threadsEnded_ = 0;
    std::thread thread_;
};

// Archiver options for a run on fake ports: `port` points at each port the
// archiver creates, every port name counts as present, no device watch, the
// inter-character timer fires only when the test says so (ExpireRxTimerNow),
// and errors are dropped. Callers override what they need.
TQor_ArhiverOptions FakePortArchiverOptions(FakeComPort*& port);
