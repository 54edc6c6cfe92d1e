/*
 * Parses registry export text into a preamble, a list of sections and the items of each section,
 * and each of these keeps its raw lines so that Serialize rebuilds the file by plain
 * concatenation. Parse checks the header, takes the line-end style from it, joins hex continuation
 * lines and throws ERegistrySyntax on damaged lines. WriteString, WriteInteger and WriteValue all
 * go through SetValue, which finds or appends the section with SectionFor and rewrites a value's
 * raw line with ValueLine only when SameData finds a change. Key paths and value names are
 * compared with EqualsIgnoreCase. The UTF-16LE helpers at the end convert between the
 * hex(1)/hex(2) byte form and UTF-8 text.
 */
#include "settings/registry_hive.h"

#include "common/text.h"

#include <cstdio>

namespace {
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Skipped only on a line before the header, and only while nothing has been kept in the preamble
// yet.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strips blanks and both line-end characters; TrimLeft below strips only spaces and tabs, because
// a line's start never carries a line end.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// Accepts either letter case; every caller treats -1 as a parse failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text starting at s[0] == '"'; only \\ and \" are escapes, as the
// format writes them. Returns the position after the closing quote, or npos.
std::size_t ParseQuoted(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else if (c == '"') {
            return i + 1;
        } else {
            out += c;
        }
    }
    // No closing quote: every caller rejects the line.
    return std::string_view::npos;
}

// The inverse of ParseQuoted, so a"b becomes "a\"b". Line breaks are not escaped, which is why
// ValueLine never passes them here.
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Comma-separated pairs of two hex digits, with blanks allowed around the commas. For example "01,
// 02" gives {1,2}, while "1,02" fails because each byte needs exactly two digits, and "01," fails
// on the missing byte after the comma. An empty text gives zero bytes.
bool ParseHexBytes(std::string_view s, std::vector<std::uint8_t>& out) {
    out.clear();
    s = TrimLeft(TrimRight(s));
    if (s.empty()) return true;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i + 2 > s.size()) return false;
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
    }
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Lowercase pairs joined by commas without blanks or continuation lines, so a long value
        // stays on one line; buf holds two digits and the NUL.
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        if (i) out += ',';
        out += buf;
    }
    return out;
}

