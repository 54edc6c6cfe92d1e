#pragma once
// What a command family of the archive works over: the settings, the report
// stream and the reply sink. A family built over a real settings object and a
// temporary archive folder runs without a port, in a test as in the archiver.
class TQor_Params;
class TReportStream;
class TReplySink;

struct TCommandContext {
    TQor_Params& Params;    // the settings object (under its own lock)
    TReportStream& Reports; // the open current report file
    TReplySink& Sink;       // where replies go (the link engine)
};
