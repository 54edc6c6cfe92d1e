/*
 * Drives a whole disk session over a LinkClient the way the printer would, then checks the archive
 * folder the session leaves. Session::Run sends the commands in a fixed order: clock, optional
 * speed change, open disk, each report, the root report, the label, verification, then the disk
 * key. Each answer is compared byte by byte, and the first mismatch throws SimError naming the
 * step. Every stored item goes into SessionResult with its text, key, digest and relative path.
 * VerifyItems, the disk digest and CheckArchive all read that list back, so they depend on the
 * What strings and paths set while storing.
 */
#include "session.h"

#include "archive/TBlowfish_cipher_class.h"
#include "archive/archive_names.h"
#include "archive/key_files.h"
#include "common/le_bytes.h"
#include "report_text.h"
#include "sim_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Formats up to three unsigned values into a 64-byte buffer; snprintf cuts off output past 63
// characters, and arguments the format does not use are ignored.
std::string Fmt(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char s[64];
    std::snprintf(s, sizeof s, format, a, b, c);
    return s;
}

// For {2012, 2, 25} this gives "2012/02/25", which serves both as the report's subfolder and in
// error texts.
std::string DatePath(TQor_Date d) {
    return Fmt("%04u/%02u/%02u", d.Year, d.Month, d.Day);
}

TSha1Digest Sha1(const void* data, std::size_t size) {
    THashManager h;
    return h.HashBytes(data, size);
}
TSha1Digest Sha1(std::string_view text) {
    return Sha1(text.data(), text.size());
}

// Compares a run of reply data with what the printer expects.
void ExpectData(const Reply& r, std::size_t at, std::span<const std::uint8_t> want, const std::string& step,
                const std::string& what) {
    // The size test comes first so std::equal never reads past Data; a reply too short for the
    // expected run fails the same way as one with wrong bytes.
    if (r.Data.size() < at + want.size() || !std::equal(want.begin(), want.end(), r.Data.begin() + at))
        throw SimError(step, what + " " + HexBytes(want) + " at Data[" + std::to_string(at) + "]",
                       HexBytes(r.Data) + " (decoded; wire " + HexBytes(r.Wire) + ")");
}

void ExpectZeros(const Reply& r, std::size_t from, std::size_t to, const std::string& step) {
    ExpectData(r, from, Bytes(to - from, 0), step, "zeros");
}

void ExpectLong(const Reply& r, std::uint16_t len, const std::string& step) {
    if (r.Len != len || r.Status != 0xAA)
        throw SimError(step, "a long reply, Len " + std::to_string(len) + ", status AA", HexBytes(r.Wire));
}

// The 59-byte reply carrying a printer key and a digest (commands 5, 21, 25).
void ExpectKeyReply(const Reply& r, const TPrinterKey& key, const TSha1Digest& digest,
                    const std::string& step) {
    // Layout in Data: key at 1 to 24, SHA-1 digest at 25 to 44, zeros at 45 to 48; byte 0 is not
    // compared here.
    ExpectLong(r, 49, step);
    ExpectData(r, 1, key, step, "printer key");
    ExpectData(r, 25, digest, step, "digest");
    ExpectZeros(r, 45, 49, step);
}

Bytes PrinterField(std::string_view printer) {
    Bytes f(13);
    PutPrinterField(f.data(), printer);
    return f;
}

Bytes U16(std::uint16_t v) {
    Bytes b(2);
    PutU16(b.data(), v);
    return b;
}

// Holds references to the link and the options, so both must outlive the Session; RunSession
// builds it as a temporary for a single Run.
class Session {
  public:
    Session(LinkClient& link, const SessionOptions& o) : link_(link), o_(o) {}

