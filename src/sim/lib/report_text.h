#pragma once
// Deterministic content for the simulated printer: the same number always
// gives the same report text, label text and printer keys, so a run can be
// repeated and its archive checked byte for byte.
#include "common/TQor_Date.h"
#include "request_builder.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A fake receipt in windows-1250 (Polish letters included), never a NUL.
// `minSize` 0 gives the receipt's natural size (a few hundred bytes to about
// 2 KiB depending on the number); otherwise items are added until the text
// has at least that many bytes.
std::string ReportText(unsigned number, std::size_t minSize = 0);
std::string LabelText(std::string_view printer, unsigned disk, unsigned label);

// 24 bytes the printer would compute for an item; `kind` keeps reports,
// labels and disks apart.
enum class KeyKind : unsigned { Report = 1, Label = 2, Disk = 3 };
TPrinterKey PrinterKey(KeyKind kind, unsigned number);

// The text cut into blocks of at most `blockSize` bytes.
std::vector<std::string_view> SplitBlocks(std::string_view text, std::size_t blockSize = kMaxTextBlock);

// The date `days` calendar days after `date`.
TQor_Date AddDays(TQor_Date date, unsigned days);

// "ETYKIETA_001.TXT"
std::string LabelName(unsigned label);
