#pragma once
// The host of a program that serves the printer link: the tray application,
// `brantovel-cli run` and the Windows tray are views over it. It owns the
// settings object and the archiver, runs the start-up checks, turns the
// archiver's events into the state a view shows, and holds the texts every
// view shows. A view draws and asks; it repeats no rule of the host.
//
// Start-up (the constructor), in this order:
//  1. the process is raised to high priority, when the setup asks for it;
//  2. the settings object reads the stored settings (values given for this
//     run only are applied to it);
//  3. the archive folder is checked (the default one is made on first use):
//     when it is missing, "Brak dostępu do folderu archiwizacji." is shown
//     and the program must end (Outcome() == NoArchiveFolder);
//  4. the archive lock is taken: when another process serves the archive,
//     its message (naming the holder) is shown and the program must end
//     (ArchiveBusy);
//  5. the archiver is built; it opens the configured port when present.
// An error in 2 or 5 is shown too; the program may then run on without the
// link (Failed): Params() or Archiver() is null, and a view offers nothing
// that needs the missing object. Every message goes through the
// UserInterface given to the constructor, on the constructor's thread.
//
// Events: the archiver raises them on its port's event thread, its loop
// thread or the caller's thread. The host passes each on at once, on that
// thread, as a plain callback; a view hands it to its own thread without
// waiting (a callback must never block: the event thread may hold the link
// lock). Callbacks are fixed at construction.
#include "common/user_interface.h"
#include "link/TQor_Arhiver_class.h"
#include "link/link_speeds.h"
#include "settings/TQor_Params_class.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class TArchiveLock;

// The state a view shows, as the tray icon's index.
inline constexpr int kStateGrey = 0;   // no dialogue yet, or the port is not open
inline constexpr int kStateYellow = 1; // the printer asked for the time
inline constexpr int kStateGreen = 2;  // the printer sent report or label data

// What a start without a printer port says once (a balloon at the tray icon),
// pointing to "Ustawienia"; a view shows it while PortChoiceNeeded().
inline constexpr std::string_view kNoPortTitle = "Nie wybrano portu drukarki";
inline constexpr std::string_view kNoPortMessage =
    "Wybierz port, do którego jest podłączona drukarka ZALTRO 57DU, w oknie „Ustawienia” z menu tej "
    "ikony. Kliknij ten komunikat, aby je otworzyć.";

// What a view learns from the host. Every member may be empty.
struct TArchiverHostEvents {
    // The state changed (or was set again): kStateGrey, kStateYellow or
    // kStateGreen. Grey comes after a device change or a settings change that
    // leaves the port closed; yellow and green when the printer's link state
    // rises (it never falls within a run).
    std::function<void(int aNewState)> OnNewState;
    // The line speed switched to speed index `aIndex` (0..4, SpeedName names it).
    std::function<void(int aIndex)> OnSpeedMark;
    // After every re-check of the port's device: whether the port is open now.
    std::function<void(bool aPortOpen)> OnDevChange;
    // The port's error text (ComPortError) became a new, non-empty text: at
    // start, after a device change or after a settings change.
    std::function<void(const std::string& aText)> OnPortError;
    // An error of the archiver for the standard error box. Empty: stderr.
    std::function<void(const std::string& aText)> OnError;
    // One line per received frame and per reply, in hex. Empty: no tracing.
    std::function<void(std::string_view aLine)> Trace;
};

// What a host is built from; tests point it at temporary folders and ptys.
struct TArchiverHostSetup {
    TSettingsEnv Settings; // where the settings live (DefaultSettingsEnv for the real ones)
    // Who serves the archive, as the archive lock names it to those refused
    // ("brantovel", "brantovel-cli run").
    std::string Holder = "brantovel";
    // Values for this run only (the command line's --port and --archive): every
    // save keeps the stored ones. Empty: the stored value.
    std::string PortForRun;
    std::string ArchiveForRun;
    // Raise the process to high priority first, where the system allows it.
    bool HighPriority = false;
    // The archiver's wiring (port factory, clock, device watch). Its events
    // are the host's: set Events instead.
    TQor_ArhiverOptions Archiver;
    TArchiverHostEvents Events;
};

class TArchiverHost {
  public:
    enum class TOutcome {
        Serving,         // the archiver runs
        NoArchiveFolder, // the archive folder is missing: the program ends
        ArchiveBusy,     // another process serves the archive: the program ends
        Failed,          // the settings or the archiver could not be made: no link
    };

    // Runs the start-up above; never throws (errors go to `ui`).
    TArchiverHost(TArchiverHostSetup setup, UserInterface& ui);
    // Frees the archiver (its port and threads end, running jobs are waited
    // for), then the archive lock, then the settings object.
    ~TArchiverHost();
    TArchiverHost(const TArchiverHost&) = delete;
    TArchiverHost& operator=(const TArchiverHost&) = delete;

    TOutcome Outcome() const { return fOutcome; }
    // The start found that the program must end (missing folder, busy archive).
    bool MustEnd() const {
        return fOutcome == TOutcome::NoArchiveFolder || fOutcome == TOutcome::ArchiveBusy;
    }

    // The settings object and the archiver; null when they could not be made
    // (or, for the archiver, when the start ended before it).
    TQor_Params* Params() const { return fParams.get(); }
    TQor_Arhiver* Archiver() const { return fArch.get(); }

    // The state a view shows now (kStateGrey ... kStateGreen).
    int State() const { return fState.load(std::memory_order_acquire); }
    bool PortConnected() const;
    // The port and the archive folder the settings name now.
    std::string PortName() const;
    std::string ArchiveDir() const;
    // Whether the settings name no printer port yet (a first start): a view
    // then says once that it is chosen in "Ustawienia".
    bool PortChoiceNeeded() const;

    // After the settings were changed and saved ("Ok" of "Ustawienia"): the
    // port is reopened under the name now set, at 9600 baud; when it is not
    // open then, the state turns grey. Returns whether the port is open.
    bool SettingsChanged();
    // Switches the line speed by speed index (the hidden speed menu).
    void SetBaudRate(int aIndex);

    // The texts every view shows.
    // The program's version, four numbers joined by "." (1.0.0.1).
    static std::string VersionText();
    // "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver."
    // followed directly by the version: the application's title and the
    // tray icon's hint.
    static std::string Title();
    // The name of speed index 0..4 ("9600" ... "115200"); "?" for any other.
    static std::string SpeedName(int aIndex);
    // The number of line speeds (speed indexes 0 .. SpeedCount() - 1).
    static constexpr int SpeedCount() { return static_cast<int>(kLinkSpeedCount); }

  private:
    void Start(TArchiverHostSetup& setup, UserInterface& ui);
    TQor_ArhiverOptions BindArchiverEvents(TQor_ArhiverOptions options);
    void SetState(int aState);
    void DeviceChecked();
    // Raises OnPortError when ComPortError holds a text not told before.
    void TellPortError();

    TArchiverHostEvents fEvents;
    std::unique_ptr<TQor_Params> fParams;
    // Held from before the archiver starts until after it ends.
    std::shared_ptr<TArchiveLock> fArchiveLock;
    std::unique_ptr<TQor_Arhiver> fArch; // declared after fParams: freed first
    TOutcome fOutcome = TOutcome::Failed;
    std::atomic<int> fState{kStateGrey};

    // The archiver as the loop thread may ask it: set once it is built,
    // cleared before it is freed (its events may come while either happens).
    mutable std::mutex fLiveLock;
    TQor_Arhiver* fLive = nullptr;

    std::mutex fPortErrorLock;
    std::string fLastPortError; // errors from before this run are not news
};
