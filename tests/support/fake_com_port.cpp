/*
 * Plays a serial port in memory. One mutex guards the input queue, the captured writes, the log
 * and the flags, and each Open starts an event thread that turns queued bytes into OnRxChar calls.
 * Push feeds that thread and blocks until it has drained the queue, while Hangup and Close end it.
 * The counts of started and ended threads let a waiter tell its own thread from one started by a
 * later Open. Callbacks run with the mutex released, so handlers may call Read, Write or
 * InputCount.
 */
#include "fake_com_port.h"

#include <algorithm>
#include <cstring>
#include <utility>

FakeComPort::~FakeComPort() {
    Close();
}

void FakeComPort::Open() {
    std::unique_lock lk(m_);
    if (open_) return;
    if (ThrowOnOpen) throw EComPort(1, 16, name_);
    open_ = true;
    stop_ = false;
    hangup_ = HangupWithinNextOpens > 0;
    if (hangup_) --HangupWithinNextOpens;
    threadEnded_ = false;
    const std::uint64_t started = ++threadsStarted_;
    log_.push_back("open");
    thread_ = std::thread([this] { EventThread(); });
    // A planned hang-up is raised by the new thread at once, so waiting for that thread to end
    // means OnHangup has run before Open returns.
    if (hangup_) cv_.wait(lk, [&] { return threadsEnded_ >= started; });
}

void FakeComPort::Close() {
    std::thread t;
    {
        std::lock_guard lk(m_);
        if (!open_) return;
        stop_ = true;
        // The thread is joined outside the lock because it needs the mutex to see stop_ and to
        // leave its loop.
        t = std::move(thread_);
    }
    cv_.notify_all();
    if (t.joinable()) t.join();
    std::lock_guard lk(m_);
    open_ = false;
    input_.clear();
    log_.push_back("close");
    cv_.notify_all();
}

bool FakeComPort::Connected() const {
    std::lock_guard lk(m_);
    return open_;
}

int FakeComPort::Read(void* buffer, int count) {
    std::lock_guard lk(m_);
    const int n = std::min<int>(count, static_cast<int>(input_.size()));
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (int i = 0; i < n; ++i) {
        out[i] = input_.front();
        input_.pop_front();
    }
    log_.push_back("read " + std::to_string(n));
    return n;
}

int FakeComPort::Write(const void* buffer, int count) {
    std::lock_guard lk(m_);
    if (FailNextWrites > 0) {
        --FailNextWrites;
        throw EComPort(2, 5, name_);
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    writes_.emplace_back(in, in + count);
    log_.push_back("write " + std::to_string(count));
    return count;
}

void FakeComPort::ClearBuffer(bool input, bool output) {
    std::lock_guard lk(m_);
    if (!open_) throw EComPort(5, 6, name_);
    if (input) input_.clear();
    // Only an input queue exists, so the output flag is logged but changes nothing.
    log_.push_back(std::string("purge") + (input ? " in" : "") + (output ? " out" : ""));
}

int FakeComPort::InputCount() {
    std::lock_guard lk(m_);
    return static_cast<int>(input_.size());
}

void FakeComPort::SetPort(const std::string& name) {
    std::lock_guard lk(m_);
    name_ = name;
}

std::string FakeComPort::Port() const {
    std::lock_guard lk(m_);
    return name_;
}

void FakeComPort::SetBaudRate(TBaudRate rate) {
    std::lock_guard lk(m_);
    baud_ = rate;
    log_.push_back("baud " + std::to_string(static_cast<int>(rate)));
}

TBaudRate FakeComPort::BaudRate() const {
    std::lock_guard lk(m_);
    return baud_;
}

bool FakeComPort::Push(const Bytes& bytes) {
    std::unique_lock lk(m_);
    if (!open_ || threadEnded_) return false;
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    cv_.notify_all();
    // Returns once the handler has emptied the queue and returned, or once the thread has ended. A
    // handler that leaves bytes behind keeps this waiting while it is raised again.
    cv_.wait(lk, [&] { return (input_.empty() && !inHandler_) || threadEnded_; });
    return true;
}

void FakeComPort::PushEachByte(const Bytes& bytes) {
    for (auto b : bytes)
        Push({b});
}

void FakeComPort::Hangup() {
    std::unique_lock lk(m_);
    if (threadEnded_) return;
    hangup_ = true;
    cv_.notify_all();
    // The owner may close and reopen the port at once: wait for this thread only.
    const std::uint64_t running = threadsStarted_;
    cv_.wait(lk, [&] { return threadsEnded_ >= running; });
}

std::vector<FakeComPort::Bytes> FakeComPort::Writes() const {
    std::lock_guard lk(m_);
    return writes_;
}

std::vector<FakeComPort::Bytes> FakeComPort::TakeWrites() {
    std::lock_guard lk(m_);
    return std::exchange(writes_, {});
}

std::vector<std::string> FakeComPort::Log() const {
    std::lock_guard lk(m_);
    return log_;
}

void FakeComPort::ClearLog() {
    std::lock_guard lk(m_);
    log_.clear();
}

void FakeComPort::EventThread() {
    std::unique_lock lk(m_);
    for (;;) {
        cv_.wait(lk, [&] { return stop_ || hangup_ || !input_.empty(); });
        if (stop_) break;
        if (hangup_) {
            lk.unlock();
            if (OnHangup) OnHangup(*this);
            lk.lock();
            break;
        }
        // count is the queue length when the handler is raised. Bytes pushed during the handler
        // stay queued, and the wait predicate then sees a non-empty queue and raises the next
        // call.
        const int count = static_cast<int>(input_.size());
        inHandler_ = true;
        lk.unlock();
        if (OnRxChar) OnRxChar(*this, count);
        lk.lock();
        if (!OnRxChar) input_.clear(); // nobody listens: the bytes are lost
        inHandler_ = false;
        cv_.notify_all();
    }
    threadEnded_ = true;
    ++threadsEnded_;
    cv_.notify_all();
}

TQor_ArhiverOptions FakePortArchiverOptions(FakeComPort*& port) {
    TQor_ArhiverOptions o;
    // The lambda keeps a reference to the caller's pointer, so that pointer must outlive the
    // options and every port they create. Each new port overwrites it.
    o.PortFactory = [&port] {
        auto p = std::make_unique<FakeComPort>();
        port = p.get();
        return std::unique_ptr<TCustomComPort>(std::move(p));
    };
    o.IsComPort = [](const std::string&) { return true; };
    o.WatchDevices = false;
    o.AutoRxTimer = false;
    o.OnError = [](const std::string&) {};
    return o;
}
