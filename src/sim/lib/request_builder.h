#pragma once
// The printer's requests, byte for byte. One builder per command of the
// command set takes typed fields and returns the frame as it goes on the wire:
// plain requests carry their data as they are; checksummed requests have all
// their data encoded with the shared cipher and then the Adler-32 of the
// encoded wire bytes 1 to 4 + Len after the data. Raw builders make the faulty
// frames a real line produces.
#include "common/TQor_Date.h"
#include "link/command_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using TPrinterKey = std::array<std::uint8_t, 24>;

// Command codes of the link (command_layout.h), with the printer's names for
// the ignored frame and the repeat request.
namespace Cmd {
inline constexpr std::uint16_t Ignored = IgnoreFrame, Repeat = kRepeatRequest;
}

// Answer bytes of the confirming commands 6, 10 and 18.
inline constexpr std::uint8_t kKeep = 0xAA;
inline constexpr std::uint8_t kDiscard = 0x99;

// The largest text block of commands 4 and 20.
inline constexpr std::size_t kMaxTextBlock = 528;

struct Request {
    std::uint16_t Code = 0;
    std::vector<std::uint8_t> Wire;
};

namespace RequestBuilder {

// Frames from data as the printer holds it before encoding.
Request Plain(std::uint16_t code, std::span<const std::uint8_t> data = {});
Request Checksummed(std::uint16_t code, std::span<const std::uint8_t> plainData);

Request GetDateTime();                                                     // 1
Request OpenDisk(std::string_view printer, std::uint16_t disk, bool keep); // 2
Request OpenReport(std::string_view printer, std::uint16_t disk, std::uint16_t report, TQor_Date date,
                   std::uint32_t size, std::uint8_t mode); // 3
// Commands 4 and 20: a block of at most 528 bytes without NUL, padded with
// NULs to whole cipher blocks (the archiver stops at the first NUL, and a
// partial last block would not decode to the bytes sent).
Request WriteReportPart(std::string_view block); // 4
Request CloseReport(const TPrinterKey& key, std::string_view printer, std::uint16_t disk,
                    std::uint16_t report, TQor_Date date, std::uint32_t length);                          // 5
Request ConfirmReport(std::uint8_t answer);                                                               // 6
Request CheckFileKey(std::string_view printer, std::uint16_t disk, std::uint16_t report, TQor_Date date); // 7
Request Ignored(std::span<const std::uint8_t> data = {});                                                 // 8
Request GetDiskKey();                                                                                     // 9
Request ConfirmDiskKey(std::uint8_t answer);                                                     // 10
Request ConfirmDiskLabel(std::uint8_t answer);                                                   // 18
Request OpenDiskLabel(std::string_view printer, std::uint16_t disk, std::string_view labelName); // 19
Request WriteDiskLabelPart(std::string_view block);                                              // 20
Request CloseDiskLabel(const TPrinterKey& key, std::string_view printer, std::uint16_t disk,
                       std::string_view labelName); // 21
Request StartDiskKey(std::string_view printer, std::uint16_t disk, std::uint16_t firstReport,
                     TQor_Date firstDate, std::uint16_t lastReport, TQor_Date lastDate);        // 23
Request WriteDiskKeyFile(const TPrinterKey& key, std::string_view printer, std::uint16_t disk); // 25
Request SelectBaudRate(std::uint8_t index);                                                     // 165
Request ApplyBaudRate();                                                                        // 166
Request Repeat();                                                                               // 0x7FFF

// Faults. Each returns a changed copy.
Request WithWrongChecksum(Request r);          // checksum bits flipped
Request WithLen(Request r, std::uint16_t len); // Len field changed, data untouched
Request WithBytesDropped(Request r, std::size_t at, std::size_t count);

} // namespace RequestBuilder

// Field writers shared by the builders and the tests: the printer number as a
// 13-byte field (12 characters and a NUL; longer texts are cut at 13 bytes),
// a name as a 17-byte field.
void PutPrinterField(std::uint8_t* field, std::string_view printer);
void PutNameField(std::uint8_t* field, std::string_view name);

// The printer's view of a request: the code, the Len field and the data
// decoded (checksummed codes) or as sent (plain codes); whether the checksum
// after the data matches the encoded bytes. For tests and traces.
struct DecodedRequest {
    std::uint16_t Code = 0;
    std::uint16_t Len = 0;
    std::vector<std::uint8_t> Data;
    bool Checksummed = false;
    bool ChecksumOk = false;
};
DecodedRequest DecodeRequest(std::span<const std::uint8_t> wire);
