#pragma once
// The layout of the command set: request codes, the fixed data lengths of the
// checksummed requests, the widths of their fields and the lengths of the long
// replies. Fields follow one another without gaps, so handlers read and write
// them in order with TFieldReader and TFieldWriter instead of at raw offsets.
//
//   2  open disk           printer number, disk, keep flag
//   3  open report         printer number, disk, report, date, announced size, mode
//   5  close report        printer key, printer number, disk, report, date, length
//   7  check file key      printer number, disk, report, date
//   19 open disk label     printer number, disk, label name
//   21 close disk label    printer key, printer number, disk, label name
//   23 start disk key      printer number, disk, first report, its date, last report, its date
//   25 write disk key file printer key, printer number, disk
//   6, 10, 18, 165         one byte: the choice (keep 0xAA, discard 0x99) or the speed index
#include "common/TQor_Date.h"
#include "common/le_bytes.h"
#include "common/text.h"
#include "link/link_frame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Cmd {
inline constexpr std::uint16_t GetDateTime = 1, OpenDisk = 2, OpenReport = 3, WriteReportPart = 4,
                               CloseReport = 5, ConfirmReport = 6, CheckFileKey = 7, IgnoreFrame = 8,
                               GetDiskKey = 9, ConfirmDiskKey = 10, ConfirmDiskLabel = 18, OpenDiskLabel = 19,
                               WriteDiskLabelPart = 20, CloseDiskLabel = 21, StartDiskKey = 23,
                               WriteDiskKeyFile = 25, SelectBaudRate = 165, ApplyBaudRate = 166;
} // namespace Cmd

// Field widths.
inline constexpr std::size_t kCashRegisterField = 13; // up to 12 characters and a NUL
inline constexpr std::size_t kLabelNameField = 17;    // up to 16 characters and a NUL
inline constexpr std::size_t kPrinterKeyField = 24;   // the printer's encoded key
inline constexpr std::size_t kDigestField = 20;       // a SHA-1 digest

// Data lengths of the requests of fixed length; the label requests carry at least these.
namespace RequestLen {
inline constexpr std::uint16_t OpenDisk = 16, OpenReport = 32, CloseReport = 56, CheckFileKey = 24,
                               OpenDiskLabel = 32, CloseDiskLabel = 56, StartDiskKey = 32,
                               WriteDiskKeyFile = 40;
} // namespace RequestLen

// Len of the long replies (status first; the rest is encoded).
namespace ReplyLen {
inline constexpr std::uint16_t DateTime = 9; // status, year, month, day, hour, minute, second, 0
inline constexpr std::uint16_t Key = 49;     // status, printer key, digest (5, 21, 25)
inline constexpr std::uint16_t FileKey =
    73; // status, printer key, digest, printer number, disk, report, date, length
inline constexpr std::uint16_t DiskKey =
    49; // status, digest, printer number, disk, bad report, its date, its length
} // namespace ReplyLen

// The wire length of the reply to 165: the status and the echoed index, under Len 1.
inline constexpr std::size_t kSpeedReplySize = 8;

// Reads the fields of a (decoded) request's data one after the other.
class TFieldReader {
  public:
    explicit TFieldReader(const TLinkFrame& frame) : p_(frame.Data) {}

    std::uint8_t U8() { return *p_++; }
    std::uint16_t U16() { return Advance(GetU16(p_), 2); }
    std::uint32_t U32() { return Advance(GetU32(p_), 4); }
    TQor_Date Date() { return Advance(GetDate(p_), 4); }
    // A text field read up to its first NUL.
    std::string CashRegister() { return Text(kCashRegisterField); }
    std::string LabelName() { return Text(kLabelNameField); }
    template <std::size_t N> std::array<std::uint8_t, N> Bytes() {
        std::array<std::uint8_t, N> out;
        std::memcpy(out.data(), p_, N);
        p_ += N;
        return out;
    }
    std::array<std::uint8_t, kPrinterKeyField> PrinterKey() { return Bytes<kPrinterKeyField>(); }
    void Skip(std::size_t n) { p_ += n; }

  private:
    template <class T> T Advance(T value, std::size_t n) {
        p_ += n;
        return value;
    }
    std::string Text(std::size_t width) { return Advance(ReadField(p_, width), width); }

    const std::uint8_t* p_;
};

// Writes the fields of a long reply one after the other, after its status.
class TFieldWriter {
  public:
    explicit TFieldWriter(TLinkFrame& reply) : p_(reply.Data + 1) {}

    void U16(std::uint16_t v) {
        PutU16(p_, v);
        p_ += 2;
    }
    void U32(std::uint32_t v) {
        PutU32(p_, v);
        p_ += 4;
    }
    void U8(std::uint8_t v) { *p_++ = v; }
    void Date(const TQor_Date& d) {
        PutDate(p_, d);
        p_ += 4;
    }
    template <std::size_t N> void Bytes(const std::array<std::uint8_t, N>& bytes, std::size_t n = N) {
        std::memcpy(p_, bytes.data(), std::min(n, N));
        if (n > N) std::memset(p_ + N, 0, n - N);
        p_ += n;
    }
    void Zeros(std::size_t n) {
        std::memset(p_, 0, n);
        p_ += n;
    }
    // A 13-byte printer number field: up to 12 characters and a NUL.
    void CashRegister(const std::string& cashRegister) {
        std::memset(p_, 0, kCashRegisterField);
        std::memcpy(p_, cashRegister.data(), std::min(cashRegister.size(), kCashRegisterField - 1));
        p_ += kCashRegisterField;
    }

  private:
    std::uint8_t* p_;
};