// Removes the UTF-16 terminator (and any padding) that survives the conversion of a hex(1) or
// hex(2) value.
std::string StripTrailingNuls(std::string s) {
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

// The data part of a value line (after "="). Returns false for what is not a
// value this store understands (such as the deletion mark "-"); such lines are kept as they are.
bool ParseData(std::string_view data, TRegValue& v) {
    // Tried in order: a quoted text, then dword:, then the hex forms. Anything else returns false,
    // which Parse turns into a syntax error unless the line is a deletion mark.
    data = TrimRight(data);
    if (!data.empty() && data.front() == '"') {
        std::size_t end = ParseQuoted(data, v.Text);
        // Anything after the closing quote makes the line no string value.
        if (end != data.size()) return false;
        v.Type = TRegDataType::rdString;
        return true;
    }
    if (data.substr(0, 6) == "dword:") {
        auto digits = data.substr(6);
        // At most eight digits, so the number fits 32 bits: "dword:0000000a" gives 10, while nine
        // digits fail.
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t n = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        v.Type = TRegDataType::rdInteger;
        v.Number = n;
        return true;
    }
    if (data.substr(0, 3) != "hex") return false;
    auto rest = data.substr(3);
    // Plain "hex:" without a type number is binary.
    int rawType = 3; // REG_BINARY
    if (!rest.empty() && rest.front() == '(') {
        auto close = rest.find(')');
        // "hex()" with no digits is rejected, and so is a type number above 0xFFFF. "hex(7)" gives
        // type 7, which falls to rdUnknown with its bytes kept.
        if (close == std::string_view::npos || close == 1) return false;
        rawType = 0;
        for (char c : rest.substr(1, close - 1)) {
            int d = HexDigit(c);
            if (d < 0) return false;
            rawType = rawType * 16 + d;
            if (rawType > 0xFFFF) return false;
        }
        rest = rest.substr(close + 1);
    }
    if (rest.empty() || rest.front() != ':') return false;
    if (!ParseHexBytes(rest.substr(1), v.Bytes)) return false;
    switch (rawType) {
    case 1: // REG_SZ
        v.Type = TRegDataType::rdString;
        v.Text = StripTrailingNuls(Utf16LeToUtf8(v.Bytes));
        break;
    case 2: // REG_EXPAND_SZ
        v.Type = TRegDataType::rdExpandString;
        v.Text = StripTrailingNuls(Utf16LeToUtf8(v.Bytes));
        break;
    case 3:
        v.Type = TRegDataType::rdBinary;
        break;
    case 4: // REG_DWORD in its byte form
        if (v.Bytes.size() != 4) return false;
        v.Type = TRegDataType::rdInteger;
        // Little-endian: 0a,00,00,00 gives 10.
        v.Number = v.Bytes[0] | (v.Bytes[1] << 8) | (v.Bytes[2] << 16) |
                   (static_cast<std::uint32_t>(v.Bytes[3]) << 24);
        break;
    default:
        v.Type = TRegDataType::rdUnknown;
        break;
    }
    // Set for every hex form, including the four known types, so SameData can compare the raw type
    // of binary and unknown values.
    v.RawType = rawType;
    return true;
}

// A whole value entry (its continuation lines already joined).
bool ParseValueEntry(std::string_view line, std::string& name, TRegValue& v) {
    // "@" is the default value, which has an empty name. Blanks may stand between the name and
    // "=".
    std::size_t pos = 0;
    if (!line.empty() && line.front() == '@') {
        name.clear();
        pos = 1;
    } else if (!line.empty() && line.front() == '"') {
        pos = ParseQuoted(line, name);
        if (pos == std::string_view::npos) return false;
    } else {
        return false;
    }
    auto rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return false;
    return ParseData(TrimLeft(rest.substr(1)), v);
}

// "name"=- : the format's mark for a deleted value; kept as it stands.
bool IsDeletionMark(std::string_view line) {
    // Reached only for lines that ParseValueEntry refused; a name with a broken quote is no mark.
    std::string name;
    std::size_t pos = 0;
    if (!line.empty() && line.front() == '@') {
        pos = 1;
    } else {
        pos = ParseQuoted(line, name);
        if (pos == std::string_view::npos) return false;
    }
    auto rest = TrimLeft(line.substr(pos));
    return !rest.empty() && rest.front() == '=' && TrimLeft(TrimRight(rest.substr(1))) == "-";
}

// The start of a bad line for an error message.
std::string Excerpt(std::string_view line) {
    // Lines longer than 80 characters are cut to 80 and followed by "...".
    constexpr std::size_t kMost = 80;
    return line.size() <= kMost ? std::string(line) : std::string(line.substr(0, kMost)) + "...";
}

// Only the fields that matter for the type are compared. A hex(1) string rewritten with the same
// text therefore compares equal, and its original line stays byte for byte.
bool SameData(const TRegValue& a, const TRegValue& b) {
    if (a.Type != b.Type) return false;
    switch (a.Type) {
    case TRegDataType::rdString:
    case TRegDataType::rdExpandString:
        return a.Text == b.Text;
    case TRegDataType::rdInteger:
        return a.Number == b.Number;
    default:
        return a.RawType == b.RawType && a.Bytes == b.Bytes;
    }
}

// Removes at most one LF and then one CR, so both "\r\n" and "\n" ends go, while other trailing
// blanks stay.
std::string_view LineContent(std::string_view raw) {
    if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    return raw;
}

// Whether the last line of a run of lines is blank.
bool LastLineBlank(std::string_view raw) {
    // For "a\n\n" the final LF is dropped, leaving "a\n"; the text after the last LF is empty, so
    // the result is true.
    if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
    auto nl = raw.rfind('\n');
    if (nl != std::string_view::npos) raw.remove_prefix(nl + 1);
    return TrimRight(raw).empty();
}
} // namespace

TRegistryHive::TRegistryHive() = default;

