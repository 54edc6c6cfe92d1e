#pragma once
// A ReportStreamControl that records what the copy tools asked of it, in order,
// and can be told to fail the reopening.
#include "common/report_stream_control.h"

#include <stdexcept>
#include <string>

class RecordingReportStream : public ReportStreamControl {
  public:
    void ClosePartFile() override { calls += "close;"; }
    void OpenPartFile() override {
        calls += "open;";
        if (failOpen) throw std::runtime_error("report stream cannot be reopened");
    }
    std::string calls;
    bool failOpen = false;
};
