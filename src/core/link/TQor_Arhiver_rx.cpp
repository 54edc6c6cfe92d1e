// TQor_Arhiver: the receive engine, the dispatch of complete frames, the
// repeat request, the inter-character timeout and the reply completion.
//
// Everything here runs under the link lock and allocates nothing: the frame
// buffers and the scratch area belong to the component.
#include "link/TQor_Arhiver_class.h"

#include "link/command_layout.h"
#include "link/handler_status.h"

#include <algorithm>
#include <cstring>

void TQor_Arhiver::PortRxChar(TCustomComPort&, int Count) {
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

void TQor_Arhiver::ReceiveLocked(int Count) {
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

// The one dispatch table of request codes (link: 1, 8, 165, 166; disk: 2, 9,
// 10, 23, 25; report: 3, 4, 5, 6, 7; label: 18, 19, 20, 21). The repeat request
// 0x7FFF is not a command of its own: it repeats or polls the last one.
const TQor_Arhiver::TCommand* TQor_Arhiver::FindCommand(std::uint16_t code) {
    using A = TQor_Arhiver;
    static constexpr TCommand kCommands[] = {
        {.Code = Cmd::GetDateTime, .Handle = &A::GetDateTime, .RepeatSize = ReplyLen::DateTime + 10u},
        {.Code = Cmd::IgnoreFrame, .Handle = &A::IgnoreFrame},
        {.Code = Cmd::SelectBaudRate, .Handle = &A::SelectBaudRate},
        {.Code = Cmd::ApplyBaudRate, .Handle = &A::ApplyBaudRate},

        {.Code = Cmd::OpenDisk, .Answer = &A::OpenDisk, .Poll = &A::PollDiskWipe},
        {.Code = Cmd::GetDiskKey, .Answer = &A::GetDiskKey, .Poll = &A::PollDiskKey},
        {.Code = Cmd::ConfirmDiskKey, .Answer = &A::ConfirmDiskKey},
        {.Code = Cmd::StartDiskKey, .Answer = &A::StartDiskKey},
        {.Code = Cmd::WriteDiskKeyFile, .Handle = &A::WriteDiskKeyFile},

        {.Code = Cmd::OpenReport, .Answer = &A::OpenReport},
        {.Code = Cmd::WriteReportPart, .Answer = &A::WriteReportPart, .CarriesData = true},
        {.Code = Cmd::CloseReport, .Handle = &A::CloseReport, .Poll = &A::PollReportKey},
        {.Code = Cmd::ConfirmReport, .Answer = &A::ConfirmReport},
        {.Code = Cmd::CheckFileKey, .Answer = &A::CheckFileKey, .Poll = &A::PollFileKey},

        {.Code = Cmd::ConfirmDiskLabel, .Answer = &A::ConfirmDiskLabel, .RepeatSize = kStatusReplySize},
        {.Code = Cmd::OpenDiskLabel, .Answer = &A::OpenDiskLabel},
        {.Code = Cmd::WriteDiskLabelPart, .Answer = &A::WriteDiskLabelPart, .CarriesData = true},
        {.Code = Cmd::CloseDiskLabel, .Answer = &A::CloseDiskLabel, .Poll = &A::PollDiskLabel},
    };
    for (const TCommand& command : kCommands)
        if (command.Code == code) return &command;
    return nullptr;
}

void TQor_Arhiver::Dispatch(TLinkFrame& request, TLinkFrame& reply) {
    const std::uint16_t code = FrameCmd(request);
    if (code == kRepeatRequest) {
        RepeatRequest(reply);
        return;
    }
    const TCommand* command = FindCommand(code);
    if (!command) {
        AnswerStatus(reply, code, Status::UnknownCommand);
        return;
    }
    if (command->Answer)
        AnswerStatus(reply, code, RunHandlerWork([&] { return (this->*command->Answer)(request); }));
    else
        (this->*command->Handle)(request, reply);
    if (command->CarriesData) RaiseState(2);
}

void TQor_Arhiver::AnswerStatus(TLinkFrame& reply, std::uint16_t code, std::uint8_t status) {
    PrepareReply(reply, code, status);
    CompleteReply(kStatusReplySize);
}

// The printer asks for the last reply again, or polls for the result of a job a
// previous request started. PLastCmd keeps the reply of the polled request, so
// polls stay keyed by it until the printer sends something else.
void TQor_Arhiver::RepeatRequest(TLinkFrame& reply) {
    const std::uint16_t last = FrameCmd(PLastCmd);
    const TCommand* command =
        (last & kReplyBit) ? FindCommand(static_cast<std::uint16_t>(last & ~kReplyBit)) : nullptr;
    if (command && command->RepeatSize > 0) {
        SendWithoutRecord(PLastCmd, command->RepeatSize);
        return;
    }
    if (command && command->Poll) {
        if (const std::size_t length = (this->*command->Poll)(reply); length > 0) {
            SendWithoutRecord(reply, length);
            return;
        }
    }
    // Nothing to repeat: the request is disposed of without an answer.
    ResetBuffer(PBuf);
}

// Timer 1 expired: whatever was gathered is thrown away with the queues.
void TQor_Arhiver::RxTimeoutLocked() {
    if (fOptions.Trace && PBuf.Count > 0) TraceBytes("rx dropped", PBuf.Frame.Bytes(), PBuf.Count);
    ResetBuffer(PBuf);
    fComPort->ClearBuffer(true, true);
}

void TQor_Arhiver::CompleteReply(std::size_t length) {
    std::memcpy(PLastCmd.Bytes(), POut.Bytes(), kFrameSize);
    ResetBuffer(PBuf);
    fComPort->ClearBuffer(true, true);
    WriteToPort(POut.Bytes(), length);
}

void TQor_Arhiver::SendWithoutRecord(const TLinkFrame& frame, std::size_t length) {
    ResetBuffer(PBuf);
    fComPort->ClearBuffer(true, true);
    WriteToPort(frame.Bytes(), length);
}

void TQor_Arhiver::WriteToPort(const std::uint8_t* bytes, std::size_t length) {
    length = std::min(length, kFrameSize);
    TraceBytes("tx", bytes, length);
    fComPort->Write(bytes, static_cast<int>(length));
}

void TQor_Arhiver::RaiseState(int aNewState) {
    if (fState.load(std::memory_order_relaxed) >= aNewState) return;
    fState.store(aNewState, std::memory_order_release);
    if (fOnNewState) fOnNewState(aNewState);
}

void TQor_Arhiver::TraceBytes(const char* direction, const std::uint8_t* bytes, std::size_t length) {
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
