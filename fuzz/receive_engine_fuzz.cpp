// Feeds arbitrary byte chunks to the receive engine through the in-memory port:
// whatever the printer's side sends, the engine must neither crash nor read or
// write outside its buffers, and every reply it writes must fit a frame.
//
// Input layout: a sequence of [length byte][that many bytes] chunks, each
// delivered as one notification; a length byte of 0 fires the inter-character
// timeout instead.
#include "fake_com_port.h"
#include "link/TQor_Arhiver_class.h"
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {
TQor_Params& Params() {
    // A private folder: the frames may reach the archive handlers.
    static TempDir root;
    static TQor_Params params([] {
        TSettingsEnv env;
        env.RegistryFile = root.path() / "registry.reg";
        env.DefaultArchiveDir = root.path() / "archive";
        return env;
    }());
    return params;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TQor_Params& params = Params();
    {
        std::lock_guard lk(params.SettingsLock);
        params.fComPort = "/dev/ttyFUZZ";
    }
    FakeComPort* port = nullptr;
    TQor_ArhiverOptions o;
    o.PortFactory = [&port] {
        auto p = std::make_unique<FakeComPort>();
        port = p.get();
        return std::unique_ptr<TCustomComPort>(std::move(p));
    };
    o.IsComPort = [](const std::string&) { return true; };
    o.Clock = [] { return LocalDateTime{2024, 1, 2, 3, 4, 5}; };
    o.WatchDevices = false;
    o.AutoRxTimer = false;
    o.OnError = [](const std::string&) {};
    o.OnSpeedMark = [](int index) {
        if (index < 0 || index > 4) std::abort();
    };
    TQor_Arhiver arch(params, std::move(o));

    std::size_t i = 0;
    while (i < size) {
        const std::size_t len = data[i++];
        if (len == 0) {
            arch.ExpireRxTimerNow();
            continue;
        }
        const std::size_t take = std::min(len, size - i);
        port->Push(FakeComPort::Bytes(data + i, data + i + take));
        i += take;
        if (arch.RxBufferForTest().Count > kFrameSize) std::abort();
    }
    for (const auto& w : port->TakeWrites())
        if (w.size() > kFrameSize || w.empty() || w[0] != kStx) std::abort();
    return 0;
}
