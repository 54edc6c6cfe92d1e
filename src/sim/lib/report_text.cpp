/*
 * Builds repeatable test content: receipt text, label text and 24-byte keys all come from a small
 * LCG seeded from the caller's numbers, so the same inputs give the same bytes. SplitBlocks,
 * AddDays and LabelName are plain helpers for the same simulated runs.
 */
#include "report_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// A small linear congruential generator: enough to vary the content, and the
// same on every platform.
struct Lcg {
    std::uint32_t state;
    // Unsigned 32-bit arithmetic wraps modulo 2^32, which keeps the sequence the same wherever it
    // runs.
    std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
    // Uses bits 8 and up of each value, then reduces modulo n.
    unsigned Below(unsigned n) { return (Next() >> 8) % n; }
};

// windows-1250: "ł" B3, "ó" F3, "ś" 9C, "ż" BF, "ę" EA, "ą" B9, "ć" E6, "ń" F1.
const char* const kItems[] = {
    "Chleb \xBFytni 500g",
    "Mas\xB3o extra 200g",
    "Mleko 3,2% 1l",
    "Jab\xB3ka \xB3\xF3\x64zkie kg", // \x64 is "d", which would extend the escape before it
    "Kie\xB3\x62\x61sa \x9Cl\xB9ska",
    "Ser \xBF\xF3\xB3ty plastry",
    "Herbata czarna 100 tor.",
    "Kawa mielona 250g",
    "Cukier bia\xB3y 1kg",
    "M\xB9ka pszenna 1kg",
    "Woda mineralna 1,5l",
    "Sok jab\xB3kowy 1l",
    "Pomidory kg",
    "Og\xF3rki kiszone s\xB3oik",
    "Jajka L 10 szt.",
    "Ry\xBF bia\xB3y 400g",
};

} // namespace

// The item count is 3 + (number * 7) % 40, so number 1 gives 10 items. The loop keeps going past
// that while the text is shorter than minSize. Prices run from 99 to 4998 hundredths and are
// printed as whole part, comma, two digits.
std::string ReportText(unsigned number, std::size_t minSize) {
    Lcg rnd{number * 2654435761u + 17u};
    std::string t;
    char line[128];
    t += "        PARAGON FISKALNY\r\n";
    t += "  Sklep Spo\xBFywczy \"Pod Lipami\"\r\n  ul. D\xB3uga 7, 00-950 Warszawa\r\n";
    std::snprintf(line, sizeof line, "  NIP 525-000-%02u-%02u   nr wydr. %06u\r\n", number % 97, number % 89,
                  number);
    t += line;
    t += "----------------------------------------\r\n";
    const unsigned natural = 3 + number * 7 % 40;
    unsigned long total = 0;
    for (unsigned i = 0; i < natural || t.size() < minSize; ++i) {
        const char* item = kItems[rnd.Below(16)];
        unsigned qty = 1 + rnd.Below(5);
        unsigned price = 99 + rnd.Below(4900);
        total += static_cast<unsigned long>(qty) * price;
        std::snprintf(line, sizeof line, "%-26s %u x%3u,%02u %c\r\n", item, qty, price / 100, price % 100,
                      "ABC"[rnd.Below(3)]);
        t += line;
    }
    t += "----------------------------------------\r\n";
    std::snprintf(line, sizeof line, "SUMA PLN %31lu,%02lu\r\n", total / 100, total % 100);
    t += line;
    t += "  Dzi\xEAkujemy i zapraszamy ponownie\r\n";
    return t;
}

std::string LabelText(std::string_view printer, unsigned disk, unsigned label) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Etykieta no\x9Cnika %03u\r\nDrukarka %.*s, dysk %03u\r\nKopia elektroniczna\r\n", label,
                  static_cast<int>(printer.size()), printer.data(), disk);
    return line;
}

TPrinterKey PrinterKey(KeyKind kind, unsigned number) {
    // kind and number both feed the seed, so a report key and a label key with the same number
    // differ. Each key byte is the top 8 bits of one LCG step.
    Lcg rnd{static_cast<std::uint32_t>(kind) * 0x9E3779B9u ^ number * 40503u};
    TPrinterKey key{};
    for (auto& b : key)
        b = static_cast<std::uint8_t>(rnd.Next() >> 24);
    return key;
}

// The last block may be shorter than blockSize. An empty text gives no blocks.
std::vector<std::string_view> SplitBlocks(std::string_view text, std::size_t blockSize) {
    std::vector<std::string_view> blocks;
    for (std::size_t at = 0; at < text.size(); at += blockSize)
        blocks.push_back(text.substr(at, blockSize));
    return blocks;
}

// Steps one day at a time, using DaysInMonth for month lengths. 0 days returns the date unchanged,
// and 31 December plus 1 gives 1 January of the next year.
TQor_Date AddDays(TQor_Date date, unsigned days) {
    while (days--) {
        if (date.Day < DaysInMonth(date.Year, date.Month)) {
            ++date.Day;
        } else {
            date.Day = 1;
            if (++date.Month > 12) {
                date.Month = 1;
                ++date.Year;
            }
        }
    }
    return date;
}

std::string LabelName(unsigned label) {
    char name[32];
    // label % 1000 keeps three digits: 1234 gives "ETYKIETA_234.TXT".
    std::snprintf(name, sizeof name, "ETYKIETA_%03u.TXT", label % 1000);
    return name;
}