    // Verification runs after all items are stored because it walks res_.Items; the disk key comes
    // last and is skipped when no numbered report was stored, since its range 1 to Reports would
    // be empty.
    SessionResult Run() {
        const auto start = std::chrono::steady_clock::now();
        Check();
        // With the default options this yields "ABC_12345678.001"; every numbered report and the
        // label are placed below it.
        res_.DiskFolder = NamePrinter(o_.Printer) + Fmt(".%03u", o_.Disk);
        ReadClockReply(link_.Transact(RequestBuilder::GetDateTime(), "date and time (command 1)"),
                       "date and time (command 1)");
        if (o_.SpeedIndex) link_.ChangeSpeed(*o_.SpeedIndex, "line speed (commands 165, 166)");
        OpenDisk();
        for (unsigned n = 1; n <= o_.Reports; ++n)
            StoreReport(n);
        if (o_.RootReport) StoreReport(0);
        if (o_.Label) StoreLabel();
        if (o_.Verify) VerifyItems();
        if (o_.DiskKey && o_.Reports > 0) DiskKey();
        res_.Requests = link_.RequestsSent();
        res_.BytesSent = link_.BytesSent();
        res_.Elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return res_;
    }

  private:
    // Rejects options before any request is sent: the printer number must be exactly 12 bytes, and
    // the first date must be a real calendar date from 2009 on.
    void Check() {
        if (o_.Mode > 2) throw SimError("options", "mode 0, 1 or 2", std::to_string(o_.Mode));
        if (o_.Disk < 1 || o_.Disk > kMaxDisk)
            throw SimError("options", "disk 1 to 999", std::to_string(o_.Disk));
        if (o_.Reports > kMaxReport)
            throw SimError("options", "at most 2200 reports", std::to_string(o_.Reports));
        if (o_.Printer.size() != 12) throw SimError("options", "a 12-character printer number", o_.Printer);
        if (!IsCalendarDate(o_.FirstDate) || o_.FirstDate.Year < 2009)
            throw SimError("options", "a first report date from 2009 on", DatePath(o_.FirstDate));
    }

    // Four reports share a day: reports 1 to 4 fall on FirstDate and 5 to 8 on the next day;
    // report 9 gives (9 - 1) / 4 = 2 days later; the root report (n = 0) takes FirstDate.
    TQor_Date ReportDate(unsigned n) const { return AddDays(o_.FirstDate, n ? (n - 1) / 4 : 0); }

    void OpenDisk() {
        const std::string step = "open disk " + std::to_string(o_.Disk) + " (command 2)";
        Reply r = link_.Transact(RequestBuilder::OpenDisk(o_.Printer, o_.Disk, o_.KeepDisk), step);
        // Without the keep flag, an answer of 0x00 is taken as the wipe still running, so the
        // session polls command 2 and judges the poll's answer instead; with the keep flag, a 0x00
        // answer fails the check below.
        if (r.Status == 0x00 && !o_.KeepDisk) r = link_.Poll(Cmd::OpenDisk, step + ", wiping");
        if (r.Status != 0xAA) throw SimError(step, StatusText(0xAA), HexBytes(r.Wire));
    }

    // The first block of each report carries the injected fault.
    void SendBlock(const Request& block, const std::string& step) {
        using namespace RequestBuilder;
        // Each faulty variant is sent first and its expected reaction checked; afterwards, except
        // for Slow, the intact block is sent again and must be answered 0xAA, so under a fault
        // each report's first block goes out twice.
        switch (o_.InjectedFault) {
        case Fault::None:
            break;
        case Fault::Checksum: {
            Reply r = link_.Transact(WithWrongChecksum(block), step + " with a wrong checksum");
            if (r.Status != 0xFE)
                throw SimError(step + " with a wrong checksum", StatusText(0xFE), HexBytes(r.Wire));
            break;
        }
        case Fault::Drop:
            link_.ExpectNoReply(WithBytesDropped(block, 7, 3), step + " with 3 bytes dropped");
            break;
        // Sending byte by byte still delivers a whole frame, so its own 0xAA answer completes the
        // block and no resend follows; it counts itself because the early return skips the shared
        // count below.
        case Fault::Slow: {
            Reply r = link_.Transact(block, step + " one byte at a time", SendStyle::ByteByByte);
            if (r.Status != 0xAA)
                throw SimError(step + " one byte at a time", StatusText(0xAA), HexBytes(r.Wire));
            ++res_.FaultsInjected;
            return;
        }
        case Fault::Pause:
            link_.ExpectNoReply(block, step + " with a pause inside the frame", SendStyle::PauseMidFrame);
            break;
        }
        if (o_.InjectedFault != Fault::None) ++res_.FaultsInjected;
        link_.Expect(block, step, 0xAA);
    }

