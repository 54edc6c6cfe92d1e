#pragma once
// How the archive reading commands name items on the command line.
#include "archive/archive_reader.h"

#include <cstdio>
#include <string>

inline std::string ItemKindWord(ArchiveItemKind kind) {
    switch (kind) {
    case ArchiveItemKind::RootReport:
        return "root-report";
    case ArchiveItemKind::Report:
        return "report";
    case ArchiveItemKind::PartFile:
        return "part-file";
    case ArchiveItemKind::Label:
        return "label";
    case ArchiveItemKind::DiskKey:
        return "disk-key";
    }
    return "item";
}

// "ABC 12345678  007  2012-02-25  report 0025", with "-" for what an item
// has not (a root report has no disk, only stored reports have a date).
inline std::string ItemLine(const ArchiveItem& item) {
    char disk[16] = "-  ";
    if (item.Disk != 0) std::snprintf(disk, sizeof disk, "%.3u", item.Disk);
    char number[16];
    std::snprintf(number, sizeof number,
                  item.Kind == ArchiveItemKind::Label || item.Kind == ArchiveItemKind::DiskKey ? "%.3u"
                                                                                               : "%.4u",
                  item.Number);
    return item.Printer + "  " + disk + "  " + (item.Date ? FormatIsoDate(*item.Date) : "-         ") + "  " +
           ItemKindWord(item.Kind) + " " + (item.Kind == ArchiveItemKind::RootReport ? "0000" : number);
}
