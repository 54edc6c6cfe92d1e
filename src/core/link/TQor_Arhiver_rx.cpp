// TQor_Arhiver: the receive engine, the dispatch of complete frames, the
// repeat request, the inter-character timeout and the reply completion.
//
// Everything here runs under the link lock and allocates nothing: the frame
// buffers and the scratch area belong to the component.
#include "link/TQor_Arhiver_class.h"

#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"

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

// The one dispatch of request codes (link: 1, 8, 165, 166; disk: 2, 9, 10, 23,
// 25; report: 3, 4, 5, 6, 7; label: 18, 19, 20, 21).
void TQor_Arhiver::Dispatch(TLinkFrame& request, TLinkFrame& reply) {
    switch (FrameCmd(request)) {
    case 1:
        GetDateTime(request, reply);
        break;
    case 2:
        OpenDisk(request, reply);
        break;
    case 3:
        OpenReport(request, reply);
        break;
    case 4:
        WriteReportPart(request, reply);
        break;
    case 5:
        CloseReport(request, reply);
        break;
    case 6:
        ConfirmReport(request, reply);
        break;
    case 7:
        CheckFileKey(request, reply);
        break;
    case 8:
        IgnoreFrame(request, reply);
        break;
    case 9:
        GetDiskKey(request, reply);
        break;
    case 10:
        ConfirmDiskKey(request, reply);
        break;
    case 18:
        ConfirmDiskLabel(request, reply);
        break;
    case 19:
        OpenDiskLabel(request, reply);
        break;
    case 20:
        WriteDiskLabelPart(request, reply);
        break;
    case 21:
        CloseDiskLabel(request, reply);
        break;
    case 23:
        StartDiskKey(request, reply);
        break;
    case 25:
        WriteDiskKeyFile(request, reply);
        break;
    case 165:
        SelectBaudRate(request, reply);
        break;
    case 166:
        ApplyBaudRate(request, reply);
        break;
    case kRepeatRequest:
        RepeatRequest(request, reply);
        break;
    default:
        UnknownCommand(request, reply);
        break;
    }
}

void TQor_Arhiver::UnknownCommand(TLinkFrame& request, TLinkFrame& reply) {
    PrepareReply(reply, FrameCmd(request), Status::UnknownCommand);
    CompleteReply(7);
}

// The printer asks for the last reply again, or polls for the result of a job a
// previous request started. PLastCmd keeps the reply of the polled request, so
// polls stay keyed by it until the printer sends something else.
void TQor_Arhiver::RepeatRequest(TLinkFrame&, TLinkFrame& reply) {
    const std::uint16_t last = FrameCmd(PLastCmd);
    switch (last) {
    case 0x8001:
        SendWithoutRecord(PLastCmd, 19);
        return;
    case 0x8012:
        SendWithoutRecord(PLastCmd, 7);
        return;
    case 0x8002:
    case 0x8005:
    case 0x8007:
    case 0x8009:
    case 0x8015:
        if (const std::size_t length = RebuildPollReply(last, reply); length > 0) {
            SendWithoutRecord(reply, length);
            return;
        }
        break;
    default:
        break;
    }
    // Nothing to repeat: the request is disposed of without an answer.
    ResetBuffer(PBuf);
}

// RebuildPollReply: TQor_Arhiver_polls.cpp.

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

// ---------------------------------------------------------------- handler helpers

void TQor_Arhiver::PrepareReply(TLinkFrame& reply, std::uint16_t code, std::uint8_t status) {
    SetFrameHeader(reply, static_cast<std::uint16_t>(code | kReplyBit), 1);
    reply.Data[0] = status;
    reply.Data[1] = kEtx;
}

bool TQor_Arhiver::VerifyChecksum(const TLinkFrame& request) {
    const std::uint16_t len = FrameLen(request);
    // The checksum must lie inside the fixed record (Data + Checksum fields).
    if (len > kFrameDataSize) return false;
    return Adler32(request.Bytes() + 1, len + 4u) == GetU32(request.Bytes() + ChecksumOffset(len));
}

bool TQor_Arhiver::VerifyChecksum(const TLinkFrame& request, std::uint16_t fixedLen) {
    // A request of another length is refused whatever its content.
    return FrameLen(request) == fixedLen && VerifyChecksum(request);
}

void TQor_Arhiver::DecodeData(TLinkFrame& request) {
    const std::size_t len = std::min<std::size_t>(FrameLen(request), kFrameDataSize);
    SharedCipher().Execute(blf_decode, request.Data, static_cast<std::int32_t>(len));
}

std::size_t TQor_Arhiver::FinishLongReply(TLinkFrame& reply, std::uint16_t len) {
    len = std::min<std::uint16_t>(len, kFrameDataSize);
    SetFrameHeader(reply, FrameCmd(reply), len);
    if (len > 1) SharedCipher().Execute(blf_encode, reply.Data + 1, len - 1);
    PutU32(reply.Bytes() + ChecksumOffset(len), Adler32(reply.Bytes() + 1, len + 4u));
    reply.Bytes()[ChecksumOffset(len) + 4] = kEtx;
    return len + 10u;
}
