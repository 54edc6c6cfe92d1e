#pragma once
// A whole disk session as the printer runs it, and the check of the archive it
// leaves. The end-to-end tests and the benchmarks call RunSession directly;
// the zaltro-sim command wraps it.
#include "archive/THashManager.h"
#include "common/TQor_Date.h"
#include "link_client.h"
#include "request_builder.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fault the printer's line suffers, applied to the first block of every
// report: a wrong checksum (answered 0xFE, then sent again), bytes dropped (no
// answer, then sent again), the frame sent one byte at a time, or a pause
// longer than the inter-character timeout inside the frame (no answer, then
// sent again).
enum class Fault { None, Checksum, Drop, Slow, Pause };
std::optional<Fault> ParseFault(std::string_view name);
const char* FaultName(Fault fault);

struct SessionOptions {
    std::string Printer = "ABC 12345678";
    std::uint16_t Disk = 1;
    bool KeepDisk = false;            // keep flag of command 2
    unsigned Reports = 3;             // reports 1..Reports
    std::uint8_t Mode = 0;            // 0, 1 or 2 (part mode)
    TQor_Date FirstDate{2012, 2, 25}; // date of report 1; four reports per day
    std::size_t ReportSize = 0;       // 0: each receipt's natural size
    bool RootReport = true;           // report number 0
    bool Label = true;
    std::uint16_t LabelNumber = 1;
    bool Verify = true;                     // command 7 on report 1, the root report and the label
    bool DiskKey = true;                    // commands 23, 9, 25, 10 over the reports
    std::optional<std::uint8_t> SpeedIndex; // commands 165 and 166 after command 1
    Fault InjectedFault = Fault::None;
};

// One item the session stored, as the archive must hold it.
struct StoredItem {
    std::string What;                   // "report 3", "root report", "label 001"
    std::filesystem::path RelativePath; // below the archive folder
    std::string Text;
    TPrinterKey Key{};
    TSha1Digest Digest{};
};

struct SessionResult {
    std::vector<StoredItem> Items;
    std::filesystem::path DiskFolder; // relative: "ABC_12345678.001"
    bool HasDiskKey = false;
    std::filesystem::path DiskKeyFile; // relative
    TPrinterKey DiskKey{};
    TSha1Digest DiskDigest{};
    unsigned PartFileAfterDiskKey = 0; // the part file command 23 opened (0: none)
    std::size_t Requests = 0;
    std::size_t BytesSent = 0;
    std::size_t ReportBytes = 0;
    unsigned FaultsInjected = 0;
    std::chrono::milliseconds Elapsed{0};

    std::string Summary(const SessionOptions& options) const;
};

// Runs the session; any answer that differs from the printer's expectation
// throws SimError naming the step.
SessionResult RunSession(LinkClient& link, const SessionOptions& options);

// Checks the archive folder against what the session stored: every text file
// byte for byte, every key file (48 bytes: the printer key, then the SHA-1
// encoded), and - when the disk was started afresh - no other file in the disk
// folder. Throws SimError.
void CheckArchive(const std::filesystem::path& archiveDir, const SessionOptions& options,
                  const SessionResult& result);

// The archiver's clock as command 1 reports it.
struct PrinterClock {
    unsigned Year, Month, Day, Hour, Minute, Second;
};
// Decodes and checks the reply to command 1 (Len 9, status AA, a calendar date
// and a time of day, last byte 0). Throws SimError.
PrinterClock ReadClockReply(const Reply& reply, const std::string& step);

// Printer number with position 4 set to '_', as folder and file names hold it.
std::string NamePrinter(std::string_view printer);

// Sends command 1 every reply time-out until the archiver answers or `limit`
// passes (the archiver may not have opened its end yet). Throws SimError.
void WaitForArchiver(LinkClient& link, std::chrono::milliseconds limit);
