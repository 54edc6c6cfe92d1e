#pragma once
// The command families of the archiver over a real temporary archive folder
// and a real hive file, called directly (no port, no event thread); requests
// are built as the printer builds them and every reply is parsed (envelope,
// checksum, decoding) before a test looks at it.
#include "command_families.h"
#include "printer_number.h"
#include "reply_parser.h"
#include "request_builder.h"
#include "settings/TQor_Params_class.h"
#include "temp_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline constexpr TQor_Date kDay{2012, 2, 25};

class HandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        params = std::make_unique<TQor_Params>(settings.Env());
        {
            std::lock_guard lk(params->SettingsLock);
            params->FArchiveDir = settings.ArchiveFolderText();
            params->FFreeDiskSpace = 0;
            params->fComPort = "/dev/ttyFAKE0";
            params->WriteParams(false);
        }
        Start();
    }
    void TearDown() override { arch.reset(); }

    // (Re)builds the families over the same settings file, as a start of the
    // archiver does.
    void Start() {
        arch.reset();
        arch =
            std::make_unique<CommandFamilies>(*params, [this](const std::string& e) { errors.push_back(e); });
    }
    void Restart() {
        arch.reset();
        params = std::make_unique<TQor_Params>(params->Env());
        Start();
    }

    fs::path Archive() const { return settings.ArchiveDir(); }
    fs::path Disk(int n = 7) const {
        char name[32];
        std::snprintf(name, sizeof name, "ABC_12345678.%.3d", n);
        return Archive() / name;
    }

    // Hands the frame to its family; returns every reply sent in answer.
    std::vector<CommandFamilies::Bytes> Raw(const std::vector<std::uint8_t>& wire) {
        return arch->Exchange(wire);
    }
    // Sends a request and parses its one reply, which must carry `expectCode`
    // (the request's own code unless a repeat request polls another).
    Reply Send(const Request& r, std::optional<std::uint16_t> expectCode = std::nullopt) {
        auto writes = Raw(r.Wire);
        if (writes.size() != 1) {
            ADD_FAILURE() << "expected one reply to command " << r.Code << ", got " << writes.size();
            return Reply{};
        }
        return ParseReply(writes[0], expectCode.value_or(r.Code), "test");
    }
    std::uint8_t StatusOf(const Request& r) { return Send(r).Status; }

    // Waits for the families' jobs (no sleeping), then polls.
    Reply Poll(std::uint16_t polledCode) {
        EXPECT_TRUE(arch->WaitForJobs(std::chrono::seconds(20)));
        return Send(RequestBuilder::Repeat(), polledCode);
    }

    // The settings as persisted.
    TQor_Params Stored() const { return TQor_Params(params->Env()); }

    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteAll(const fs::path& p, const std::string& s) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }
    // Every path below the temporary folder, to prove nothing lands elsewhere.
    std::vector<fs::path> EverythingOutsideArchive() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            const fs::path rel = fs::relative(e.path(), dir.path());
            if (*rel.begin() == "archive" || rel.filename().string().rfind("registry", 0) == 0) continue;
            out.push_back(rel);
        }
        return out;
    }

    // A current disk 7 (fresh folder).
    void OpenDisk7() { ASSERT_EQ(StatusOf(RequestBuilder::OpenDisk(kPrinter, 7, false)), 0xAA); }

    TempSettings settings;                  // the hive file and the archive folder
    const TempDir& dir = settings.Folder(); // holds them, and a test's other files
    std::unique_ptr<TQor_Params> params;
    std::unique_ptr<CommandFamilies> arch; // the families as one archiver holds them
    std::vector<std::string> errors;
};

// The same request with its data cut or padded to `len` bytes and a correct
// checksum: a whole frame of another length.
inline Request Resized(const Request& r, std::size_t len) {
    DecodedRequest d = DecodeRequest(r.Wire);
    d.Data.resize(len, 0);
    return RequestBuilder::Checksummed(r.Code, d.Data);
}

inline TPrinterKey KeyOf(std::uint8_t first) {
    TPrinterKey k{};
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(first + i);
    return k;
}
inline std::vector<std::uint8_t> KeyBytes(std::uint8_t first) {
    const TPrinterKey k = KeyOf(first);
    return {k.begin(), k.end()};
}