    void StoreReport(unsigned n) {
        const std::string name = n ? "report " + std::to_string(n) : "root report";
        const TQor_Date date = ReportDate(n);
        StoredItem item;
        item.What = name;
        item.Text = ReportText(n, o_.ReportSize);
        item.Key = PrinterKey(KeyKind::Report, n);
        item.Digest = Sha1(item.Text);
        // Report 3 with the default first date lands at "ABC_12345678.001/2012/02/25/0003.txt";
        // the root report lies beside the disk folder, outside it, as "ABC_12345678_0000.txt".
        item.RelativePath = n ? res_.DiskFolder / DatePath(date) / Fmt("%04u.txt", n)
                              : fs::path(NamePrinter(o_.Printer) + "_0000.txt");
        const auto size = static_cast<std::uint32_t>(item.Text.size());
        // The root report is always opened in mode 0, whatever o_.Mode says.
        const std::uint8_t mode = n ? o_.Mode : 0;

        link_.Expect(
            RequestBuilder::OpenReport(o_.Printer, o_.Disk, static_cast<std::uint16_t>(n), date, size, mode),
            name + ": open (command 3)", 0xAA);
        // Only block 0 passes through SendBlock, so each report takes at most one fault; if
        // SplitBlocks yields no blocks, no command 4 goes out and no fault is counted.
        const auto blocks = SplitBlocks(item.Text);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::string step = name + ": block " + std::to_string(i + 1) + " (command 4)";
            if (i == 0)
                SendBlock(RequestBuilder::WriteReportPart(blocks[i]), step);
            else
                link_.Expect(RequestBuilder::WriteReportPart(blocks[i]), step, 0xAA);
        }
        const std::string close = name + ": close (command 5)";
        // Close is answered 0x00 first; the key reply comes from polling command 5 and must carry
        // the same key and the SHA-1 of the text, after which command 6 keeps the report.
        link_.Expect(RequestBuilder::CloseReport(item.Key, o_.Printer, o_.Disk, static_cast<std::uint16_t>(n),
                                                 date, size),
                     close, 0x00);
        ExpectKeyReply(link_.Poll(Cmd::CloseReport, close + ", polling the key"), item.Key, item.Digest,
                       close + ", polling the key");
        link_.Expect(RequestBuilder::ConfirmReport(kKeep), name + ": keep (command 6)", 0xAA);
        res_.ReportBytes += item.Text.size();
        res_.Items.push_back(std::move(item));
    }

    void StoreLabel() {
        const std::string labelName = LabelName(o_.LabelNumber);
        const std::string name = "label " + Fmt("%03u", o_.LabelNumber);
        StoredItem item;
        item.What = name;
        item.Text = LabelText(o_.Printer, o_.Disk, o_.LabelNumber);
        item.Key = PrinterKey(KeyKind::Label, o_.LabelNumber);
        item.Digest = Sha1(item.Text);
        item.RelativePath = res_.DiskFolder / labelName;

        // Labels use commands 19, 20, 21 and 18 in the same open, blocks, close, poll, keep order
        // as reports, but they get no injected fault and do not add to ReportBytes.
        link_.Expect(RequestBuilder::OpenDiskLabel(o_.Printer, o_.Disk, labelName),
                     name + ": open (command 19)", 0xAA);
        for (auto block : SplitBlocks(item.Text))
            link_.Expect(RequestBuilder::WriteDiskLabelPart(block), name + ": block (command 20)", 0xAA);
        const std::string close = name + ": close (command 21)";
        link_.Expect(RequestBuilder::CloseDiskLabel(item.Key, o_.Printer, o_.Disk, labelName), close, 0x00);
        ExpectKeyReply(link_.Poll(Cmd::CloseDiskLabel, close + ", polling the key"), item.Key, item.Digest,
                       close + ", polling the key");
        link_.Expect(RequestBuilder::ConfirmDiskLabel(kKeep), name + ": keep (command 18)", 0xAA);
        res_.Items.push_back(std::move(item));
    }

    // Command 7 and its poll for one stored item.
    void VerifyOne(const StoredItem& item, std::uint16_t number, TQor_Date date) {
        const std::string step = item.What + ": verify (command 7)";
        link_.Expect(RequestBuilder::CheckFileKey(o_.Printer, o_.Disk, number, date), step, 0x00);
        const std::string poll = step + ", polling";
        Reply r = link_.Poll(Cmd::CheckFileKey, poll);
        // The verify reply holds the key at 1, the digest at 25, the printer field at 45, the disk
        // at 58, the number at 60, the date at 62, the length at 66 and zeros from 70 to 72.
        ExpectLong(r, 73, poll);
        ExpectData(r, 1, item.Key, poll, "printer key");
        ExpectData(r, 25, item.Digest, poll, "digest");
        // Here the printer number is expected in name form, unlike the disk key reply, which
        // carries it as given.
        ExpectData(r, 45, PrinterField(NamePrinter(o_.Printer)), poll, "printer number");
        ExpectData(r, 58, U16(o_.Disk), poll, "disk number");
        ExpectData(r, 60, U16(number), poll, "report number");
        Bytes d(4);
        PutDate(d.data(), date);
        ExpectData(r, 62, d, poll, "date");
        // The length field is nothing the printer relies on: 0, or the file's length.
        const std::uint32_t length = GetU32(&r.Data[66]);
        if (length != 0 && length != item.Text.size())
            throw SimError(poll, "length 0 or " + std::to_string(item.Text.size()), std::to_string(length));
        ExpectZeros(r, 70, 73, poll);
    }

    void VerifyItems() {
        // Matches items by their What strings, so only report 1, the root report and the label are
        // verified; the label is checked with its label number and a default-constructed date.
        for (const StoredItem& item : res_.Items) {
            if (item.What == "report 1")
                VerifyOne(item, 1, ReportDate(1));
            else if (item.What == "root report")
                VerifyOne(item, 0, ReportDate(0));
            else if (item.What.starts_with("label"))
                VerifyOne(item, o_.LabelNumber, TQor_Date{});
        }
    }

    void DiskKey() {
        const unsigned last = o_.Reports;
        const std::string start = "disk key of reports 1-" + std::to_string(last) + " (command 23)";
        link_.Expect(RequestBuilder::StartDiskKey(o_.Printer, o_.Disk, 1, ReportDate(1),
                                                  static_cast<std::uint16_t>(last), ReportDate(last)),
                     start, 0xAA);
        // Command 23 prepares the part file for the next report, for example 0004.txt after
        // reports 1 to 3; CheckArchive tolerates that file only while it is empty.
        res_.PartFileAfterDiskKey = last + 1;
        link_.Expect(RequestBuilder::GetDiskKey(), "disk key (command 9)", 0x00);

        // The disk digest is the SHA-1 over the numbered reports' digests concatenated in stored
        // order 1 to Reports; the prefix "report " leaves out the root report and the label.
        Bytes digests;
        for (const StoredItem& item : res_.Items)
            if (item.What.starts_with("report "))
                digests.insert(digests.end(), item.Digest.begin(), item.Digest.end());
        res_.DiskDigest = Sha1(digests.data(), digests.size());

        const std::string poll = "disk key (command 9), polling";
        // Command 9 is answered 0x00, and its result is fetched by polling, with {0x03} passed to
        // Poll.
        Reply r = link_.Poll(Cmd::GetDiskKey, poll, {0x03});
        ExpectLong(r, 49, poll);
        ExpectData(r, 1, res_.DiskDigest, poll, "disk digest");
        ExpectData(r, 21, PrinterField(o_.Printer), poll, "printer number");
        ExpectData(r, 34, U16(o_.Disk), poll, "disk number");
        ExpectZeros(r, 36, 49, poll);

        res_.DiskKey = PrinterKey(KeyKind::Disk, o_.Disk);
        const std::string write = "disk key file (command 25)";
        // Command 25 answers with the key reply directly, without a poll, and must echo the new
        // disk key and the disk digest.
        Reply w = link_.Transact(RequestBuilder::WriteDiskKeyFile(res_.DiskKey, o_.Printer, o_.Disk), write);
        ExpectKeyReply(w, res_.DiskKey, res_.DiskDigest, write);
        link_.Expect(RequestBuilder::ConfirmDiskKey(kKeep), "keep the disk key file (command 10)", 0xAA);
        res_.HasDiskKey = true;
        res_.DiskKeyFile = res_.DiskFolder / (NamePrinter(o_.Printer) + Fmt("_%03u.skt", o_.Disk));
    }

    LinkClient& link_;
    const SessionOptions& o_;
    SessionResult res_;
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path KeyPathOf(const fs::path& text) {
    std::string s = text.string();
    // Swaps the last three characters for "skt": ".../0003.txt" becomes ".../0003.skt".
    return s.substr(0, s.size() - 3) + "skt";
}