// A text of blanks only is kept as the whole preamble; because that preamble has no header,
// Serialize writes a fresh one instead.
TRegistryHive TRegistryHive::Parse(std::string_view text) {
    TRegistryHive hive;
    if (TrimLeft(TrimRight(text)).empty()) {
        hive.preamble_ = std::string(text);
        return hive;
    }
    // Lines with their line ends.
    std::vector<std::string_view> lines;
    // Each piece keeps its line end, so joining the raw pieces restores the text exactly; the last
    // piece may lack one.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }

    bool headerSeen = false;
    Section* section = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view raw = lines[i];
        std::string_view content = LineContent(raw);
        // Before the header, blank lines (with a BOM on the first of them) go to the preamble. The
        // first other line must be the header, so a file that is not a hive is never rewritten.
        if (!headerSeen) {
            std::string_view c = content;
            if (hive.preamble_.empty() && c.substr(0, kUtf8Bom.size()) == kUtf8Bom)
                c.remove_prefix(kUtf8Bom.size());
            if (TrimRight(c).empty()) {
                hive.preamble_ += raw;
                continue;
            }
            if (TrimRight(c) != kHeader)
                throw ERegistryException("The settings store is not a registry file");
            headerSeen = true;
            // The header's line-end style is used for every line this class later writes.
            hive.eol_ = raw.size() >= 2 && raw.substr(raw.size() - 2) == "\r\n" ? "\r\n" : "\n";
            hive.preamble_ += raw;
            continue;
        }
        std::string_view trimmed = TrimRight(content);
        // Any trimmed line that opens with '[' and closes with ']' is a key, with the inner text
        // as its path; "[-X]" therefore becomes a section whose path is "-X".
        if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
            Section s;
            s.Raw = std::string(raw);
            s.Path = std::string(trimmed.substr(1, trimmed.size() - 2));
            hive.sections_.push_back(std::move(s));
            section = &hive.sections_.back();
            continue;
        }
        // One-based, and for a joined entry it is the number of its first line.
        const std::size_t lineNumber = i + 1;
        const bool isValue = !content.empty() && (content.front() == '"' || content.front() == '@');
        // Blank lines and comments are kept; any other line that is neither a
        // key nor a value is damage (a cut or hand-edited file), and reading on
        // would silently give defaults in place of what was meant.
        if (!isValue && !trimmed.empty() && TrimLeft(trimmed).front() != ';')
            throw ERegistrySyntax(lineNumber, "neither a key, a value nor a comment: " + Excerpt(trimmed));
        // Comments and blank lines before the first key go to the preamble; a value there has no
        // key and throws.
        if (!section) {
            if (isValue)
                throw ERegistrySyntax(lineNumber, "a value before the first key: " + Excerpt(trimmed));
            hive.preamble_ += raw;
            continue;
        }
        Item item;
        item.Raw = std::string(raw);
        if (isValue) {
            // Hex data may go on over several lines, each but the last ending in '\'.
            std::string joined(trimmed);
            // Only entries holding "=hex" are continued, so a quoted text ending in a backslash is
            // never joined. Raw keeps every original line, while joined gets each continuation
            // trimmed.
            while (!joined.empty() && joined.back() == '\\' && joined.find("=hex") != std::string::npos &&
                   i + 1 < lines.size()) {
                joined.pop_back();
                ++i;
                item.Raw += lines[i];
                joined += TrimLeft(TrimRight(LineContent(lines[i])));
            }
            // A deletion mark is kept with IsValue false; lookups then skip it, and it is written
            // back unchanged.
            item.IsValue = ParseValueEntry(joined, item.Name, item.Value);
            if (!item.IsValue && !IsDeletionMark(joined))
                throw ERegistrySyntax(lineNumber, "not a value of the registry format: " + Excerpt(joined));
        }
        section->Items.push_back(std::move(item));
    }
    return hive;
}

