// The settings carry the printer's place across a restart of the headless
// archiver: a part-mode report half sent before the program is stopped is
// continued and closed after it starts again.
#include "archive/THashManager.h"
#include "child_process.h"
#include "link_client.h"
#include "printer_number.h"
#include "request_builder.h"
#include "session.h"
#include "sim_transport.h"
#include "temp_dir.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {
using namespace std::chrono_literals;
namespace rb = RequestBuilder;

const std::string kCli = BRANTOVEL_BINARY_DIR "/brantovel-cli";

// The pty pair and the simulated printer side in link_ live as long as the test, so each restarted
// archiver process talks to the same line.
class CliRestart : public ::testing::Test {
  protected:
    // Each start writes its stderr to a numbered file (stderr1.txt, then stderr2.txt), so the
    // first run's output survives; it returns only after the archiver answers on the link.
    std::unique_ptr<ChildProcess> StartCli() {
        auto cli = std::make_unique<ChildProcess>(
            kCli,
            std::vector<std::string>{"--registry", (dir_.path() / "registry.reg").string(), "run", "--port",
                                     line_->PeerPath(), "--archive", Archive().string()},
            dir_.path() / ("stderr" + std::to_string(++starts_) + ".txt"));
        WaitForArchiver(*link_, 10s);
        return cli;
    }
    std::filesystem::path Archive() const { return dir_.path() / "archive"; }

    void SetUp() override {
        // The archive folder must exist before the first start, since run refuses a missing one.
        std::filesystem::create_directory(Archive());
        line_ = SimTransport::OpenPty();
        LinkOptions o;
        o.ReplyTimeout = 1500ms;
        link_ = std::make_unique<LinkClient>(*line_, o);
    }

    TempDir dir_;
    int starts_ = 0;
    std::unique_ptr<SimTransport> line_;
    std::unique_ptr<LinkClient> link_;
};

TEST_F(CliRestart, PartModeReportContinuesAfterRestart) {
    const TQor_Date date{2012, 2, 25};
    const std::string first(500, 'a'), second = "second half of report 26\n";
    const TPrinterKey key{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

    auto cli = StartCli();
    link_->Expect(rb::OpenDisk(kPrinter, 7, false), "open disk", 0xAA);
    link_->Expect(rb::OpenReport(kPrinter, 7, 26, date, 1000, 2), "open report 26 in parts", 0xAA);
    link_->Expect(rb::WriteReportPart(first), "first block", 0xAA);
    // The archiver is stopped between the first and second block of report 26, so where the
    // printer stands in that report must survive the restart.
    cli->Signal(SIGTERM);
    ASSERT_EQ(cli->Wait(10s), 0) << cli->Output();

    cli = StartCli();
    link_->Expect(rb::WriteReportPart(second), "second block after the restart", 0xAA);
    // The close carries the whole length, 500 + 25 = 525 bytes, so both halves must land in one
    // file.
    const auto length = static_cast<std::uint32_t>(first.size() + second.size());
    link_->Expect(rb::CloseReport(key, kPrinter, 7, 26, date, length), "close report", 0x00);
    Reply done = link_->Poll(0x8005, "report key");
    ASSERT_EQ(done.Status, 0xAA);

    THashManager sha1;
    const std::string whole = first + second;
    const TSha1Digest digest = sha1.HashBytes(whole.data(), whole.size());
    ASSERT_EQ(done.Data.size(), 49u);
    // The printer key is checked at offset 1 of the 49-byte reply and the SHA-1 of the whole text
    // at offset 25.
    EXPECT_TRUE(std::equal(key.begin(), key.end(), done.Data.begin() + 1));
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), done.Data.begin() + 25));
    // The stored text sits under the disk folder, then year, month and day, named by the
    // four-digit report number.
    const auto stored = Archive() / "ABC_12345678.007" / "2012" / "02" / "25" / "0026.txt";
    EXPECT_EQ(ReadText(stored), whole);
    EXPECT_EQ(std::filesystem::file_size(stored.parent_path() / "0026.skt"), 48u);
    // Keeping the report with 0xAA finishes it before the second stop.
    link_->Expect(rb::ConfirmReport(0xAA), "keep report", 0xAA);

    cli->Signal(SIGTERM);
    EXPECT_EQ(cli->Wait(10s), 0) << cli->Output();
}
} // namespace