void CheckKeyFile(const fs::path& path, const TPrinterKey& key, const TSha1Digest& digest,
                  const std::string& what) {
    const std::string step = "archive: key file of " + what + " " + path.string();
    if (!fs::is_regular_file(path)) throw SimError(step, "the file", "none");
    const std::string bytes = ReadFile(path);
    // The expected file is the raw printer key followed by the digest encoded with the shared
    // cipher; the whole file is compared, so any extra or missing byte fails.
    Bytes want(key.begin(), key.end());
    const TKeyBlock enc = EncodeDigest(digest, SharedCipher());
    want.insert(want.end(), enc.begin(), enc.end());
    Bytes got(bytes.begin(), bytes.end());
    if (got != want) throw SimError(step, HexBytes(want), HexBytes(got));
}

} // namespace

std::optional<Fault> ParseFault(std::string_view name) {
    // Looks the name up through FaultName, so the two functions stay in step; an unknown name
    // gives nullopt.
    for (Fault f : {Fault::None, Fault::Checksum, Fault::Drop, Fault::Slow, Fault::Pause})
        if (name == FaultName(f)) return f;
    return std::nullopt;
}

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::Checksum:
        return "checksum";
    case Fault::Drop:
        return "drop";
    case Fault::Slow:
        return "slow";
    case Fault::Pause:
        return "pause";
    }
    return "?";
}

