#pragma once
// The archiver as the end-to-end tests run it: a real TQor_Arhiver in this
// process, its real TComPort opened on the slave side of a simulator's pty,
// the archive and the settings hive in temporary folders. The test plays the
// printer through Link() (the simulator's link client), or runs a whole
// session with RunSession(Link(), ...), and then looks at the archive.
//
// Header-only so that test programs without an end-to-end need do not link
// the archiver.
#include "link/TQor_Arhiver_class.h"
#include "link_client.h"
#include "session.h"
#include "sim_transport.h"
#include "temp_settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class ArchiverHarness {
  public:
    struct Options {
        // The PC clock command 1 reports; empty: the real one.
        std::function<LocalDateTime()> Clock;
        // FFreeDiskSpace of the settings, units of 1,000,000 bytes.
        std::int32_t FreeDiskSpace = 0;
        // The printer's time-outs; the defaults keep fault tests short.
        LinkOptions Link = FastLink();
        // Keep the archiver's frame trace (see TraceLines).
        bool Trace = true;
    };

    // Time-outs that still leave the archiver's 200 ms inter-character timeout
    // room, including under the sanitizers.
    static LinkOptions FastLink() {
        LinkOptions o;
        o.ReplyTimeout = std::chrono::milliseconds(1500);
        o.Quiet = std::chrono::milliseconds(350);
        o.PollInterval = std::chrono::milliseconds(2);
        return o;
    }

    ArchiverHarness() : ArchiverHarness(Options{}) {}
    explicit ArchiverHarness(Options options) : options_(std::move(options)), line_(SimTransport::OpenPty()) {
        params_ = std::make_unique<TQor_Params>(settings_.Env());
        {
            std::lock_guard lock(params_->SettingsLock);
            params_->fComPort = line_->PeerPath();
            params_->FFreeDiskSpace = options_.FreeDiskSpace;
            params_->WriteParams();
        }
        link_ = std::make_unique<LinkClient>(*line_, options_.Link);
        Start();
    }

    ~ArchiverHarness() { archiver_.reset(); }

    // Ends the archiver and builds it again over the same settings and pty, as
    // a restart of the program does.
    void Restart() {
        archiver_.reset();
        params_->ReadParams();
        Start();
    }

    SimTransport& Line() { return *line_; }
    LinkClient& Link() { return *link_; }
    TQor_Arhiver& Archiver() { return *archiver_; }
    TQor_Params& Params() { return *params_; }
    std::filesystem::path ArchiveDir() const { return settings_.ArchiveDir(); }

    // The archiver's trace lines so far ("rx ..." / "tx ...") and its error texts.
    std::vector<std::string> TraceLines() const {
        std::lock_guard lock(traceLock_);
        return trace_;
    }

  private:
    void Start() {
        TQor_ArhiverOptions o;
        o.WatchDevices = false;
        if (options_.Clock) o.Clock = options_.Clock;
        if (options_.Trace)
            o.Trace = [this](std::string_view line) {
                std::lock_guard lock(traceLock_);
                trace_.emplace_back(line);
            };
        o.OnError = [this](const std::string& text) {
            std::lock_guard lock(traceLock_);
            trace_.push_back("error " + text);
        };
        archiver_ = std::make_unique<TQor_Arhiver>(*params_, std::move(o));
        if (!archiver_->PortConnected())
            throw std::runtime_error("the archiver did not open " + line_->PeerPath() + ": " +
                                     params_->fComError);
    }

    Options options_;
    TempSettings settings_;
    std::unique_ptr<SimTransport> line_;
    std::unique_ptr<TQor_Params> params_;
    std::unique_ptr<LinkClient> link_;
    std::unique_ptr<TQor_Arhiver> archiver_;
    mutable std::mutex traceLock_;
    std::vector<std::string> trace_;
};
