// TQor_Arhiver: the replies to the repeat request that polls a background job.
// Each is rebuilt from its job record at the moment of the poll: Result first
// (acquire), the outputs only when Result is final.
#include "link/TQor_Arhiver_class.h"

#include "common/le_bytes.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kShortReply = 7;

// A 13-byte printer number field: up to 12 characters and a NUL.
void PutCashRegister(std::uint8_t* field, const std::string& cashRegister) {
    std::memset(field, 0, 13);
    std::memcpy(field, cashRegister.data(), std::min<std::size_t>(cashRegister.size(), 12));
}
} // namespace

std::size_t TQor_Arhiver::RebuildPollReply(std::uint16_t code, TLinkFrame& reply) {
    switch (code) {
    case 0x8002:
        return PollDiskWipe(reply);
    case 0x8005:
        return PollReportKey(reply);
    case 0x8007:
        return PollFileKey(reply);
    case 0x8009:
        return PollDiskKey(reply);
    case 0x8015:
        return PollDiskLabel(reply);
    default:
        return 0;
    }
}

// After command 2: the state of the disk wipe.
std::size_t TQor_Arhiver::PollDiskWipe(TLinkFrame& reply) {
    std::uint8_t status;
    switch (LoadResult(fRDParams)) {
    case kResultRunning:
        status = Status::Working;
        break;
    case kResultDone:
        status = Status::Done;
        break;
    case kResultNoSpace:
        status = Status::NoSpace;
        break;
    default:
        status = Status::Failed;
        break;
    }
    PrepareReply(reply, 2, status);
    return kShortReply;
}

// After command 5: the report's printer key and digest once it is keyed.
std::size_t TQor_Arhiver::PollReportKey(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fRKParams);
    if (result == kResultRunning) {
        PrepareReply(reply, 5, Status::Working);
        return kShortReply;
    }
    if (result != kResultDone) {
        PrepareReply(reply, 5, Status::Failed);
        return kShortReply;
    }
    PrepareReply(reply, 5, Status::Done);
    std::memcpy(reply.Data + 1, fRKParams.EncodedKey.data(), 24);
    std::memcpy(reply.Data + 25, fRKParams.sha1Key.data(), 20);
    return FinishLongReply(reply, 49);
}

// After command 7: the verified file's keys and the request's numbers. The
// record starts as "no job yet", so a poll before any verification answers
// 0xFF rather than a success with zero data.
std::size_t TQor_Arhiver::PollFileKey(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fFKParams);
    if (result != kResultDone) {
        std::uint8_t status = Status::Refused;
        if (result == kResultRunning)
            status = Status::Working;
        else if (result == kResultFailed || result == kResultMismatch)
            status = Status::Failed;
        PrepareReply(reply, 7, status);
        return kShortReply;
    }
    PrepareReply(reply, 7, Status::Done);
    std::memcpy(reply.Data + 1, fFKParams.EncodedKey.data(), 24);
    std::memcpy(reply.Data + 25, fFKParams.sha1Key.data(), 20);
    PutCashRegister(reply.Data + 45, fFKParams.CashRegister);
    PutU16(reply.Data + 58, fFKParams.DiskNumber);
    PutU16(reply.Data + 60, fFKParams.FiscalReport);
    PutDate(reply.Data + 62, fFKParams.ReportDate);
    PutU32(reply.Data + 66, fFKParams.ReportLength);
    return FinishLongReply(reply, 73);
}

// After command 9: the disk key job's state, its digest or the bad report.
std::size_t TQor_Arhiver::PollDiskKey(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fDKParams);
    std::uint8_t shortStatus = 0;
    switch (result) {
    case kResultNoJob:
        shortStatus = 0x01;
        break;
    case kResultRunning:
        shortStatus = 0x03;
        break;
    case kResultDone:
    case kResultMismatch:
    case kResultMissingReport:
        break;
    default:
        shortStatus = Status::Failed;
        break;
    }
    if (shortStatus != 0) {
        PrepareReply(reply, 9, shortStatus);
        return kShortReply;
    }
    PrepareReply(reply, 9, result == kResultDone ? Status::Done : 0x02);
    reply.Data[1] = 0; // the short reply's Etx; here the digest (zeros unless done) begins
    if (result == kResultDone) std::memcpy(reply.Data + 1, fDKParams.sha1Key.data(), 20);
    PutCashRegister(reply.Data + 21, fDKParams.CashRegister);
    PutU16(reply.Data + 34, fDKParams.DiskNumber);
    if (result != kResultDone) PutU16(reply.Data + 36, fDKParams.ErrorFiscalReport);
    if (result == kResultMismatch) {
        PutDate(reply.Data + 38, fDKParams.ErrorReportDate);
        PutU32(reply.Data + 42, fDKParams.ErrorReportLength);
    }
    return FinishLongReply(reply, 49);
}

// After command 21: the label's printer key and digest once it is written.
std::size_t TQor_Arhiver::PollDiskLabel(TLinkFrame& reply) {
    const std::int32_t result = LoadResult(fDLParams);
    if (result == kResultRunning) {
        PrepareReply(reply, 21, Status::Working);
        return kShortReply;
    }
    if (result != kResultDone) {
        PrepareReply(reply, 21, Status::Failed);
        return kShortReply;
    }
    PrepareReply(reply, 21, Status::Done);
    std::memcpy(reply.Data + 1, fDLParams.EncodedKey.data(), 24);
    std::memcpy(reply.Data + 25, fDLParams.sha1Key.data(), 20);
    return FinishLongReply(reply, 49);
}
