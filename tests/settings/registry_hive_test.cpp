// The hive document on its own: the value forms it reads and writes.
#include <gtest/gtest.h>

#include "settings/registry_hive.h"

namespace {
const std::string kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test";

TEST(RegistryHive, TextsRoundTripThroughEveryForm) {
    // Texts with backslashes, quotes, line breaks, non-ASCII letters and a trailing backslash,
    // each of which needs escaping or a different form to survive.
    const std::string texts[] = {"", "C:\\dir\\", "say \"hi\"", "line\nbreak\r\n", "zażółć 😀", "tail\\"};
    TRegistryHive hive;
    for (std::size_t i = 0; i < std::size(texts); ++i)
        hive.WriteString(kKey, "v" + std::to_string(i), texts[i]);
    // The largest 32-bit number, which is written in lower-case hex as "ffffffff".
    hive.WriteInteger(kKey, "n", 0xFFFFFFFFu);
    // A value name with a quote and a trailing backslash must be escaped as well.
    hive.WriteString(kKey, "quoted \"name\"\\", "x");
    std::string file = hive.Serialize();
    EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n\n[", 0), 0u) << file;
    EXPECT_NE(file.find("\"n\"=dword:ffffffff\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"v3\"=hex(1):"), std::string::npos) << "a line break never splits a quoted text";

    TRegistryHive back = TRegistryHive::Parse(file);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // Lookups use upper-case names, so value names match ignoring case.
        auto v = back.ReadValue(kKey, "V" + std::to_string(i));
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(v->Type, TRegDataType::rdString);
        EXPECT_EQ(v->Text, texts[i]);
    }
    EXPECT_EQ(back.ReadValue(kKey, "N")->Number, 0xFFFFFFFFu);
    EXPECT_EQ(back.ReadValue(kKey, "QUOTED \"NAME\"\\")->Text, "x");
    // Parsing and then serialising again gives the same bytes.
    EXPECT_EQ(back.Serialize(), file);
}

TEST(RegistryHive, ValueKindsAndDeletion) {
    // The text starts with a UTF-8 byte order mark, which the parser accepts.
    TRegistryHive hive = TRegistryHive::Parse("\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                                              "[" +
                                              kKey +
                                              "]\n"
                                              "@=\"default\"\n"
                                              "\"bin\"=hex:01,ff\n"
                                              "\"multi\"=hex(7):41,00,00,00,00,00\n"
                                              "\"dw\"=hex(4):0a,00,00,00\n"
                                              "; a comment\n"
                                              "\"gone\"=-\n");
    // "@" is the default value, read under the empty name.
    EXPECT_EQ(hive.ReadValue(kKey, "")->Text, "default");
    EXPECT_EQ(hive.ReadValue(kKey, "bin")->Type, TRegDataType::rdBinary);
    EXPECT_EQ(hive.ReadValue(kKey, "bin")->Bytes, (std::vector<std::uint8_t>{1, 0xFF}));
    // hex(7) is not decoded, so its type is rdUnknown.
    EXPECT_EQ(hive.ReadValue(kKey, "multi")->Type, TRegDataType::rdUnknown);
    // hex(4) is read as a little-endian number: the bytes 0a,00,00,00 give 10.
    EXPECT_EQ(hive.ReadValue(kKey, "dw")->Number, 10u);
    EXPECT_FALSE(hive.ReadValue(kKey, "gone")) << "a deletion mark is kept, not read";
    // Names come in file order; the deleted "gone" is not among them.
    EXPECT_EQ(hive.ValueNames(kKey), (std::vector<std::string>{"", "bin", "multi", "dw"}));
    // Deletion ignores case; a second delete finds nothing and returns false.
    EXPECT_TRUE(hive.DeleteValue(kKey, "BIN"));
    EXPECT_FALSE(hive.DeleteValue(kKey, "bin"));
    EXPECT_EQ(hive.Serialize().find("bin"), std::string::npos);
    EXPECT_NE(hive.Serialize().find("; a comment\n\"gone\"=-\n"), std::string::npos);
    EXPECT_FALSE(hive.KeyExists(kKey + "\\Sub"));
    hive.CreateKey(kKey + "\\Sub");
    // Keys also match ignoring case.
    EXPECT_TRUE(hive.KeyExists(kKey + "\\sub"));
}

TEST(RegistryHive, AFileWithoutLineEndAtItsEndTakesNewValues) {
    TRegistryHive hive =
        TRegistryHive::Parse("Windows Registry Editor Version 5.00\n\n[" + kKey + "]\n\"a\"=\"1\"");
    // The last line had no line end, so one is added before the new value. The new sub key follows
    // after a blank line.
    hive.WriteString(kKey, "b", "2");
    hive.WriteString(kKey + "\\Sub", "c", "3");
    EXPECT_EQ(hive.Serialize(), "Windows Registry Editor Version 5.00\n\n[" + kKey +
                                    "]\n\"a\"=\"1\"\n\"b\"=\"2\"\n\n[" + kKey + "\\Sub]\n\"c\"=\"3\"\n");
}

// A damaged line is an error that names it: reading on would give the
// setting its default in silence (a cut archive path became the default folder).
TEST(RegistryHive, DamagedLinesAreErrorsNamingTheirLine) {
    const std::string head = "Windows Registry Editor Version 5.00\n\n[" + kKey + "]\n\"a\"=\"1\"\n";
    // "dword:123456789" has nine hex digits, one more than 32 bits allow.
    const std::string lines[] = {
        "\"Archives\"=\"/srv/arch/",     // text cut short
        "\"Archives\"=\"/srv/arch/\"x",  // something after the text
        "\"n\"=dword:xyz",               // no number
        "\"n\"=dword:123456789",         // more than 32 bits
        "\"b\"=hex:0g",                  // no hex byte
        "\"b\"=hex:01,\\",               // a continuation running into the next value
        "\"Archives",                    // a name cut short
        "[HKEY_LOCAL_MACHINE\\SOFTWARE", // a key cut short
        "garbage",
    };
    for (const std::string& line : lines) {
        try {
            TRegistryHive::Parse(head + line + "\n\"z\"=\"2\"\n");
            ADD_FAILURE() << line << " was taken";
        } catch (const ERegistrySyntax& e) {
            EXPECT_EQ(e.Line(), 5u) << line;
        }
    }
    // A value line with no key above it is refused.
    EXPECT_THROW(TRegistryHive::Parse("Windows Registry Editor Version 5.00\n\"a\"=\"1\"\n"), ERegistrySyntax)
        << "a value outside any key";
}

TEST(RegistryHive, TextThatIsNoHiveIsRefused) {
    // A "REGEDIT4" header and a file with no header at all are refused, while text of only white
    // space parses.
    EXPECT_THROW(TRegistryHive::Parse("REGEDIT4\n"), ERegistryException);
    EXPECT_THROW(TRegistryHive::Parse("\"a\"=\"b\"\n"), ERegistryException);
    EXPECT_NO_THROW(TRegistryHive::Parse(" \n"));
}
} // namespace

// A string read from the system's registry: the terminator and any NUL padding
// go, and so does a stray odd byte; NULs inside the text stay.
TEST(RegistryHive, Utf16TerminatorIsDropped) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        Bytes in, out;
    };
    // Each case is the input bytes and the result. Trailing zero units and a lone terminator go,
    // and so does an odd final byte. A zero unit followed by more text stays.
    for (const Case& c :
         {Case{{}, {}}, Case{{0, 0}, {}}, Case{{'a', 0, 0, 0}, {'a', 0}},
          Case{{'a', 0, 0, 0, 0, 0}, {'a', 0}}, Case{{'a', 0, 0, 0, 'b', 0}, {'a', 0, 0, 0, 'b', 0}},
          Case{{'a', 0, 'b'}, {'a', 0}}, Case{{'a', 0, 'b', 0, 0}, {'a', 0}}}) {
        EXPECT_EQ(WithoutUtf16Terminator(c.in), c.out);
    }
}
