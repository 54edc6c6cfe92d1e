// zaltro-sim: plays the fiscal printer's side of the serial link against the
// archiver - a whole disk session, a speed change and line faults on demand -
// and checks every answer and, optionally, the archive folder left behind.
#include "link_client.h"
#include "session.h"
#include "sim_error.h"
#include "sim_transport.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

namespace {

// Returns true only for a full date with nothing after the day: sscanf returns 3, so "2012-02-25x"
// (4 fields) fails. The widths bound the numbers (y ≤ 9999, m and d ≤ 99), so the narrowing casts
// cannot wrap. One-digit parts pass, so "2012-2-5" gives 2012, 2, 5. `date` is written before the
// calendar and year checks, so it may hold a rejected value when false is returned.
bool ParseDate(const std::string& text, TQor_Date& date) {
    unsigned y, m, d;
    char tail;
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &tail) != 3) return false;
    date =
        TQor_Date{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    return IsCalendarDate(date) && y >= 2009 && y <= 2200;
}

} // namespace

// Exit status is 0 for a passed session (and archive check when asked), 1 for the first SimError,
// and 2 for arguments this code rejects. CLI11_PARSE returns its own status on --help or a parse
// error.
int main(int argc, char** argv) {
    CLI::App app{
        "zaltro-sim - the ZALTRO 57DU printer's side of the archive link.\n"
        "Without --port it creates a pseudo terminal and prints its path; start the archiver on it,\n"
        "for example: brantovel-cli run --port <path>. The pseudo terminal mode is Linux-only:\n"
        "on Windows name a COM port with --port (e.g. COM3). Then it runs one disk session:\n"
        "command 1, open the disk (2), the reports (3, 4, 5 and polls, 6), the root report, a disk\n"
        "label (19, 20, 21 and polls, 18), verification (7), the disk key (23, 9 and polls, 25, 10).\n"
        "Every answer is checked; the first that differs ends the run with exit status 1 and a\n"
        "message naming the step, the expected and the received bytes."};
    // The defaults give a session without --port, --printer or --date: pty line, printer "ABC
    // 12345678", first report dated 2012-02-25.
    std::string port, printer = "ABC 12345678", fault = "none", archive, date = "2012-02-25";
    unsigned speed = 9600, reports = 3, mode = 0, disk = 1, label = 1, reportSize = 0;
    // speedIndex -1 means no speed change. Any value given must pass the 0..4 range check of its
    // option.
    int speedIndex = -1, replyMs = 1000, attempts = 3, connectS = 60;
    bool keep = false, noRoot = false, noLabel = false, noVerify = false, noDiskKey = false, trace = false;

    app.add_option("--port", port,
                   "serial device to use instead of a new pseudo terminal (a cable to the PC): "
                   "a tty such as /dev/ttyUSB0, or on Windows a COM port such as COM3; "
                   "required on Windows");
    app.add_option("--baud", speed, "line speed of --port at start")->capture_default_str();
    app.add_option("--printer", printer, "printer number, 12 characters")->capture_default_str();
    app.add_option("--disk", disk, "disk number 1-999")->capture_default_str();
    app.add_flag("--keep", keep,
                 "keep an existing disk folder (keep flag of command 2) instead of wiping it");
    app.add_option("--reports", reports, "number of reports 1..N to store")->capture_default_str();
    app.add_option("--mode", mode, "report mode: 0 or 1 (written in place), 2 (part files)")
        ->capture_default_str();
    app.add_option("--date", date, "date of report 1, YYYY-MM-DD; four reports per day")
        ->capture_default_str();
    app.add_option("--report-size", reportSize, "minimal report size in bytes (0: each receipt's own size)");
    app.add_option("--label", label, "disk label number 1-999")->capture_default_str();
    app.add_flag("--no-root", noRoot, "skip the root report (number 0)");
    app.add_flag("--no-label", noLabel, "skip the disk label");
    app.add_flag("--no-verify", noVerify, "skip the verification with command 7");
    app.add_flag("--no-disk-key", noDiskKey, "skip the disk key (commands 23, 9, 25, 10)");
    app.add_option("--speed-index", speedIndex,
                   "change the line speed after command 1 (165, 166): 0=9600 ... 4=115200")
        ->check(CLI::Range(0, 4));
    app.add_option("--fault", fault,
                   "fault on the first block of each report: none, checksum (expects FE, resends), "
                   "drop (3 bytes lost: no answer, resends), slow (one byte at a time), "
                   "pause (a gap over 200 ms inside the frame: no answer, resends)")
        ->capture_default_str();
    app.add_option("--archive", archive,
                   "afterwards check this archive folder: tree, files byte for byte, key files");
    app.add_option("--reply-timeout", replyMs, "the printer's wait for a reply, ms")->capture_default_str();
    app.add_option("--attempts", attempts, "tries of a request that gets no answer")->capture_default_str();
    app.add_option("--connect-timeout", connectS, "seconds to wait for the archiver to answer at all")
        ->capture_default_str();
    app.add_flag("--trace", trace, "print every frame in hex on stderr");
    // On --help or bad arguments this returns from main before any line is opened.
    CLI11_PARSE(app, argc, argv);

    SessionOptions o;
    o.Printer = printer;
    // disk and label are narrowed to 16 bits as given.
    o.Disk = static_cast<std::uint16_t>(disk);
    o.KeepDisk = keep;
    o.Reports = reports;
    o.Mode = static_cast<std::uint8_t>(mode);
    o.ReportSize = reportSize;
    o.LabelNumber = static_cast<std::uint16_t>(label);
    o.RootReport = !noRoot;
    o.Label = !noLabel;
    o.Verify = !noVerify;
    o.DiskKey = !noDiskKey;
    // Left untouched without --speed-index, so the session keeps SessionOptions' own default.
    if (speedIndex >= 0) o.SpeedIndex = static_cast<std::uint8_t>(speedIndex);
    // An unknown name gets no value back from ParseFault and ends the run with status 2, before
    // any line is opened.
    auto f = ParseFault(fault);
    if (!f) {
        std::cerr << "zaltro-sim: unknown fault \"" << fault << "\" (none, checksum, drop, slow, pause)\n";
        return 2;
    }
    o.InjectedFault = *f;
    if (!ParseDate(date, o.FirstDate)) {
        std::cerr << "zaltro-sim: --date needs a date YYYY-MM-DD from 2009 to 2200, not \"" << date << "\"\n";
        return 2;
    }

    // Checked before opening anything. A run on Windows without --port ends with status 2 and this
    // hint, not with OpenPty's SimError and status 1.
    if (port.empty() && !SimTransport::HasPty()) {
        std::cerr << "zaltro-sim: this system has no pseudo terminals; name the serial port with --port "
                     "(e.g. --port COM3)\n";
        return 2;
    }

    try {
        // --baud only reaches a real device; a pty has no speed.
        auto line = port.empty() ? SimTransport::OpenPty() : SimTransport::OpenDevice(port, speed);
        // The slave path goes to stdout and std::endl flushes it, so a script reading stdout can
        // start the archiver on it while WaitForArchiver below is already waiting.
        if (line->IsPty()) std::cout << line->PeerPath() << std::endl;
        LinkOptions lo;
        lo.ReplyTimeout = std::chrono::milliseconds(replyMs);
        lo.Attempts = attempts;
        if (trace) lo.Trace = &std::cerr;
        LinkClient link(*line, lo);
        // Gives the archiver up to connectS seconds to answer at all; after that the session's own
        // reply timeout and attempts apply.
        WaitForArchiver(link, std::chrono::seconds(connectS));
        SessionResult result = RunSession(link, o);
        // Runs only after a session that threw nothing, and uses its result to know what the
        // folder should hold.
        if (!archive.empty()) CheckArchive(archive, o, result);
        std::cout << result.Summary(o) << (archive.empty() ? "" : "; archive checked") << std::endl;
        return 0;
    } catch (const SimError& e) {
        std::cerr << "zaltro-sim: failed at " << e.what() << '\n';
        return 1;
    }
}
