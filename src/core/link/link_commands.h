#pragma once
// The commands that concern only the link: the time (1), the ignored frame
// (8) and the speed change (165 selects, 166 applies).
#include "link/command_family.h"
#include "platform/clock.h"

#include <cstdint>
#include <functional>

class TLinkCommands final : public TCommandFamily {
  public:
    // `aClock` is the PC's local date and time, as command 1 reports it.
    TLinkCommands(TReplySink& aSink, std::function<LocalDateTime()> aClock);

    bool Handle(TLinkFrame& request, TLinkFrame& reply) override;
    bool Repeat(const TLinkFrame& lastReply, TLinkFrame& reply) override;

    // The speed index chosen by command 165 (call under the link lock).
    int BaudRateIndex() const { return fBaudRate; }

    void GetDateTime(TLinkFrame& request, TLinkFrame& reply);    // 1
    void IgnoreFrame(TLinkFrame& request, TLinkFrame& reply);    // 8
    void SelectBaudRate(TLinkFrame& request, TLinkFrame& reply); // 165
    void ApplyBaudRate(TLinkFrame& request, TLinkFrame& reply);  // 166

  private:
    static const TFamilyCommand<TLinkCommands> kCommands[4];

    TReplySink& fSink;
    std::function<LocalDateTime()> fClock;
    std::int32_t fBaudRate = 0; // under the link lock
};
