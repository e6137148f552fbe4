#include "archive/shell_folder.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/registry_calls.h"

#include <vector>

namespace {

// Closes the key on every way out, a raised error included.
class OpenKey {
public:
    explicit OpenKey(HKEY Key) : FKey(Key) {}
    ~OpenKey() { RegCloseKey(FKey); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY Handle() const { return FKey; }

private:
    HKEY FKey;
};

}  // namespace

std::string ReadShellFolder(const std::string& Name) {
    HKEY Key = nullptr;
    // Read access only: an account that may only read the key still finds
    // its desktop.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, 0, KEY_READ, &Key) !=
        static_cast<LONG>(ERROR_SUCCESS))
        return "C:\\";
    const OpenKey Guard(Key);

    DWORD Type = REG_NONE;
    DWORD Size = 0;
    if (RegQueryValueExA(Key, Name.c_str(), nullptr, &Type, nullptr, &Size) != static_cast<LONG>(ERROR_SUCCESS) ||
        Size == 0)
        return "";

    // One zero byte more than the data, always there, ends the text even
    // when the stored value has no terminator.
    std::vector<BYTE> Buffer(static_cast<std::size_t>(Size) + 1, 0);
    DWORD DataSize = Size;
    if (RegQueryValueExA(Key, Name.c_str(), nullptr, &Type, Buffer.data(), &DataSize) !=
        static_cast<LONG>(ERROR_SUCCESS))
        throw ERegistryException(Format("Echec à l'obtention des données pour '%s'", {Name}));
    if (Type != REG_SZ && Type != REG_EXPAND_SZ)
        throw ERegistryException(Format("Type de données incorrect pour '%s'", {Name}));
    return std::string(reinterpret_cast<const char*>(Buffer.data()));
}