std::string TRegistryHive::Serialize() const {
    std::string out;
    // A hive without a header in its preamble (empty or blank text) gets the header and a blank
    // line; that blank preamble itself is dropped.
    if (preamble_.find(kHeader) == std::string::npos) {
        out += kHeader;
        out += eol_;
        out += eol_;
    } else {
        out += preamble_;
    }
    for (const auto& s : sections_) {
        out += s.Raw;
        for (const auto& item : s.Items)
            out += item.Raw;
    }
    return out;
}

TRegistryHive::Section* TRegistryHive::FindSection(std::string_view keyPath) {
    for (auto& s : sections_)
        if (EqualsIgnoreCase(s.Path, keyPath)) return &s;
    return nullptr;
}

const TRegistryHive::Section* TRegistryHive::FindSection(std::string_view keyPath) const {
    for (const auto& s : sections_)
        if (EqualsIgnoreCase(s.Path, keyPath)) return &s;
    return nullptr;
}

// Needed before text is appended after a last line that had no line end, which can only be the
// file's end; otherwise the new line would join the old one.
void TRegistryHive::EnsureEndsWithLineEnd(std::string& raw) const {
    if (!raw.empty() && raw.back() != '\n') raw += eol_;
}

TRegistryHive::Section& TRegistryHive::SectionFor(std::string_view keyPath) {
    if (auto* s = FindSection(keyPath)) return *s;
    // The new key follows a blank line, as the format separates keys.
    std::string* last = &preamble_;
    // The new key goes after the last raw text in file order: the last item, the last key line, or
    // the preamble.
    if (!sections_.empty())
        last = sections_.back().Items.empty() ? &sections_.back().Raw : &sections_.back().Items.back().Raw;
    Section s;
    // In a hive without a header, the preamble (empty or blank) is replaced by the header and one
    // blank line, so no second blank line is added.
    if (last == &preamble_ && preamble_.find(kHeader) == std::string::npos) {
        preamble_ = std::string(kHeader) + eol_ + eol_;
    } else {
        EnsureEndsWithLineEnd(*last);
        // With "\n" ends and a preamble of "header\n\n", the last line is already blank, so the
        // new key's Raw is just "[K]\n".
        if (!LastLineBlank(*last)) s.Raw = eol_;
    }
    s.Raw += "[" + std::string(keyPath) + "]" + eol_;
    sections_.push_back(std::move(s));
    sections_.back().Path = std::string(keyPath);
    // The reference is valid only until another section is appended, because push_back may move
    // the vector.
    return sections_.back();
}

void TRegistryHive::WriteValue(std::string_view keyPath, std::string_view name, const TRegValue& value) {
    SetValue(keyPath, name, value);
}

std::vector<std::string> TRegistryHive::KeyPaths() const {
    std::vector<std::string> paths;
    for (const auto& s : sections_)
        paths.push_back(s.Path);
    return paths;
}

bool TRegistryHive::KeyExists(std::string_view keyPath) const {
    return FindSection(keyPath) != nullptr;
}

void TRegistryHive::CreateKey(std::string_view keyPath) {
    SectionFor(keyPath);
}

// The first value whose name matches wins; deletion marks and comments are skipped.
std::optional<TRegValue> TRegistryHive::ReadValue(std::string_view keyPath, std::string_view name) const {
    const Section* s = FindSection(keyPath);
    if (!s) return std::nullopt;
    for (const auto& item : s->Items)
        if (item.IsValue && EqualsIgnoreCase(item.Name, name)) return item.Value;
    return std::nullopt;
}

// A number becomes eight lowercase hex digits, e.g. 10 becomes dword:0000000a; any other value is
// written from its Text.
std::string TRegistryHive::ValueLine(std::string_view name, const TRegValue& value) const {
    std::string line = name.empty() ? std::string("@") : Quote(name);
    line += '=';
    if (value.Type == TRegDataType::rdInteger) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value.Number));
        // The explicit length 3 puts the NUL into the set; a plain literal would end at the NUL.
        line += buf;
    } else if (value.Text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        // A line break cannot stand inside a quoted text of this format: such a
        // text goes in its UTF-16 byte form, as the format allows for any string.
        auto bytes = Utf8ToUtf16Le(value.Text);
        // The UTF-16 terminator, removed again by StripTrailingNuls when read: "a\nb" becomes
        // hex(1):61,00,0a,00,62,00,00,00.
        bytes.push_back(0);
        bytes.push_back(0);
        line += "hex(1):" + HexBytes(bytes);
    } else {
        line += Quote(value.Text);
    }
    return line + eol_;
}

