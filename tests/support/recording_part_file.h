#pragma once
// A PartFileControl that records what the copy tools asked of it, in order,
// and can be told to fail the reopening.
#include "common/part_file_control.h"

#include <stdexcept>
#include <string>

class RecordingPartFile : public PartFileControl {
  public:
    void ClosePartFile() override { calls += "close;"; }
    void OpenPartFile() override {
        calls += "open;";
        if (failOpen) throw std::runtime_error("part file cannot be opened");
    }
    std::string calls;
    bool failOpen = false;
};
