/*
 * Gives each archiver test a TQor_Arhiver built on a temporary folder and a FakeComPort, with the
 * device check and clock answered from fields guarded by the fixture's mutex. Tests set
 * throwOnOpen, hangupsWithinOpen, trace or present before calling Start, because Start reads them
 * while it builds the parameters and the archiver. Events the archiver raises are appended through
 * Record, which wakes cv. Tests read the events with Copy or block on them with WaitFor. TearDown
 * destroys the archiver first.
 */
#pragma once
// An archiver wired to an in-memory port, with its events recorded.
#include "fake_com_port.h"
#include "link/TQor_Arhiver_class.h"
#include "link_frame_bytes.h"
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ArhiverTest : public ::testing::Test {
  protected:
    static constexpr const char* kPort = "/dev/ttyFAKE0";

    // Builds the archiver; tests adjust the fields below first when they need to.
    void Start() {
        TSettingsEnv env;
        env.RegistryFile = dir.path() / "registry.reg";
        env.DefaultArchiveDir = dir.path();
        params = std::make_unique<TQor_Params>(env);
        params->fComPort = kPort;

        TQor_ArhiverOptions o;
        // Each call points port at the port it builds, and copies the failure flags as they stand
        // at that moment.
        o.PortFactory = [this] {
            auto p = std::make_unique<FakeComPort>();
            p->ThrowOnOpen = throwOnOpen;
            p->HangupWithinNextOpens = hangupsWithinOpen;
            port = p.get();
            return std::unique_ptr<TCustomComPort>(std::move(p));
        };
        // present is read under m because tests change it while the archiver may be re-checking
        // the device on its own thread.
        o.IsComPort = [this](const std::string& name) {
            std::lock_guard lk(m);
            return present && name == kPort;
        };
        // The archiver's time comes only from now, so tests can set it under m and get exact reply
        // bytes.
        o.Clock = [this] {
            std::lock_guard lk(m);
            return now;
        };
        o.WatchDevices = false;
        o.AutoRxTimer = false;
        o.OnNewState = [this](int s) { Record(states, s); };
        o.OnSpeedMark = [this](int i) { Record(marks, i); };
        o.OnDevChange = [this] { Record(devChanges, 1); };
        o.OnError = [this](const std::string& e) { Record(errors, e); };
        // Trace is left unset unless trace was true before Start, so traceLines stays empty
        // otherwise.
        if (trace) o.Trace = [this](std::string_view line) { Record(traceLines, std::string(line)); };
        arch = std::make_unique<TQor_Arhiver>(*params, std::move(o));
    }

    // The callbacks use m, cv and the lists, which are declared after arch and so would be
    // destroyed before it; resetting arch here stops them running against destroyed members.
    void TearDown() override { arch.reset(); }

    // Sends a whole frame in one burst and returns what the archiver wrote.
    std::vector<FrameBytes> Exchange(const FrameBytes& frame) {
        // Drops writes left by earlier traffic, so only the reply to this frame is returned.
        port->TakeWrites();
        EXPECT_TRUE(port->Push(frame));
        return port->TakeWrites();
    }

    template <class T, class V> void Record(std::vector<T>& list, V value) {
        {
            std::lock_guard lk(m);
            list.push_back(value);
        }
        // Notifies after the lock is released, so a woken WaitFor can take m at once.
        cv.notify_all();
    }
    template <class T> std::vector<T> Copy(const std::vector<T>& list) {
        std::lock_guard lk(m);
        return list;
    }
    // Waits for an event raised on another thread (generous bound, no timing claim).
    template <class T> bool WaitFor(const std::vector<T>& list, std::size_t count) {
        std::unique_lock lk(m);
        // Returns false if fewer than count events arrived within 20 seconds.
        return cv.wait_for(lk, std::chrono::seconds(20), [&] { return list.size() >= count; });
    }

    TempDir dir;
    std::unique_ptr<TQor_Params> params;
    FakeComPort* port = nullptr; // owned by the archiver
    std::unique_ptr<TQor_Arhiver> arch;

    bool throwOnOpen = false;
    int hangupsWithinOpen = 0;
    bool trace = false;

    std::mutex m;
    std::condition_variable cv;
    bool present = true;
    LocalDateTime now{2024, 2, 29, 23, 59, 58};
    std::vector<int> states, marks, devChanges;
    std::vector<std::string> errors, traceLines;
};
