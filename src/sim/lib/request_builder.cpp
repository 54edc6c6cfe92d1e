/*
 * Builds the printer's request frames and decodes them back. Frame writes Stx, the code, Len and
 * the data. For a checksummed request it also encodes the data in place, appends an Adler-32 of
 * the wire bytes from the code to the end of the data, and closes with Etx. Each named builder
 * fills a zeroed data block at fixed offsets. The With… functions take a finished Request by value
 * and return a damaged copy for fault tests. DecodeRequest reverses Frame.
 */
#include "request_builder.h"

#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"
#include "link/link_frame.h"
#include "sim_error.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain frame is 6 + data bytes and a checksummed one is 10 + data. A 16-byte OpenDisk block
// gives 26 bytes. Encoding comes first, so the checksum covers the encoded bytes as sent.
Request Frame(std::uint16_t code, std::span<const std::uint8_t> data, bool checksummed) {
    Request r{code, {}};
    r.Wire.resize(5 + data.size());
    r.Wire[0] = kStx;
    PutU16(&r.Wire[1], code);
    PutU16(&r.Wire[3], static_cast<std::uint16_t>(data.size()));
    std::copy(data.begin(), data.end(), r.Wire.begin() + 5);
    if (checksummed) {
        if (!data.empty())
            SharedCipher().Execute(blf_encode, &r.Wire[5], static_cast<std::int32_t>(data.size()));
        std::uint8_t sum[4];
        PutU32(sum, Adler32(&r.Wire[1], data.size() + 4));
        r.Wire.insert(r.Wire.end(), sum, sum + 4);
    }
    r.Wire.push_back(kEtx);
    return r;
}

// A block must be non-empty, no longer than kMaxTextBlock, and free of NUL bytes.
void CheckTextBlock(std::string_view block, const char* what) {
    if (block.empty() || block.size() > kMaxTextBlock || block.find('\0') != std::string_view::npos)
        throw SimError(std::string("build ") + what, "1 to 528 bytes without NUL",
                       std::to_string(block.size()) + " bytes");
}

Request TextBlock(std::uint16_t code, std::string_view block, const char* what) {
    CheckTextBlock(block, what);
    // Zero-padded up to a multiple of 8, so 13 text bytes become 16 and the cipher gets whole
    // 8-byte blocks.
    Bytes data((block.size() + 7) / 8 * 8, 0);
    std::memcpy(data.data(), block.data(), block.size());
    return Frame(code, data, true);
}

} // namespace

// The 13-byte field is zeroed first. A longer name is cut to 13 bytes, and a name of exactly 13
// has no terminator.
void PutPrinterField(std::uint8_t* field, std::string_view printer) {
    std::memset(field, 0, 13);
    std::memcpy(field, printer.data(), std::min<std::size_t>(printer.size(), 13));
}

void PutNameField(std::uint8_t* field, std::string_view name) {
    std::memset(field, 0, 17);
    std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 17));
}

