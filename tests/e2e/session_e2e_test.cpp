// Whole disk sessions end to end: the simulator stores reports, the root
// report and a label, verifies them, has the disk key computed and written,
// and then the archive folder is checked byte for byte.
#if __has_include("link/TQor_Arhiver_class.h")
#include "archiver_harness.h"
#include "sim_error.h"

#include <gtest/gtest.h>

namespace {

// Whether this build's archiver handles the disk commands (an archiver with
// the link commands only answers command 2 with 0x55).
bool DiskCommandsPresent(LinkClient& link) {
    Reply r = link.Transact(RequestBuilder::OpenDisk("ABC 12345678", 999, true), "probe command 2");
    return r.Status != 0x55;
}

struct SessionCase {
    const char* name;
    unsigned reports;
    std::uint8_t mode;
    Fault fault;
};

class SessionE2E : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionE2E, StoresVerifiesAndKeysADisk) {
    const SessionCase& c = GetParam();
    ArchiverHarness h;
    if (!DiskCommandsPresent(h.Link())) GTEST_SKIP() << "the archiver in this build has no disk commands yet";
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
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SessionE2E,
                         ::testing::Values(SessionCase{"InPlace", 6, 0, Fault::None},
                                           SessionCase{"PartFiles", 6, 2, Fault::None},
                                           SessionCase{"WrongChecksums", 2, 1, Fault::Checksum},
                                           SessionCase{"LostBytes", 2, 2, Fault::Drop},
                                           SessionCase{"ByteByByte", 1, 0, Fault::Slow}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
#endif
