#pragma once
// Stopping a program from outside (Ctrl+C, a service manager's stop).
//
// BlockStopSignals is called in the main thread before any other thread starts,
// so that every thread inherits the block and the stop request is seen only
// where WaitForStopSignal waits for it.
#include <string>

// Blocks SIGINT and SIGTERM in the calling thread and in the threads it starts later.
void BlockStopSignals();

// Waits until SIGINT or SIGTERM arrives; returns its name ("SIGINT", "SIGTERM"),
// or an empty text when WakeStopSignalWait woke it.
std::string WaitForStopSignal();

// Lets a thread waiting in WaitForStopSignal go without a stop request: a
// program that ends by itself wakes the thread that watches for one. A wait
// that starts later returns at once.
void WakeStopSignalWait();