namespace RequestBuilder {

Request Plain(std::uint16_t code, std::span<const std::uint8_t> data) {
    return Frame(code, data, false);
}
Request Checksummed(std::uint16_t code, std::span<const std::uint8_t> plainData) {
    return Frame(code, plainData, true);
}

Request GetDateTime() {
    return Plain(Cmd::GetDateTime);
}

// Layout: printer in bytes 0–12, disk in 13–14, keep flag in 15.
Request OpenDisk(std::string_view printer, std::uint16_t disk, bool keep) {
    Bytes d(16, 0);
    PutPrinterField(&d[0], printer);
    PutU16(&d[13], disk);
    d[15] = keep ? 1 : 0;
    return Checksummed(Cmd::OpenDisk, d);
}

// Layout: printer 0–12, disk 13, report 15, date 17–20, size 21–24, mode 25. Bytes 26–31 stay
// zero.
Request OpenReport(std::string_view printer, std::uint16_t disk, std::uint16_t report, TQor_Date date,
                   std::uint32_t size, std::uint8_t mode) {
    Bytes d(32, 0);
    PutPrinterField(&d[0], printer);
    PutU16(&d[13], disk);
    PutU16(&d[15], report);
    PutDate(&d[17], date);
    PutU32(&d[21], size);
    d[25] = mode;
    return Checksummed(Cmd::OpenReport, d);
}

Request WriteReportPart(std::string_view block) {
    return TextBlock(Cmd::WriteReportPart, block, "report block");
}

// Layout: the 24-byte key at 0, printer 24–36, disk 37, report 39, date 41–44, length 45–48. Bytes
// 49–55 stay zero.
Request CloseReport(const TPrinterKey& key, std::string_view printer, std::uint16_t disk,
                    std::uint16_t report, TQor_Date date, std::uint32_t length) {
    Bytes d(56, 0);
    std::copy(key.begin(), key.end(), d.begin());
    PutPrinterField(&d[24], printer);
    PutU16(&d[37], disk);
    PutU16(&d[39], report);
    PutDate(&d[41], date);
    PutU32(&d[45], length);
    return Checksummed(Cmd::CloseReport, d);
}

Request ConfirmReport(std::uint8_t answer) {
    return Plain(Cmd::ConfirmReport, std::span(&answer, 1));
}

Request CheckFileKey(std::string_view printer, std::uint16_t disk, std::uint16_t report, TQor_Date date) {
    Bytes d(24, 0);
    PutPrinterField(&d[0], printer);
    PutU16(&d[13], disk);
    PutU16(&d[15], report);
    PutDate(&d[17], date);
    return Checksummed(Cmd::CheckFileKey, d);
}

Request Ignored(std::span<const std::uint8_t> data) {
    return Checksummed(Cmd::Ignored, data);
}
Request GetDiskKey() {
    return Plain(Cmd::GetDiskKey);
}
Request ConfirmDiskKey(std::uint8_t answer) {
    return Plain(Cmd::ConfirmDiskKey, std::span(&answer, 1));
}
Request ConfirmDiskLabel(std::uint8_t answer) {
    return Plain(Cmd::ConfirmDiskLabel, std::span(&answer, 1));
}

// The 17-byte label name fills bytes 15–31, which ends the 32-byte block exactly.
Request OpenDiskLabel(std::string_view printer, std::uint16_t disk, std::string_view labelName) {
    Bytes d(32, 0);
    PutPrinterField(&d[0], printer);
    PutU16(&d[13], disk);
    PutNameField(&d[15], labelName);
    return Checksummed(Cmd::OpenDiskLabel, d);
}

Request WriteDiskLabelPart(std::string_view block) {
    return TextBlock(Cmd::WriteDiskLabelPart, block, "label block");
}

Request CloseDiskLabel(const TPrinterKey& key, std::string_view printer, std::uint16_t disk,
                       std::string_view labelName) {
    Bytes d(56, 0);
    std::copy(key.begin(), key.end(), d.begin());
    PutPrinterField(&d[24], printer);
    PutU16(&d[37], disk);
    PutNameField(&d[39], labelName);
    return Checksummed(Cmd::CloseDiskLabel, d);
}

// Layout: printer 0–12, disk 13, first report 15, first date 17–20, last report 21, last date
// 23–26.
Request StartDiskKey(std::string_view printer, std::uint16_t disk, std::uint16_t firstReport,
                     TQor_Date firstDate, std::uint16_t lastReport, TQor_Date lastDate) {
    Bytes d(32, 0);
    PutPrinterField(&d[0], printer);
    PutU16(&d[13], disk);
    PutU16(&d[15], firstReport);
    PutDate(&d[17], firstDate);
    PutU16(&d[21], lastReport);
    PutDate(&d[23], lastDate);
    return Checksummed(Cmd::StartDiskKey, d);
}

Request WriteDiskKeyFile(const TPrinterKey& key, std::string_view printer, std::uint16_t disk) {
    Bytes d(40, 0);
    std::copy(key.begin(), key.end(), d.begin());
    PutPrinterField(&d[24], printer);
    PutU16(&d[37], disk);
    return Checksummed(Cmd::WriteDiskKeyFile, d);
}

Request SelectBaudRate(std::uint8_t index) {
    return Plain(Cmd::SelectBaudRate, std::span(&index, 1));
}
Request ApplyBaudRate() {
    return Plain(Cmd::ApplyBaudRate);
}
Request Repeat() {
    return Plain(Cmd::Repeat);
}

// Changes the last checksum byte, the one just before Etx. Only checksummed frames (overhead 10)
// are accepted.
Request WithWrongChecksum(Request r) {
    if (FrameOverhead(r.Code) != 10 || r.Wire.size() < 10)
        throw SimError("build fault", "a checksummed request", "code " + std::to_string(r.Code));
    r.Wire[r.Wire.size() - 2] ^= 0x5A;
    return r;
}

// Only the Len field changes and the frame keeps its length, so the two disagree.
Request WithLen(Request r, std::uint16_t len) {
    PutU16(&r.Wire[3], len);
    return r;
}

// at and count are clamped, so out-of-range values drop fewer bytes or none. at = 100 on a 20-byte
// frame leaves it whole.
Request WithBytesDropped(Request r, std::size_t at, std::size_t count) {
    at = std::min(at, r.Wire.size());
    count = std::min(count, r.Wire.size() - at);
    r.Wire.erase(r.Wire.begin() + static_cast<std::ptrdiff_t>(at),
                 r.Wire.begin() + static_cast<std::ptrdiff_t>(at + count));
    return r;
}

} // namespace RequestBuilder

// The size must equal Len plus the code's overhead. The checksum is compared against the wire
// before the data is decoded in place, and a mismatch only clears ChecksumOk; it does not throw.
DecodedRequest DecodeRequest(std::span<const std::uint8_t> wire) {
    DecodedRequest d;
    if (wire.size() < 6) throw SimError("decode request", "at least 6 bytes", HexBytes(wire));
    d.Code = GetU16(&wire[1]);
    d.Len = GetU16(&wire[3]);
    d.Checksummed = FrameOverhead(d.Code) == 10;
    const std::size_t size = d.Len + FrameOverhead(d.Code);
    if (wire.size() != size)
        throw SimError("decode request", std::to_string(size) + " bytes",
                       std::to_string(wire.size()) + " bytes");
    d.Data.assign(wire.begin() + 5, wire.begin() + 5 + d.Len);
    if (d.Checksummed) {
        d.ChecksumOk = Adler32(&wire[1], d.Len + 4u) == GetU32(&wire[5 + d.Len]);
        if (d.Len) SharedCipher().Execute(blf_decode, d.Data.data(), d.Len);
    }
    return d;
}
