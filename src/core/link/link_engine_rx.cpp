// The link engine: the receive engine, the dispatch of complete frames to the
// command families, the repeat request, the inter-character timeout and the
// reply completion.
//
// Everything here runs under the link lock and allocates nothing: the frame
// buffers and the scratch area belong to the engine.
#include "link/link_engine.h"

#include "link/command_family.h"

#include <algorithm>
#include <cstring>

void TLinkEngine::PortRxChar(TCustomComPort&, int Count) {
    std::lock_guard link(fLinkLock);
    try {
        ReceiveLocked(Count);
    } catch (const std::exception& e) {
        // A failure that escapes a handler (say, a write to a port that has just
        // gone) must not stop later notifications: drop the frame and report it.
        ResetBuffer(PBuf);
        ReportError(e.what());
    } catch (...) {
        ResetBuffer(PBuf);
        ReportError("Unknown error while a frame was handled");
    }
}

void TLinkEngine::ReceiveLocked(int Count) {
    if (Count <= 0) return;

    // Step 1: the bytes would take the frame past its largest size. Drop them (at
    // most one scratch area full; the purge drops the rest) and let the timeout
    // discard what was gathered.
    if (static_cast<std::size_t>(PBuf.Count) + static_cast<std::size_t>(Count) > kFrameSize) {
        fComPort->Read(fScratch, static_cast<int>(std::min<std::size_t>(Count, kScratchSize)));
        PBuf.Overflow = 1;
        fComPort->ClearBuffer(true, false);
        StartRxTimer(kRxTimeoutMs);
        return;
    }

    // Step 2: append what is waiting. The check above guarantees room for Count.
    const int got = fComPort->Read(PBuf.WritePos, Count);
    if (got > 0) {
        const int taken = std::min(got, Count);
        PBuf.Count = static_cast<std::uint16_t>(PBuf.Count + taken);
        PBuf.WritePos += taken;
    }

    // Step 3: a frame is complete exactly when overhead + Len bytes are in.
    if (!IsFrameComplete(PBuf.Frame, PBuf.Count)) {
        StartRxTimer(kRxTimeoutMs);
        return;
    }

    // Step 4: hand the frame over. The handlers read PAna and write POut.
    std::memcpy(&PAna, &PBuf, sizeof PBuf);
    PAna.WritePos = PAna.Frame.Bytes() + PAna.Count;
    std::memset(POut.Bytes(), 0, kFrameSize);
    TraceBytes("rx", PAna.Frame.Bytes(), PAna.Count);
    Dispatch(PAna.Frame, POut);
}

// Each request code belongs to one family (link: 1, 8, 165, 166; disk: 2, 9,
// 10, 23, 25; report: 3, 4, 5, 6, 7; label: 18, 19, 20, 21); any other code
// gets the unknown-command reply. The repeat request 0x7FFF is not a command
// of its own: it repeats or polls the last one.
void TLinkEngine::Dispatch(TLinkFrame& request, TLinkFrame& reply) {
    const std::uint16_t code = FrameCmd(request);
    if (code == kRepeatRequest) {
        RepeatRequest(reply);
        return;
    }
    for (TCommandFamily* family : fFamilies)
        if (family->Handle(request, reply)) return;
    AnswerStatus(reply, code, Status::UnknownCommand);
}

// The printer asks for the last reply again, or polls for the result of a job a
// previous request started. PLastCmd keeps the reply of the polled request, so
// polls stay keyed by it until the printer sends something else.
void TLinkEngine::RepeatRequest(TLinkFrame& reply) {
    for (TCommandFamily* family : fFamilies)
        if (family->Repeat(PLastCmd, reply)) return;
    // Nothing to repeat: the request is disposed of without an answer.
    ResetBuffer(PBuf);
}

// Timer 1 expired: whatever was gathered is thrown away with the queues.
void TLinkEngine::RxTimeoutLocked() {
    if (fOptions.Trace && PBuf.Count > 0) TraceBytes("rx dropped", PBuf.Frame.Bytes(), PBuf.Count);
    ResetBuffer(PBuf);
    fComPort->ClearBuffer(true, true);
}

void TLinkEngine::CompleteReply(std::size_t length) {
    std::memcpy(PLastCmd.Bytes(), POut.Bytes(), kFrameSize);
    ResetBuffer(PBuf);
    fComPort->ClearBuffer(true, true);
    WriteToPort(POut.Bytes(), length);
}

void TLinkEngine::CompleteReply(const TLinkFrame& reply, std::size_t length) {
    // Handlers build their replies in POut; a reply from elsewhere goes through it.
    if (&reply != &POut) std::memcpy(POut.Bytes(), reply.Bytes(), kFrameSize);
    CompleteReply(length);
}

void TLinkEngine::RecordReply(const TLinkFrame& reply) {
    std::memcpy(PLastCmd.Bytes(), reply.Bytes(), kFrameSize);
}

void TLinkEngine::DisposeRequest() {
    ResetBuffer(PBuf);
}

void TLinkEngine::SendWithoutRecord(const TLinkFrame& frame, std::size_t length) {
    ResetBuffer(PBuf);
    fComPort->ClearBuffer(true, true);
    WriteToPort(frame.Bytes(), length);
}

void TLinkEngine::WriteToPort(const std::uint8_t* bytes, std::size_t length) {
    length = std::min(length, kFrameSize);
    TraceBytes("tx", bytes, length);
    fComPort->Write(bytes, static_cast<int>(length));
}

void TLinkEngine::RaiseState(int aNewState) {
    if (fState.load(std::memory_order_relaxed) >= aNewState) return;
    fState.store(aNewState, std::memory_order_release);
    if (fOptions.OnNewState) fOptions.OnNewState(aNewState);
}

void TLinkEngine::TraceBytes(const char* direction, const std::uint8_t* bytes, std::size_t length) {
    if (!fOptions.Trace) return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    char line[16 + 3 * kFrameSize];
    std::size_t n = 0;
    for (const char* d = direction; *d && n < 15; ++d)
        line[n++] = *d;
    for (std::size_t i = 0; i < std::min(length, kFrameSize); ++i) {
        line[n++] = ' ';
        line[n++] = kHex[bytes[i] >> 4];
        line[n++] = kHex[bytes[i] & 0x0F];
    }
    fOptions.Trace(std::string_view(line, n));
}
