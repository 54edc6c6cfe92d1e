/*
 * Converts between the UTF-8 text the program holds and windows-1250 bytes, and provides ASCII
 * case and number helpers. AnsiToUtf8 maps each byte through kCp1250High and encodes it with
 * AppendUtf8. Utf8ToAnsi walks the text with DecodeUtf8 and searches the same table in reverse.
 * Utf8Prefix counts characters with the same decoder. The case-insensitive comparisons compare
 * AsciiUpper copies.
 */
#include "common/text.h"

#include <algorithm>
#include <charconv>

namespace {
// Code points of windows-1250 bytes 0x80..0xFF. The five bytes the code page
// leaves unused map to the C1 control of the same number, so that every byte
// survives a round trip.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

} // namespace

char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The count of continuation bytes comes from the lead byte. A lone continuation byte
    // (0x80..0xBF) and 0xF8 or above start nothing.
    const int extra = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return kReplacementCharacter;
    // 0x3F >> extra keeps only the lead byte's payload bits. For "ż" (C5 BC), extra is 1, so cp
    // starts at 0x05 and becomes (0x05 << 6) | 0x3C = 0x17C.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A sequence cut short ends before the byte that cannot continue it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kReplacementCharacter;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementCharacter;
    return cp;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t count) {
    std::size_t end = 0;
    // Each call moves end past one whole sequence, even a bad one, so the prefix never splits a
    // character. A count above the character count returns all of s.
    for (std::size_t taken = 0; end < s.size() && taken < count; ++taken)
        DecodeUtf8(s, end);
    return s.substr(0, end);
}

void AppendUtf8(std::string& out, char32_t cp) {
    // The branch is chosen by how many bits the code point needs. For example, 0x17C takes the
    // two-byte branch and gives C5 BC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string AddLastChar(std::string_view text, char c) {
    std::string out(text);
    // Only the last character is checked, so "a//" stays as it is.
    if (!out.empty() && out.back() != c) out += c;
    return out;
}

std::string ReadField(const std::uint8_t* field, std::size_t width) {
    std::size_t n = 0;
    // A field with no NUL yields all `width` bytes.
    while (n < width && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        auto b = static_cast<unsigned char>(ch);
        // Each byte becomes exactly one code point, so no input byte is lost or merged.
        AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kCp1250High[b - 0x80]));
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Malformed input decodes as U+FFFD. The table does not hold it, so it becomes '?'.
        const char32_t cp = DecodeUtf8(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        // This is a linear search of all 128 entries for each non-ASCII character, and the first
        // match wins.
        for (int k = 0; k < 128; ++k) {
            if (kCp1250High[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The size test avoids building the uppercase copies when the lengths already differ.
    return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && EqualsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

bool AllDigits(std::string_view s) {
    // An empty text is not all digits.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TryStrToInt(std::string_view s, std::int32_t& out) {
    if (s.empty()) return false;
    std::size_t start = (s[0] == '+') ? 1 : 0; // from_chars takes '-' but not '+'
    // A lone "+" and "+-5" are refused here. Without this check, from_chars would accept the '-'
    // after the skipped '+'.
    if (start == 1 && (s.size() == 1 || s[1] == '-')) return false;
    auto* first = s.data() + start;
    auto* last = s.data() + s.size();
    std::int32_t v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, 10);
    // An out-of-range value sets ec, and trailing text such as "12a" leaves ptr short of last. In
    // both cases `out` is left untouched.
    if (ec != std::errc() || ptr != last) return false;
    out = v;
    return true;
}
