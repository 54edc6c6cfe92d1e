#pragma once
// What the copy commands of brantovel-cli share.
#include <locale>
#include <string>

// The decimal separator of the user's locale (LC_NUMERIC and friends), as the
// tray's card line uses it; "." when the locale is not installed.
inline std::string UserDecimalSeparator() {
    try {
        return std::string(1, std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point());
    } catch (const std::exception&) {
        return ".";
    }
}

// This program runs no archiver: a `brantovel-cli run` or tray application in
// another process keeps its report stream open. The copy leaves part files out,
// so the disk being written is read, never changed.
