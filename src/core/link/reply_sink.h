#pragma once
// What a command family sees of the link: where its replies go and the few
// link steps a handler takes beside its reply. The link engine is the one
// that sends them to the port; a family never touches the port itself, so it
// can run in a test against a sink that only records.
#include "link/link_frame.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TReplySink {
  public:
    virtual ~TReplySink() = default;

    // The completion every reply ends with: `reply` becomes the last reply
    // (PLastCmd, which the repeat request reads), the receive buffer is reset,
    // both queues are purged and the first `length` bytes of `reply` go out.
    virtual void CompleteReply(const TLinkFrame& reply, std::size_t length) = 0;
    // The same without making `frame` the last reply: repeated and poll
    // replies, and the reply to 166, which is recorded before the speed changes.
    virtual void SendWithoutRecord(const TLinkFrame& frame, std::size_t length) = 0;
    // Makes `reply` the last reply without sending it.
    virtual void RecordReply(const TLinkFrame& reply) = 0;
    // Disposes of the request without an answer and without a purge (command 8).
    virtual void DisposeRequest() = 0;
    // Raises the link state to `aNewState` (and its event) if it is lower.
    virtual void RaiseState(int aNewState) = 0;
    // Switches the line to a speed index 0..4 (and marks it); other indexes do nothing.
    virtual void SetBaudRate(std::uint8_t Rate) = 0;
    // An error no reply can carry (the standard error box).
    virtual void ReportError(const std::string& text) = 0;

    // Sends the 7-byte reply to `code` that carries `status` alone.
    void AnswerStatus(TLinkFrame& reply, std::uint16_t code, std::uint8_t status) {
        PrepareReply(reply, code, status);
        CompleteReply(reply, kStatusReplySize);
    }
};
