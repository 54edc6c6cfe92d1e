// The link client against a scripted archiver on the other end of a real pty:
// retries when nothing comes back, polls until the answer is final, and
// refuses answers where silence is due.
#include "common/le_bytes.h"
#include "link/link_frame.h"
#include "link_client.h"
#include "sim_error.h"
#include "sim_transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Reads whole requests from the slave side and answers what `script` returns
// (nothing for an empty reply) until `requests` requests have come.
class ScriptedArchiver {
  public:
    using Script = std::function<Bytes(const Bytes& request, int index)>;

    ScriptedArchiver(const std::string& path, int requests, Script script)
        : line_(SimTransport::OpenDevice(path, 9600)), thread_([this, requests, script] {
              for (int i = 0; i < requests; ++i) {
                  Bytes req(kFrameSize);
                  const Deadline deadline(5s);
                  if (line_->ReadUntil(req.data(), 5, deadline) < 5) return;
                  const std::size_t size = GetU16(&req[3]) + FrameOverhead(GetU16(&req[1]));
                  line_->ReadUntil(req.data() + 5, size - 5, deadline);
                  req.resize(size);
                  received.push_back(req);
                  Bytes reply = script(req, i);
                  if (!reply.empty()) line_->Write(reply.data(), reply.size());
              }
          }) {}
    ~ScriptedArchiver() { thread_.join(); }

    std::vector<Bytes> received;

  private:
    std::unique_ptr<SimTransport> line_;
    std::thread thread_;
};

Bytes ShortReply(std::uint16_t code, std::uint8_t status) {
    return {0x02, std::uint8_t(code), std::uint8_t((code >> 8) | 0x80), 0x01, 0x00, status, 0x03};
}

// The printer's wait for a reply must hold on a busy machine, where the peer's
// thread may be scheduled late: seconds, not the real printer's fraction of one.
// `replyTimeout` is waited out in full only by a test whose peer stays silent
// on purpose.
LinkOptions Options(std::chrono::milliseconds replyTimeout = 5s) {
    LinkOptions o;
    o.ReplyTimeout = replyTimeout;
    o.Quiet = 60ms;
    o.PollInterval = 1ms;
    return o;
}

TEST(LinkClient, TriesAgainWhenTheFirstRequestGetsNoAnswer) {
    auto line = SimTransport::OpenPty();
    LinkClient link(*line, Options(2s));
    {
        ScriptedArchiver peer(line->PeerPath(), 2,
                              [](const Bytes&, int i) { return i == 0 ? Bytes{} : ShortReply(6, 0xAA); });
        Reply r = link.Expect(RequestBuilder::ConfirmReport(0xAA), "keep", 0xAA);
        EXPECT_EQ(r.Wire, ShortReply(6, 0xAA));
    }
    EXPECT_EQ(link.RequestsSent(), 2u);
}

TEST(LinkClient, GivesUpAfterTheLastTryNamingTheStep) {
    auto line = SimTransport::OpenPty();
    LinkOptions o = Options(1s);
    o.Attempts = 2;
    LinkClient link(*line, o);
    ScriptedArchiver peer(line->PeerPath(), 2, [](const Bytes&, int) { return Bytes{}; });
    try {
        link.Transact(RequestBuilder::GetDiskKey(), "disk key");
        ADD_FAILURE() << "no error";
    } catch (const SimError& e) {
        EXPECT_EQ(e.Step(), "disk key");
        EXPECT_NE(e.Received().find("2 tries"), std::string::npos);
    }
}

TEST(LinkClient, PollsWithRepeatRequestsUntilTheStatusIsFinal) {
    auto line = SimTransport::OpenPty();
    LinkClient link(*line, Options());
    ScriptedArchiver peer(line->PeerPath(), 4, [](const Bytes& req, int i) {
        EXPECT_EQ(req, RequestBuilder::Repeat().Wire);
        return ShortReply(9, i < 3 ? 0x03 : 0x99);
    });
    Reply r = link.Poll(9, "disk key poll", {0x03});
    EXPECT_EQ(r.Status, 0x99);
    EXPECT_EQ(link.RequestsSent(), 4u);
}

TEST(LinkClient, AnAnswerWhereSilenceIsDueIsAnError) {
    auto line = SimTransport::OpenPty();
    LinkOptions o = Options();
    o.Quiet = 3s; // the time an answer has to come, waited out in full
    LinkClient link(*line, o);
    ScriptedArchiver peer(line->PeerPath(), 1, [](const Bytes&, int) { return ShortReply(8, 0xAA); });
    try {
        link.ExpectNoReply(RequestBuilder::Ignored(), "command 8");
        ADD_FAILURE() << "no error";
    } catch (const SimError& e) {
        EXPECT_EQ(e.Expected(), "no reply");
        EXPECT_EQ(e.Received(), HexBytes(ShortReply(8, 0xAA)));
    }
}

TEST(LinkClient, AWrongStatusNamesTheExpectedAndTheReceivedBytes) {
    auto line = SimTransport::OpenPty();
    LinkClient link(*line, Options());
    ScriptedArchiver peer(line->PeerPath(), 1, [](const Bytes&, int) { return ShortReply(3, 0xFF); });
    try {
        link.Expect(RequestBuilder::OpenReport("ABC 12345678", 1, 1, {2012, 2, 25}, 10, 0), "report 1: open",
                    0xAA);
        ADD_FAILURE() << "no error";
    } catch (const SimError& e) {
        EXPECT_STREQ(e.what(), "step \"report 1: open\": expected status AA, received 02 03 80 01 00 FF 03");
    }
}

TEST(LinkClient, ByteByByteAndPausedFramesArriveWhole) {
    auto line = SimTransport::OpenPty();
    LinkClient link(*line, Options());
    const Request req = RequestBuilder::WriteReportPart("ABCDEFGH");
    ScriptedArchiver peer(line->PeerPath(), 1, [&](const Bytes& got, int) {
        EXPECT_EQ(got, req.Wire);
        return ShortReply(4, 0xAA);
    });
    EXPECT_EQ(link.Transact(req, "block", SendStyle::ByteByByte).Status, 0xAA);
}

} // namespace
