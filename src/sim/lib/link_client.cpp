/*
 * Drives the printer's side of the link over a SimTransport. Send clears stale input, traces the
 * frame and writes it in one of three styles. Receive reads a five-byte header, gets the full
 * length from ReplyWireLength, reads the rest against the same deadline, and passes the bytes to
 * ParseReply. Exchange pairs one Send with one Receive; Transact, Expect, Poll and ChangeSpeed
 * build on it and report every fault as a SimError naming the step.
 */
#include "link_client.h"

#include "link/link_frame.h"
#include "sim_error.h"

#include <cstdio>
#include <cstring>
#include <thread>

// Two uppercase hex digits: 0xAA gives "status AA".
std::string StatusText(std::uint8_t status) {
    char s[16];
    std::snprintf(s, sizeof s, "status %02X", status);
    return s;
}

LinkClient::LinkClient(SimTransport& line, LinkOptions options) : line_(line), options_(options) {}

void LinkClient::TraceBytes(const char* dir, std::span<const std::uint8_t> bytes) {
    if (options_.Trace) *options_.Trace << dir << ' ' << HexBytes(bytes) << '\n';
}

// Reads with a zero deadline until nothing is left, so a reply that came late after an earlier
// time-out is traced as late and not taken as the answer to the next request.
void LinkClient::DropStale() {
    std::uint8_t junk[kFrameSize];
    std::size_t n;
    while ((n = line_.ReadUntil(junk, sizeof junk, Deadline(std::chrono::milliseconds(0)))) > 0)
        TraceBytes("<< (late)", std::span(junk, n));
}

namespace {
// A split point whose tail, read by the archiver as a new frame, cannot be
// complete, so the pause leaves nothing to answer.
std::size_t PauseSplit(const std::vector<std::uint8_t>& wire) {
    // Tries split points from the middle downward and returns the first k at which IsFrameComplete
    // rejects the tail. The tail is copied into a zeroed frame so nothing left over affects the
    // test. For a 12-byte frame it tries k = 6, 5, …, 2, and falls back to 1 if none fits.
    for (std::size_t k = wire.size() / 2; k > 1; --k) {
        TLinkFrame tail{};
        std::memcpy(tail.Bytes(), wire.data() + k, wire.size() - k);
        if (!IsFrameComplete(tail, wire.size() - k)) return k;
    }
    return 1;
}
} // namespace

