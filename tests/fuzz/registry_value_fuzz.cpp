// The desktop folder's registry value with any type and any bytes, with or
// without a terminator or zero bytes inside, and changed between the lookup's
// two queries: the lookup gives a text it was entitled to, or raises the
// registry error, and leaves no key open.

#include "archive/shell_folder.h"
#include "fuzz/expect.h"
#include "fuzz/fuzz_input.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/registry_calls.h"
#include "platform/win/machine.h"
#include "platform/win/registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// REG_SZ is listed twice, so string values come up more often than any other type.
constexpr DWORD kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_NONE};

// Count only bounds the modulo below; it is never a change itself.
enum class Change : std::uint8_t { None, NewValue, ValueRemoved, KeyRemoved, AccessDenied, Count };

DWORD TypeOf(fuzzing::FuzzInput& in) {
    const std::uint8_t pick = in.Take<std::uint8_t>();
    // Picks from 0xF0 on, 16 of 256, take a raw DWORD from the input instead, so type numbers
    // outside the list reach the lookup too.
    return pick < 0xF0 ? kTypes[pick % std::size(kTypes)] : in.Take<DWORD>();
}

// A length from 0 to 1023 bytes; Bytes gives fewer when the input runs out.
std::vector<std::uint8_t> DataOf(fuzzing::FuzzInput& in) { return in.Bytes(in.Take<std::uint16_t>() % 1024); }

// The text a value holds up to its first zero byte.
std::string TextOf(const std::vector<std::uint8_t>& data) {
    std::string text(data.begin(), data.end());
    // With no zero byte, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::FuzzInput in(data, size);
    win::Machine machine;
    win::RegistryEditor registry = machine.Regedit();
    const DWORD type = TypeOf(in);
    const std::vector<std::uint8_t> first = DataOf(in);
    const auto change = static_cast<Change>(in.Take<std::uint8_t>() % static_cast<std::uint8_t>(Change::Count));
    const DWORD second_type = TypeOf(in);
    const std::vector<std::uint8_t> second = DataOf(in);

    registry.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", type, first);
    int queries = 0;
    // The counter makes the change happen once, right after the first read, so the lookup's second
    // query meets the changed registry; later reads change nothing.
    registry.AfterEachRead([&] {
        if (++queries != 1) return;
        switch (change) {
            case Change::NewValue:
                registry.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", second_type, second);
                break;
            case Change::ValueRemoved:
                registry.RemoveValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop");
                break;
            case Change::KeyRemoved: registry.RemoveKey(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS); break;
            // Access 0 leaves the key in place but grants no right on it.
            case Change::AccessDenied: registry.SetAccess(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, 0); break;
            // Change::None lands here; Count cannot occur because the pick is taken modulo Count.
            default: break;
        }
    });

    try {
        const std::string folder = ReadShellFolder("Desktop");
        fuzzing::Expect(folder.find('\0') == std::string::npos, "the text ends at its first zero byte");
        // Unchanged, the text must be exactly the first value's; after a change it may also be
        // empty or the second value's text.
        if (change == Change::None)
            fuzzing::Expect(folder == TextOf(first), "an unchanged value gives its text");
        else
            fuzzing::Expect(folder.empty() || folder == TextOf(first) || folder == TextOf(second),
                            "the text is what a value held");
        const bool string_type = type == REG_SZ || type == REG_EXPAND_SZ;
        // Unchanged non-string data that is not empty must raise instead of giving a text; an
        // empty value of any type may give the empty text.
        fuzzing::Expect(string_type || first.empty() || change != Change::None, "only a string value gives a text");
    } catch (const ERegistryException& e) {
        // The message must be one of the lookup's two, for a wrong data type or a failed data
        // read, both naming the value.
        fuzzing::Expect(e.Message() == "Type de données incorrect pour 'Desktop'" ||
                            e.Message() == "Echec à l'obtention des données pour 'Desktop'",
                        "the registry error is one of the lookup's own");
    }
    // Checked after both outcomes, so a lookup that raises must also have closed every key it
    // opened.
    fuzzing::Expect(machine.Monitor().OpenRegistryKeys() == 0, "no key is left open");
    return 0;
}
