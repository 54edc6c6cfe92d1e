// Copying the printer's current disk while a report arrives in parts: the
// copy leaves the part file alone, so the report the printer closes after the
// copy is whole and its key file verifies.
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/key_files.h"
#include "archiver_harness.h"
#include "common/user_interface.h"
#include "link/archiver_report_stream.h"
#include "platform/volumes.h"
#include "printer_number.h"
#include "request_builder.h"
#include "text_files.h"
#include "tools/CopyDisk_model.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {
namespace fs = std::filesystem;
namespace rb = RequestBuilder;

// Report 25 is stored and kept first, so the copy has a finished report to carry; report 26 is
// then left open after its first 500-byte block.
TEST(CopyDuringReport, PartModeReportSurvivesACopyOfItsDisk) {
    ArchiverHarness h;
    LinkClient& link = h.Link();
    const TQor_Date date{2012, 2, 25};
    const std::string first(500, 'a'), second = "second half of report 26\n";
    const TPrinterKey key{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

    link.Expect(rb::OpenDisk(kPrinter, 7, false), "open disk", 0xAA);
    link.Expect(rb::OpenReport(kPrinter, 7, 25, date, 100, 0), "open report 25", 0xAA);
    link.Expect(rb::WriteReportPart("report 25\n"), "report 25 text", 0xAA);
    link.Expect(rb::CloseReport(key, kPrinter, 7, 25, date, 10), "close report 25", 0x00);
    ASSERT_EQ(link.Poll(0x8005, "report 25 key").Status, 0xAA);
    link.Expect(rb::ConfirmReport(kKeep), "keep report 25", 0xAA);
    link.Expect(rb::OpenReport(kPrinter, 7, 26, date, 1000, 2), "open report 26 in parts", 0xAA);
    link.Expect(rb::WriteReportPart(first), "first block", 0xAA);

    // The tray's "Ok" of the copy disk dialog, over the running archiver.
    TempDir usb;
    // The copy model reaches the running archiver through this stream, as the tray's dialog does.
    ArchiverReportStream reportStream(h.Archiver());
    TCopyDiskModel model(h.Params(), reportStream);
    ASSERT_EQ(model.SourceFolder(), h.ArchiveDir().string() + "/ABC_12345678.007/");
    model.Target = usb.path().string();
    SilentUserInterface ui;
    // Accept performs the copy; on failure the errors the silent interface collected are printed.
    ASSERT_TRUE(model.Accept(ui)) << ui.errors;
    {
        std::lock_guard link(h.Archiver().LinkLock());
        // The part file of report 26 must be open again, or the second block would have nowhere to
        // go.
        EXPECT_TRUE(h.Archiver().ReportStreamOpen()); // reopened after the copy
    }

    const fs::path disk = h.ArchiveDir() / "ABC_12345678.007";
    const fs::path real = fs::canonical(disk);
    // The copy mirrors the disk folder's real path below its mount point, so the expected place is
    // the canonical path with the mount point cut off and the USB folder put in front.
    const fs::path copy = usb.path() / real.lexically_relative(MountPointOf(real.string()));
    EXPECT_EQ(ReadText(copy / "2012/02/25/0025.txt"), "report 25\n");
    EXPECT_EQ(fs::file_size(copy / "2012/02/25/0025.skt"), 48u);
    // 0026.txt at the top of the disk folder is the part file; it stays in place holding exactly
    // the first block.
    EXPECT_FALSE(fs::exists(copy / "0026.txt")); // a report still arriving is not part of the copy
    EXPECT_EQ(ReadText(disk / "0026.txt"), first);

    link.Expect(rb::WriteReportPart(second), "second block after the copy", 0xAA);
    // 500 + 25 = 525 bytes, the length report 26 is closed with.
    const auto length = static_cast<std::uint32_t>(first.size() + second.size());
    link.Expect(rb::CloseReport(key, kPrinter, 7, 26, date, length), "close report 26", 0x00);
    ASSERT_EQ(link.Poll(0x8005, "report 26 key").Status, 0xAA);
    link.Expect(rb::ConfirmReport(kKeep), "keep report 26", 0xAA);

    const fs::path stored = disk / "2012/02/25/0026.txt";
    const std::string whole = first + second;
    EXPECT_EQ(ReadText(stored), whole);
    THashManager sha1;
    // The key file is read back with the shared cipher; its digest must match a fresh SHA-1 of the
    // whole text and its printer key the one sent at close, showing the copy left the report
    // intact.
    const TKeyFileContents keyFile = ReadKeyFile(disk / "2012/02/25/0026.skt", SharedCipher());
    EXPECT_TRUE(VerifyDigest(keyFile, sha1.HashBytes(whole.data(), whole.size())));
    EXPECT_TRUE(std::equal(key.begin(), key.end(), keyFile.PrinterKey.begin()));
}
} // namespace