std::string NamePrinter(std::string_view printer) {
    return PrinterInNameForm(printer);
}

PrinterClock ReadClockReply(const Reply& r, const std::string& step) {
    if (r.Len != 9 || r.Status != 0xAA || r.Wire.size() != 19)
        throw SimError(step, "a 19-byte reply, Len 9, status AA", HexBytes(r.Wire));
    const std::uint8_t* d = r.Data.data();
    // Data[1..2] hold the year, followed by month, day, hour, minute and second at one byte each;
    // Data[8] must be zero, and seconds up to 60 are accepted.
    PrinterClock c{GetU16(d + 1), d[3], d[4], d[5], d[6], d[7]};
    if (!IsCalendarDate(TQor_Date{static_cast<std::uint16_t>(c.Year), d[3], d[4]}) || c.Hour > 23 ||
        c.Minute > 59 || c.Second > 60 || d[8] != 0)
        throw SimError(step, "a date, a time of day and a zero byte", HexBytes(r.Data) + " (decoded)");
    return c;
}

SessionResult RunSession(LinkClient& link, const SessionOptions& options) {
    return Session(link, options).Run();
}

std::string SessionResult::Summary(const SessionOptions& o) const {
    // With the default options and a disk key, this reads "zaltro-sim: disk ABC 12345678 001: 3
    // reports in mode 0, root report, label 001, verified, disk key" plus the first four digest
    // bytes and "...". The tail gives the request count, the bytes sent and the elapsed time, for
    // example 1234 ms shown as 1.23 s.
    std::string s = "zaltro-sim: disk " + o.Printer + " " + Fmt("%03u", o.Disk) + ": " +
                    std::to_string(o.Reports) + " reports in mode " + std::to_string(o.Mode);
    if (o.RootReport) s += ", root report";
    if (o.Label) s += ", label " + Fmt("%03u", o.LabelNumber);
    if (o.Verify) s += ", verified";
    if (HasDiskKey) s += ", disk key " + HexBytes(std::span(DiskDigest.data(), 4)) + "...";
    if (o.InjectedFault != Fault::None)
        s += ", " + std::to_string(FaultsInjected) + " " + FaultName(o.InjectedFault) + " faults survived";
    char tail[96];
    std::snprintf(tail, sizeof tail, "; %zu requests, %zu bytes sent, %.2f s", Requests, BytesSent,
                  static_cast<double>(Elapsed.count()) / 1000.0);
    return s + tail;
}

