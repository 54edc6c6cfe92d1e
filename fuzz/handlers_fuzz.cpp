// Feeds whole, well-formed request frames to the command families, called
// directly as the link engine calls them, against a temporary archive: valid
// envelope, data encoded and checksummed as the printer does, codes among the
// known ones, field bytes from the fuzzer. Whatever the fields hold, no
// handler may crash, let an error escape, answer with a malformed reply, or
// create anything outside the archive folder.
//
// Input layout, repeated: [code index][flags][length][data...]
//   flags bit 0: use the command's own data length (else `length`)
//   flags bit 1: put a valid printer number where the command carries one
//   flags bits 2-7: the disk number written beside it (0..63)
#include "archive/TBlowfish_cipher_class.h"
#include "command_families.h"
#include "common/le_bytes.h"
#include "link/link_frame.h"
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Command {
    std::uint16_t Code;
    std::uint16_t FixedLen; // 0: variable
    int PrinterAt;          // offset of the printer number, -1: none
};
constexpr Command kCommands[] = {
    {1, 0, -1},  {2, 16, 0},   {3, 32, 0},   {4, 0, -1},   {5, 56, 24},     {6, 1, -1},  {7, 24, 0},
    {8, 0, -1},  {9, 0, -1},   {10, 1, -1},  {18, 1, -1},  {19, 32, 0},     {20, 0, -1}, {21, 56, 24},
    {23, 32, 0}, {25, 40, 24}, {165, 1, -1}, {166, 0, -1}, {0x7FFF, 0, -1},
};

struct World {
    TempDir root;
    fs::path archive = root.path() / "archive";
    std::unique_ptr<TQor_Params> params;
    World() {
        fs::create_directories(archive);
        TSettingsEnv env;
        env.RegistryFile = root.path() / "registry.reg";
        env.DefaultArchiveDir = archive;
        params = std::make_unique<TQor_Params>(env);
        std::lock_guard lk(params->SettingsLock);
        params->FArchiveDir = archive.string() + "/";
        params->FFreeDiskSpace = 0;
        params->fComPort = "/dev/ttyFUZZ";
    }
};

World& TheWorld() {
    static World world;
    return world;
}

std::vector<std::uint8_t> Frame(const Command& c, std::vector<std::uint8_t> data) {
    const bool plain = FrameOverhead(c.Code) == 6;
    if (!plain && !data.empty())
        SharedCipher().Execute(blf_encode, data.data(), static_cast<std::int32_t>(data.size()));
    std::vector<std::uint8_t> f(5);
    f[0] = kStx;
    PutU16(f.data() + 1, c.Code);
    PutU16(f.data() + 3, static_cast<std::uint16_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    if (!plain) {
        const std::uint32_t sum = Adler32(f.data() + 1, data.size() + 4);
        f.resize(f.size() + 4);
        PutU32(f.data() + f.size() - 4, sum);
    }
    f.push_back(kEtx);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    World& w = TheWorld();
    {
        CommandFamilies families(*w.params, {}, [] { return LocalDateTime{2024, 1, 2, 3, 4, 5}; });
        std::size_t i = 0;
        while (i + 3 <= size) {
            const Command& c = kCommands[bytes[i] % std::size(kCommands)];
            const std::uint8_t flags = bytes[i + 1];
            std::size_t len = (flags & 1) ? c.FixedLen : bytes[i + 2];
            i += 3;
            std::vector<std::uint8_t> data(len, 0);
            const std::size_t take = std::min(len, size - i);
            std::memcpy(data.data(), bytes + i, take);
            i += take;
            if ((flags & 2) && c.PrinterAt >= 0 &&
                data.size() >= static_cast<std::size_t>(c.PrinterAt) + 15) {
                std::memcpy(data.data() + c.PrinterAt, "ABC 12345678", 13);
                PutU16(data.data() + c.PrinterAt + 13, static_cast<std::uint16_t>(flags >> 2));
            }
            for (const auto& reply : families.Exchange(Frame(c, std::move(data)))) {
                if (reply.size() < 7 || reply.size() > kFrameSize || reply[0] != kStx || reply.back() != kEtx)
                    std::abort();
                if (GetU16(reply.data() + 1) !=
                    (c.Code == 0x7FFF ? GetU16(reply.data() + 1) : (c.Code | 0x8000)))
                    std::abort();
            }
        }
        if (!families.WaitForJobs(std::chrono::seconds(60))) std::abort();
    }
    // Nothing but the archive and the hive next to it.
    for (const auto& e : fs::directory_iterator(w.root.path())) {
        const std::string name = e.path().filename().string();
        if (name != "archive" && name.rfind("registry", 0) != 0) std::abort();
    }
    return 0;
}
