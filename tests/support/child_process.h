#pragma once
// A program of the project started by a test: its arguments, its standard
// error captured to a file, signals, and its exit status.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class ChildProcess {
  public:
    // Starts `program` with `args`; standard output and error go to `stderrFile`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& stderrFile);
    ~ChildProcess(); // kills a child still running

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Signal(int signal);
    // Waits for the child to end; returns its exit code, 128 + signal when a
    // signal ended it, or -1 on time-out.
    int Wait(std::chrono::milliseconds timeout);
    // Whether the child is still running.
    bool Running();
    // The captured output so far.
    std::string Output() const;

  private:
    int pid_ = -1;
    int status_ = -1;
    std::filesystem::path stderrFile_;
};
