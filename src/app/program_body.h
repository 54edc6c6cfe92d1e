#pragma once
// The program body of the tray application: the single-instance check, the
// application object, the tray window, the event loop and the order of the end.
#include "platform/instance_record.h"

#include <filesystem>
#include <string>

class QApplication;
class TSingleInstance;

// What the command line chose.
struct TAppArguments {
    std::filesystem::path Registry; // --registry FILE; empty: the default store
};

// The single-instance key of the program. The lock file and the socket in the
// user's runtime folder are named after it with every "|" removed.
inline constexpr const char* kInstanceKey = kSingleInstanceKey.data();

// main(): parses the command line, refuses a second instance (asking the first
// to come forward; exit code 0), then runs the tray application.
int RunBrantovel(int argc, char** argv);

// The part after the application object exists: builds the tray window, runs
// the event loop while the tray window does not ask to end, and tears down in
// order (the archiver before the settings). Returns the exit code: 0 after
// "Zakończ" or SIGTERM/SIGINT, 1 when the archive folder was missing at start.
int RunTrayApplication(QApplication& app, TSingleInstance& instance, const TAppArguments& args);
