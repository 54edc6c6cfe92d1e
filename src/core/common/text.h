#pragma once
// Text helpers shared by every layer.
//
// Texts in memory are UTF-8. Texts that travel on the link or go into archive
// files are 8-bit "ANSI" text in the windows-1250 code page; they are kept as
// raw bytes in std::string and converted only where a person sees them or
// where they become part of a file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text with `c` appended, unless it is empty or already ends with `c`.
std::string AddLastChar(std::string_view text, char c);

// A fixed-width link field read up to its first NUL, never beyond `width` bytes.
std::string ReadField(const std::uint8_t* field, std::size_t width);

// windows-1250 bytes to UTF-8 and back. Characters that windows-1250 cannot
// hold become '?' on the way back, as the platform's conversion does.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// Appends one code point to a UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
// Decodes the UTF-8 sequence at s[i] (i < s.size()) and moves i past it. A byte
// that starts no sequence, a sequence cut short (it ends before the byte that
// cannot continue it), a surrogate and a value above U+10FFFF decode as
// U+FFFD.
char32_t DecodeUtf8(std::string_view s, std::size_t& i);
// The first `count` characters of a UTF-8 text (a letter such as "ż" is one).
std::string_view Utf8Prefix(std::string_view s, std::size_t count);

// ASCII-only case mapping (the archive's names are ASCII in practice; other
// bytes are left unchanged).
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool EndsWithIgnoreCase(std::string_view text, std::string_view tail);

// Only ASCII digits, at least one.
bool AllDigits(std::string_view s);

// Decimal integer with an optional sign, nothing else (no blanks, no hex).
// Returns false when the text is not such a number or does not fit 32 bits.
bool TryStrToInt(std::string_view s, std::int32_t& out);
