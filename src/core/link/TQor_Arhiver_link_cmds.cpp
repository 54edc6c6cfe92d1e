// TQor_Arhiver: the commands that concern only the link - the time (1), the
// ignored frame (8) and the speed change (165 selects, 166 applies).
#include "link/TQor_Arhiver_class.h"

#include "link/command_layout.h"
#include "link/link_speeds.h"

#include <chrono>
#include <cstring>
#include <thread>

// 1: the PC's local date and time, in a long reply whose data after the status
// are encoded as one block. The printer takes it as the link coming up.
void TQor_Arhiver::GetDateTime(TLinkFrame&, TLinkFrame& reply) {
    const LocalDateTime now = fOptions.Clock();
    PrepareReply(reply, Cmd::GetDateTime, Status::Done);
    TFieldWriter out(reply);
    out.U16(static_cast<std::uint16_t>(now.Year));
    for (const int part : {now.Month, now.Day, now.Hour, now.Minute, now.Second})
        out.U8(static_cast<std::uint8_t>(part));
    out.U8(0);
    CompleteReply(FinishLongReply(reply, ReplyLen::DateTime));
    RaiseState(1);
}

// 8: the printer expects no answer; the frame is only disposed of (no purge).
void TQor_Arhiver::IgnoreFrame(TLinkFrame&, TLinkFrame&) {
    ResetBuffer(PBuf);
}

// 165: remembers the speed index for command 166; the line keeps its speed. The
// 8-byte reply echoes the index whatever its value, with Len 1.
void TQor_Arhiver::SelectBaudRate(TLinkFrame& request, TLinkFrame& reply) {
    const std::uint8_t index = TFieldReader(request).U8();
    std::uint8_t status = Status::Refused;
    if (IsLinkSpeedIndex(index)) {
        fBaudRate = index;
        status = Status::Done;
    }
    PrepareReply(reply, Cmd::SelectBaudRate, status);
    reply.Data[1] = index;
    reply.Data[2] = kEtx;
    CompleteReply(kSpeedReplySize);
}

// 166: switches to the speed chosen by 165 (9600 when none was) and answers at
// the new speed, after a short pause that lets the line settle.
void TQor_Arhiver::ApplyBaudRate(TLinkFrame&, TLinkFrame& reply) {
    PrepareReply(reply, Cmd::ApplyBaudRate, Status::Done);
    std::memcpy(PLastCmd.Bytes(), reply.Bytes(), kFrameSize);
    SetBaudRate(static_cast<std::uint8_t>(fBaudRate));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SendWithoutRecord(reply, kStatusReplySize);
}