void CheckArchive(const fs::path& archiveDir, const SessionOptions& o, const SessionResult& res) {
    std::set<fs::path> expected;
    for (const StoredItem& item : res.Items) {
        const fs::path text = archiveDir / item.RelativePath;
        const std::string step = "archive: " + item.What + " " + text.string();
        if (!fs::is_regular_file(text)) throw SimError(step, "the file", "none");
        const std::string got = ReadFile(text);
        if (got != item.Text) {
            std::size_t at = 0;
            // Finds the first differing byte: sent "abcd" and stored "abXd" give 2; if one is a
            // prefix of the other, the result is the shorter length.
            while (at < got.size() && at < item.Text.size() && got[at] == item.Text[at])
                ++at;
            throw SimError(step, std::to_string(item.Text.size()) + " bytes as sent",
                           std::to_string(got.size()) + " bytes, first difference at byte " +
                               std::to_string(at));
        }
        // A label's key file takes the first 12 characters of its name.
        const fs::path key =
            item.What.starts_with("label")
                ? text.parent_path() / (item.RelativePath.filename().string().substr(0, 12) + ".skt")
                : KeyPathOf(text);
        CheckKeyFile(key, item.Key, item.Digest, item.What);
        // Paths are stored in canonical form so the tree walk below can match entries however the
        // paths were spelled.
        expected.insert(fs::weakly_canonical(text));
        expected.insert(fs::weakly_canonical(key));
    }
    if (res.HasDiskKey) {
        CheckKeyFile(archiveDir / res.DiskKeyFile, res.DiskKey, res.DiskDigest, "the disk");
        expected.insert(fs::weakly_canonical(archiveDir / res.DiskKeyFile));
    }
    // A kept disk may still hold files from earlier sessions, so the tree is checked only when the
    // disk was started afresh.
    if (o.KeepDisk) return;
    // The disk was started afresh: nothing else may lie in its folder but the
    // part file that command 23 prepared for the next report, still empty.
    const fs::path disk = archiveDir / res.DiskFolder;
    const std::string nextPart = res.PartFileAfterDiskKey ? Fmt("%04u.txt", res.PartFileAfterDiskKey) : "";
    // Directories are skipped, so the date folders pass; the root report lies outside the disk
    // folder and is never walked. With no disk key, nextPart is empty and matches no file name.
    for (const auto& e : fs::recursive_directory_iterator(disk)) {
        if (!e.is_regular_file() || expected.count(fs::weakly_canonical(e.path()))) continue;
        if (e.path().parent_path() == disk && e.path().filename() == nextPart && e.file_size() == 0) continue;
        throw SimError("archive: tree of " + disk.string(), "only the stored items",
                       "also " + e.path().string());
    }
}

void WaitForArchiver(LinkClient& link, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const std::string step = "waiting for the archiver (command 1)";
    // The do-while sends at least one request even when limit is zero; an empty Exchange result
    // leads to another try, but the first answer must be a valid clock reply or ReadClockReply
    // throws.
    do {
        if (auto r = link.Exchange(RequestBuilder::GetDateTime(), step)) {
            ReadClockReply(*r, step);
            return;
        }
    } while (std::chrono::steady_clock::now() < end);
    // The limit is printed in whole seconds, truncated: 1500 ms shows as 1 s.
    throw SimError(step, "an answer within " + std::to_string(limit.count() / 1000) + " s", "nothing");
}
