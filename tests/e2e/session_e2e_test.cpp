// Whole disk sessions end to end: the simulator stores reports, the root
// report and a label, verifies them, has the disk key computed and written,
// and then the archive folder is checked byte for byte and by the auditor's
// check, which must also catch a tampered copy.
#include "archive/archive_audit.h"
#include "archiver_harness.h"
#include "sim_error.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct SessionCase {
    const char* name;
    unsigned reports;
    std::uint8_t mode;
    Fault fault;
};

void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Problems(const AuditResult& r) {
    std::string text;
    for (const auto& f : r.Findings)
        if (f.Severity == AuditSeverity::Problem) text += FormatFinding(f) + "\n";
    return text;
}

class SessionE2E : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionE2E, StoresVerifiesAndKeysADisk) {
    const SessionCase& c = GetParam();
    ArchiverHarness h;
    SessionOptions o;
    o.Disk = 7;
    o.Reports = c.reports;
    o.Mode = c.mode;
    o.InjectedFault = c.fault;
    try {
        SessionResult r = RunSession(h.Link(), o);
        CheckArchive(h.ArchiveDir(), o, r);
        EXPECT_EQ(r.FaultsInjected, c.fault == Fault::None ? 0u : c.reports + 1);
        EXPECT_TRUE(std::filesystem::exists(h.ArchiveDir() / "ABC_12345678.007" / "ABC_12345678_007.skt"));
    } catch (const SimError& e) {
        ADD_FAILURE() << e.what();
        return;
    }

    const AuditResult sound = AuditArchive(h.ArchiveDir());
    EXPECT_TRUE(sound.Ok()) << Problems(sound);
    EXPECT_EQ(sound.Items, sound.ItemsOk);

    // A tampered copy of the archive: one byte of the first stored report changed.
    const auto copy = h.ArchiveDir().parent_path() / "tampered";
    std::filesystem::copy(h.ArchiveDir(), copy, std::filesystem::copy_options::recursive);
    std::filesystem::path report;
    for (const auto& e : std::filesystem::recursive_directory_iterator(copy / "ABC_12345678.007"))
        if (e.path().filename() == "0001.txt" && e.path().parent_path() != copy / "ABC_12345678.007")
            report = e.path();
    ASSERT_FALSE(report.empty());
    {
        std::fstream f(report, std::ios::in | std::ios::out | std::ios::binary);
        char c = 0;
        f.read(&c, 1);
        f.seekp(0);
        c = static_cast<char>(c ^ 0x20);
        f.write(&c, 1);
    }
    const AuditResult tampered = AuditArchive(copy);
    EXPECT_FALSE(tampered.Ok());
    EXPECT_NE(Problems(tampered).find("0001.txt"), std::string::npos) << Problems(tampered);
}

INSTANTIATE_TEST_SUITE_P(Modes, SessionE2E,
                         ::testing::Values(SessionCase{"InPlace", 6, 0, Fault::None},
                                           SessionCase{"PartFiles", 6, 2, Fault::None},
                                           SessionCase{"WrongChecksums", 2, 1, Fault::Checksum},
                                           SessionCase{"LostBytes", 2, 2, Fault::Drop},
                                           SessionCase{"ByteByByte", 1, 0, Fault::Slow}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
