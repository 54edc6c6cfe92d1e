#pragma once
// The one error the simulator raises: the archiver's answer differed from what
// the printer expects, or the line failed. It names the step, what was expected
// and what arrived, so a failed run can be read without a trace.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

class SimError : public std::runtime_error {
  public:
    SimError(std::string step, std::string expected, std::string received);

    const std::string& Step() const { return step_; }
    const std::string& Expected() const { return expected_; }
    const std::string& Received() const { return received_; }

  private:
    std::string step_, expected_, received_;
};

// "02 01 80 09 00 ..." - bytes as the trace and the error messages show them.
std::string HexBytes(std::span<const std::uint8_t> bytes);
