#pragma once
// The number of the printer every simulated session talks to: three letters,
// a space (a '_' in the archive's folder names) and eight digits.
inline constexpr const char* kPrinter = "ABC 12345678";