void LinkClient::Send(const Request& request, SendStyle style) {
    DropStale();
    TraceBytes(">>", request.Wire);
    // Counted per Send, so retries and repeat requests add to RequestsSent and BytesSent too.
    ++requests_;
    bytesSent_ += request.Wire.size();
    const auto& w = request.Wire;
    switch (style) {
    case SendStyle::Whole:
        line_.Write(w.data(), w.size());
        break;
    case SendStyle::ByteByByte:
        for (std::size_t i = 0; i < w.size(); ++i) {
            line_.Write(&w[i], 1);
            // Each byte is drained before the 1 ms sleep, so the bytes really leave the line one
            // at a time.
            line_.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        break;
    case SendStyle::PauseMidFrame: {
        const std::size_t k = PauseSplit(w);
        line_.Write(w.data(), k);
        std::this_thread::sleep_for(options_.Quiet);
        line_.Write(w.data() + k, w.size() - k);
        break;
    }
    }
    line_.Drain();
}

// One deadline covers both reads, so the whole reply must arrive within ReplyTimeout. No bytes
// means silence, which Transact answers with a retry. One to four bytes is a cut-off header and
// throws at once.
std::optional<Reply> LinkClient::Receive(std::uint16_t replyCode, const std::string& step) {
    std::uint8_t buf[kFrameSize];
    const Deadline deadline(options_.ReplyTimeout);
    std::size_t got = line_.ReadUntil(buf, 5, deadline);
    if (got == 0) return std::nullopt;
    if (got < 5) {
        TraceBytes("<< (cut)", std::span(buf, got));
        throw SimError(step, "a whole reply", HexBytes(std::span(buf, got)) + " (then silence)");
    }
    const std::size_t size = ReplyWireLength(std::span(buf, 5));
    // ReplyWireLength is at least 7 and never more than kFrameSize, so size - 5 is positive and
    // fits in buf.
    got += line_.ReadUntil(buf + 5, size - 5, deadline);
    TraceBytes("<<", std::span(buf, got));
    if (got < size)
        throw SimError(step, "a reply of " + std::to_string(size) + " bytes",
                       HexBytes(std::span(buf, got)) + " (then silence)");
    return ParseReply(std::span(buf, got), replyCode, step);
}

std::optional<Reply> LinkClient::Exchange(const Request& request, const std::string& step, SendStyle style,
                                          std::optional<std::uint16_t> replyCode) {
    Send(request, style);
    return Receive(replyCode.value_or(request.Code), step);
}

// If Attempts is 0 or less, nothing is sent and the error is thrown at once.
Reply LinkClient::Transact(const Request& request, const std::string& step, SendStyle style) {
    for (int attempt = 1; attempt <= options_.Attempts; ++attempt) {
        if (auto reply = Exchange(request, step, style)) return *reply;
        // The archiver may hold a part of the frame; after the quiet time it
        // has thrown it away and the next try starts clean.
        std::this_thread::sleep_for(options_.Quiet);
    }
    throw SimError(step, "a reply within " + std::to_string(options_.ReplyTimeout.count()) + " ms",
                   "nothing in " + std::to_string(options_.Attempts) + " tries");
}

Reply LinkClient::Expect(const Request& request, const std::string& step, std::uint8_t status) {
    Reply r = Transact(request, step);
    if (r.Status != status) throw SimError(step, StatusText(status), HexBytes(r.Wire));
    return r;
}

// Any byte within Quiet fails the step. The wait is Quiet rather than ReplyTimeout.
void LinkClient::ExpectNoReply(const Request& request, const std::string& step, SendStyle style) {
    Send(request, style);
    std::uint8_t buf[kFrameSize];
    std::size_t got = line_.ReadUntil(buf, sizeof buf, Deadline(options_.Quiet));
    if (got) {
        TraceBytes("<<", std::span(buf, got));
        throw SimError(step, "no reply", HexBytes(std::span(buf, got)));
    }
}

// Only a short reply (Len 1) whose status is in `working` counts as busy. An empty list returns
// the first reply. The limit is checked only after a busy reply, so at least one round always
// runs, and each round may use up to Attempts exchanges.
Reply LinkClient::Poll(std::uint16_t polledCode, const std::string& step,
                       std::initializer_list<std::uint8_t> working) {
    const Deadline limit(options_.PollLimit);
    const Request repeat = RequestBuilder::Repeat();
    for (;;) {
        std::optional<Reply> r;
        for (int attempt = 1; !r && attempt <= options_.Attempts; ++attempt)
            r = Exchange(repeat, step, SendStyle::Whole, polledCode);
        if (!r)
            throw SimError(step, "an answer to the repeat request",
                           "nothing in " + std::to_string(options_.Attempts) + " tries");
        bool busy = false;
        for (std::uint8_t w : working)
            busy = busy || (r->Len == 1 && r->Status == w);
        if (!busy) return *r;
        if (limit.Expired())
            throw SimError(step,
                           "a final answer within " + std::to_string(options_.PollLimit.count()) + " ms",
                           HexBytes(r->Wire) + " still");
        std::this_thread::sleep_for(options_.PollInterval);
    }
}

void LinkClient::ChangeSpeed(std::uint8_t index, const std::string& step) {
    Reply sel = Transact(RequestBuilder::SelectBaudRate(index), step + ": select speed");
    const std::uint8_t want[] = {0x02, 0xA5, 0x80, 0x01, 0x00, 0xAA, index, 0x03};
    // The select reply must equal this fixed 8-byte frame exactly, with the index echoed in its
    // seventh byte.
    if (sel.Wire != std::vector<std::uint8_t>(want, want + 8))
        throw SimError(step + ": select speed", HexBytes(want), HexBytes(sel.Wire));
    const unsigned bps = SpeedOfIndex(index);
    // Send drains the line before returning, so command 166 leaves at the old speed before
    // SetSpeed switches it.
    Send(RequestBuilder::ApplyBaudRate(), SendStyle::Whole);
    line_.SetSpeed(bps); // the reply already comes at the new speed
    auto r = Receive(Cmd::ApplyBaudRate, step + ": apply speed");
    if (!r) throw SimError(step + ": apply speed", "status AA at " + std::to_string(bps) + " bps", "nothing");
    if (r->Status != 0xAA) throw SimError(step + ": apply speed", StatusText(0xAA), HexBytes(r->Wire));
}