void TRegistryHive::SetValue(std::string_view keyPath, std::string_view name, const TRegValue& value) {
    Section& s = SectionFor(keyPath);
    // Ends just after the last value line, so a new value goes after the existing values but
    // before trailing comments and blank lines; with no values it goes right after the key line.
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < s.Items.size(); ++i) {
        Item& item = s.Items[i];
        if (!item.IsValue) continue;
        insertAt = i + 1;
        if (!EqualsIgnoreCase(item.Name, name)) continue;
        if (!SameData(item.Value, value)) {
            // A last line without a line end stays without one, so the end of the file is not
            // changed.
            bool hadLineEnd = !item.Raw.empty() && item.Raw.back() == '\n';
            // item.Name keeps the stored letter case, not the caller's.
            item.Raw = ValueLine(item.Name, value);
            if (!hadLineEnd && i + 1 == s.Items.size()) item.Raw.resize(item.Raw.size() - eol_.size());
            item.Value = value;
        }
        return;
    }
    Item item;
    item.IsValue = true;
    item.Name = std::string(name);
    item.Value = value;
    item.Raw = ValueLine(name, value);
    // The preceding raw text must end its line before the new item follows it.
    EnsureEndsWithLineEnd(insertAt == 0 ? s.Raw : s.Items[insertAt - 1].Raw);
    s.Items.insert(s.Items.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(item));
}

void TRegistryHive::WriteString(std::string_view keyPath, std::string_view name, std::string_view text) {
    TRegValue v;
    v.Type = TRegDataType::rdString;
    v.Text = std::string(text);
    SetValue(keyPath, name, v);
}

void TRegistryHive::WriteInteger(std::string_view keyPath, std::string_view name, std::uint32_t number) {
    TRegValue v;
    v.Type = TRegDataType::rdInteger;
    v.Number = number;
    SetValue(keyPath, name, v);
}

std::vector<std::string> TRegistryHive::ValueNames(std::string_view keyPath) const {
    std::vector<std::string> names;
    if (const Section* s = FindSection(keyPath))
        for (const auto& item : s->Items)
            if (item.IsValue) names.push_back(item.Name);
    return names;
}

// Erases the whole item, continuation lines included, and only the first match; the key remains
// even when it is left empty.
bool TRegistryHive::DeleteValue(std::string_view keyPath, std::string_view name) {
    Section* s = FindSection(keyPath);
    if (!s) return false;
    for (auto it = s->Items.begin(); it != s->Items.end(); ++it) {
        if (it->IsValue && EqualsIgnoreCase(it->Name, name)) {
            s->Items.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> WithoutUtf16Terminator(std::vector<std::uint8_t> utf16) {
    std::size_t end = utf16.size();
    // Drops whole NUL pairs from the end, e.g. 41,00,00,00 becomes 41,00; an odd last byte is
    // dropped only afterwards.
    while (end >= 2 && utf16[end - 1] == 0 && utf16[end - 2] == 0)
        end -= 2;
    utf16.erase(utf16.begin() + static_cast<std::ptrdiff_t>(end), utf16.end());
    if (utf16.size() % 2 != 0) utf16.pop_back(); // a stray odd byte is no character
    return utf16;
}

std::string Utf16LeToUtf8(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    auto put = [&out](std::uint32_t cp) { AppendUtf8(out, cp); };
    // Integer division ignores an odd last byte.
    std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            std::uint32_t lo = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate, of either half, becomes U+FFFD.
        put(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    return out;
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text) {
    std::vector<std::uint8_t> out;
    auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        // DecodeUtf8 advances i past each character.
        std::uint32_t cp = DecodeUtf8(text, i);
        // The inverse of the pairing in Utf16LeToUtf8: 0x1F600 becomes D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}
