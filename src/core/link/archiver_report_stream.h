#pragma once
// The archiver's report stream behind the copy tools' ReportStreamControl.
#include "common/report_stream_control.h"
#include "link/TQor_Arhiver_class.h"

#include <mutex>

class ArchiverReportStream final : public ReportStreamControl {
  public:
    explicit ArchiverReportStream(TQor_Arhiver& aArch) : fArch(aArch) {}
    // Under the link lock, so that no command handler writes to the report
    // stream while it is being closed or reopened.
    void ClosePartFile() override {
        std::lock_guard lock(fArch.LinkLock());
        fArch.ClosePartFile();
    }
    void OpenPartFile() override {
        std::lock_guard lock(fArch.LinkLock());
        fArch.OpenPartFile();
    }

  private:
    TQor_Arhiver& fArch;
};
