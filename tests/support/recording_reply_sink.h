#pragma once
// A reply sink that keeps what the command families send instead of writing
// it to a port: the wire bytes of every reply, the last reply (PLastCmd), the
// link state, and the link steps in order. The families run on the caller's
// thread, so a test drives them without a port or an event thread.
#include "link/reply_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class RecordingReplySink final : public TReplySink {
  public:
    using Bytes = std::vector<std::uint8_t>;

    explicit RecordingReplySink(std::function<void(const std::string&)> onError = {})
        : onError_(std::move(onError)) {}

    void CompleteReply(const TLinkFrame& reply, std::size_t length) override {
        RecordReply(reply);
        Send(reply, length);
    }
    void SendWithoutRecord(const TLinkFrame& frame, std::size_t length) override { Send(frame, length); }
    void RecordReply(const TLinkFrame& reply) override {
        std::memcpy(lastReply_.Bytes(), reply.Bytes(), kFrameSize);
        steps_.push_back("record");
    }
    void DisposeRequest() override { steps_.push_back("dispose"); }
    void RaiseState(int aNewState) override {
        if (state_ >= aNewState) return;
        state_ = aNewState;
        states_.push_back(aNewState);
    }
    void SetBaudRate(std::uint8_t Rate) override { steps_.push_back("speed " + std::to_string(Rate)); }
    void ReportError(const std::string& text) override {
        if (onError_) onError_(text);
    }

    // The last reply recorded (all zero before the first).
    const TLinkFrame& LastReply() const { return lastReply_; }
    // The replies sent since the last call, one entry each.
    std::vector<Bytes> TakeWrites() { return std::exchange(writes_, {}); }
    // The link steps in order: "record", "send N" (N bytes), "dispose", "speed I".
    std::vector<std::string> TakeSteps() { return std::exchange(steps_, {}); }
    // The link state and each rise of it.
    int State() const { return state_; }
    const std::vector<int>& States() const { return states_; }

  private:
    void Send(const TLinkFrame& frame, std::size_t length) {
        length = std::min(length, kFrameSize);
        writes_.emplace_back(frame.Bytes(), frame.Bytes() + length);
        steps_.push_back("send " + std::to_string(length));
    }

    std::function<void(const std::string&)> onError_;
    TLinkFrame lastReply_{};
    std::vector<Bytes> writes_;
    std::vector<std::string> steps_;
    int state_ = 0;
    std::vector<int> states_;
};
