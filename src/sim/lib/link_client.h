#pragma once
// The printer's side of the dialogue: send one request, wait for the reply
// with the printer's own time-out, try again when nothing comes back, poll
// with the repeat request while the archiver is still working.
#include "reply_parser.h"
#include "request_builder.h"
#include "sim_transport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

struct LinkOptions {
    std::chrono::milliseconds ReplyTimeout{1000}; // the printer's wait for a reply
    int Attempts = 3;                             // tries of one request when nothing comes back
    std::chrono::milliseconds PollInterval{5};    // between repeat requests
    std::chrono::milliseconds PollLimit{60000};   // give up polling after this
    // How long silence must last to count as "no reply": longer than the
    // archiver's 200 ms inter-character timeout, after which it has thrown an
    // unfinished frame away.
    std::chrono::milliseconds Quiet{350};
    std::ostream* Trace = nullptr; // every frame in hex when set
};

// How a request's bytes go on the line.
enum class SendStyle {
    Whole,         // one write
    ByteByByte,    // one byte per write, a millisecond apart
    PauseMidFrame, // half, a pause longer than the inter-character timeout, the rest
};

class LinkClient {
  public:
    explicit LinkClient(SimTransport& line, LinkOptions options = {});

    // Sends once and returns the reply, or nothing when none arrived within the
    // reply time-out. `replyCode` is the code the reply must carry (the
    // request's own unless it is a repeat request).
    std::optional<Reply> Exchange(const Request& request, const std::string& step,
                                  SendStyle style = SendStyle::Whole,
                                  std::optional<std::uint16_t> replyCode = {});
    // Sends, trying again while nothing comes back; throws SimError after the last try.
    Reply Transact(const Request& request, const std::string& step, SendStyle style = SendStyle::Whole);
    // Transact and require the status.
    Reply Expect(const Request& request, const std::string& step, std::uint8_t status);
    // Sends and requires that nothing comes back.
    void ExpectNoReply(const Request& request, const std::string& step, SendStyle style = SendStyle::Whole);
    // Repeat requests polling the work that `polledCode` started, until the
    // status is none of `working`; returns the final reply.
    Reply Poll(std::uint16_t polledCode, const std::string& step,
               std::initializer_list<std::uint8_t> working = {0x00});
    // Commands 165 and 166; on a real line the simulator follows the speed
    // between sending 166 and reading its reply, which comes at the new speed.
    void ChangeSpeed(std::uint8_t index, const std::string& step);

    std::size_t RequestsSent() const { return requests_; }
    std::size_t BytesSent() const { return bytesSent_; }
    const LinkOptions& Options() const { return options_; }
    SimTransport& Line() { return line_; }

  private:
    void Send(const Request& request, SendStyle style);
    std::optional<Reply> Receive(std::uint16_t replyCode, const std::string& step);
    void DropStale();
    void TraceBytes(const char* dir, std::span<const std::uint8_t> bytes);

    SimTransport& line_;
    LinkOptions options_;
    std::size_t requests_ = 0;
    std::size_t bytesSent_ = 0;
};

// Status byte as the error messages show it: "status AA".
std::string StatusText(std::uint8_t status);
