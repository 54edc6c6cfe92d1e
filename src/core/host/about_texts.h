#pragma once
// The maker's lines that the about box of every view shows.

// The copyright line, UTF-8.
inline constexpr const char* kCopyrightLine = "Copyright © 2011–2026 Kelvostra sp. z o.o.";
// The maker's web page: shown as a link, and the address that a click opens.
inline constexpr const char* kWebAddress = "https://www.kelvostra.example/brantovel";
