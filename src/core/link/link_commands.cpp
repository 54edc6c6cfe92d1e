// The commands that concern only the link - the time (1), the ignored frame
// (8) and the speed change (165 selects, 166 applies).
#include "link/link_commands.h"

#include "link/command_layout.h"
#include "link/link_speeds.h"

#include <chrono>
#include <thread>

const TFamilyCommand<TLinkCommands> TLinkCommands::kCommands[4] = {
    {.Code = Cmd::GetDateTime, .Handle = &TLinkCommands::GetDateTime, .RepeatSize = ReplyLen::DateTime + 10u},
    {.Code = Cmd::IgnoreFrame, .Handle = &TLinkCommands::IgnoreFrame},
    {.Code = Cmd::SelectBaudRate, .Handle = &TLinkCommands::SelectBaudRate},
    {.Code = Cmd::ApplyBaudRate, .Handle = &TLinkCommands::ApplyBaudRate},
};

TLinkCommands::TLinkCommands(TReplySink& aSink, std::function<LocalDateTime()> aClock)
    : fSink(aSink), fClock(std::move(aClock)) {
    fBaudRate = 0;
}

bool TLinkCommands::Handle(TLinkFrame& request, TLinkFrame& reply) {
    return HandleByTable(*this, kCommands, fSink, request, reply);
}

bool TLinkCommands::Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) {
    return RepeatByTable(*this, kCommands, fSink, lastReply, reply);
}

// 1: the PC's local date and time, in a long reply whose data after the status
// are encoded as one block. The printer takes it as the link coming up.
void TLinkCommands::GetDateTime(TLinkFrame&, TLinkFrame& reply) {
    const LocalDateTime now = fClock();
    PrepareReply(reply, Cmd::GetDateTime, Status::Done);
    TFieldWriter out(reply);
    out.U16(static_cast<std::uint16_t>(now.Year));
    for (const int part : {now.Month, now.Day, now.Hour, now.Minute, now.Second})
        out.U8(static_cast<std::uint8_t>(part));
    out.U8(0);
    fSink.CompleteReply(reply, FinishLongReply(reply, ReplyLen::DateTime));
    fSink.RaiseState(1);
}

// 8: the printer expects no answer; the frame is only disposed of (no purge).
void TLinkCommands::IgnoreFrame(TLinkFrame&, TLinkFrame&) {
    fSink.DisposeRequest();
}

// 165: remembers the speed index for command 166; the line keeps its speed. The
// 8-byte reply echoes the index whatever its value, with Len 1.
void TLinkCommands::SelectBaudRate(TLinkFrame& request, TLinkFrame& reply) {
    const std::uint8_t index = TFieldReader(request).U8();
    std::uint8_t status = Status::Refused;
    if (IsLinkSpeedIndex(index)) {
        fBaudRate = index;
        status = Status::Done;
    }
    PrepareReply(reply, Cmd::SelectBaudRate, status);
    reply.Data[1] = index;
    reply.Data[2] = kEtx;
    fSink.CompleteReply(reply, kSpeedReplySize);
}

// 166: switches to the speed chosen by 165 (9600 when none was) and answers at
// the new speed, after a short pause that lets the line settle.
void TLinkCommands::ApplyBaudRate(TLinkFrame&, TLinkFrame& reply) {
    PrepareReply(reply, Cmd::ApplyBaudRate, Status::Done);
    fSink.RecordReply(reply);
    fSink.SetBaudRate(static_cast<std::uint8_t>(fBaudRate));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fSink.SendWithoutRecord(reply, kStatusReplySize);
}
