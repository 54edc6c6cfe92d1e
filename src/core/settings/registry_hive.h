#pragma once
// The settings store's document: a registry hive in the registry export text
// format ("Windows Registry Editor Version 5.00", UTF-8), held so that a save
// changes only the values this program writes. Every other line (keys and
// values of other programs, comments, value types this program does not use
// such as hex(7) or hex(b)) is kept byte for byte.
//
// Keys are sections "[HKEY_LOCAL_MACHINE\SOFTWARE\...]"; values are
//   "name"="text"           string, with \\ and \" escaped
//   "name"=dword:0000000a   32-bit number
//   "name"=hex(2):41,00,... expandable string (UTF-16LE bytes, NUL-terminated)
//   "name"=hex(1):...       string in UTF-16LE form (written for texts with line breaks)
//   "name"=hex:01,02        binary
// Key paths and value names compare without regard to (ASCII) letter case.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An error of the settings store, such as "Invalid data type for 'Archives'".
class ERegistryException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A line of a hive file that the format does not allow (a text cut short, a
// damaged number): reading stops, so that no setting silently takes its default.
class ERegistrySyntax : public ERegistryException {
  public:
    ERegistrySyntax(std::size_t line, const std::string& reason)
        : ERegistryException("line " + std::to_string(line) + ": " + reason), line_(line), reason_(reason) {}
    std::size_t Line() const { return line_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::size_t line_;
    std::string reason_;
};

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegValue {
    TRegDataType Type = TRegDataType::rdUnknown;
    std::string Text;                // rdString, rdExpandString (UTF-8)
    std::uint32_t Number = 0;        // rdInteger
    std::vector<std::uint8_t> Bytes; // rdBinary and rdUnknown data
    int RawType = -1;                // the hex(N) type number of an rdUnknown value
};

class TRegistryHive {
  public:
    // An empty hive (no keys).
    TRegistryHive();
    // Parses a hive file's text. An empty text is an empty hive; a text that
    // does not begin with the format's header throws ERegistryException, so a
    // file that is not a hive is never overwritten. Blank lines, comments (";"),
    // deletion marks ("name"=-) and value types this program does not use are
    // kept; any other line that is no key and no value throws ERegistrySyntax.
    static TRegistryHive Parse(std::string_view text);
    // The file text: unchanged lines as they were read, changed values in the
    // format's form, new keys and values appended.
    std::string Serialize() const;

    bool KeyExists(std::string_view keyPath) const;
    void CreateKey(std::string_view keyPath);

    std::optional<TRegValue> ReadValue(std::string_view keyPath, std::string_view name) const;
    // Writing creates the key when it is missing. An existing value keeps the
    // letter case of its name; its line is rewritten only when type or data change.
    void WriteString(std::string_view keyPath, std::string_view name, std::string_view text);
    void WriteInteger(std::string_view keyPath, std::string_view name, std::uint32_t number);
    // A value of any type, as read from a registry.
    void WriteValue(std::string_view keyPath, std::string_view name, const TRegValue& value);
    std::vector<std::string> ValueNames(std::string_view keyPath) const;
    // Every key of the hive, in file order.
    std::vector<std::string> KeyPaths() const;
    // Returns whether the value existed.
    bool DeleteValue(std::string_view keyPath, std::string_view name);

  private:
    struct Item {
        std::string Raw; // the lines as in the file, line ends included
        bool IsValue = false;
        std::string Name; // "" for the default value "@"
        TRegValue Value;
    };
    struct Section {
        std::string Raw; // the "[...]" line with its line end
        std::string Path;
        std::vector<Item> Items;
    };

    Section* FindSection(std::string_view keyPath);
    const Section* FindSection(std::string_view keyPath) const;
    Section& SectionFor(std::string_view keyPath);
    void SetValue(std::string_view keyPath, std::string_view name, const TRegValue& value);
    std::string ValueLine(std::string_view name, const TRegValue& value) const;
    void EnsureEndsWithLineEnd(std::string& raw) const;

    std::string preamble_; // the header line and anything before the first key
    std::vector<Section> sections_;
    std::string eol_ = "\n";
};

// UTF-16LE bytes (without BOM) to UTF-8 and back; unpaired surrogates and bad
// UTF-8 become U+FFFD.
std::string Utf16LeToUtf8(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text);

// A registry string's UTF-16LE bytes without the NUL characters at the end
// (the terminator and any padding) and without a stray odd last byte.
std::vector<std::uint8_t> WithoutUtf16Terminator(std::vector<std::uint8_t> utf16);
