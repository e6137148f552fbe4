#pragma once
// The registry as its owner edits it from outside the program (an
// installer, an administrator, the user at the registry editor): values
// set and removed, keys removed, access narrowed, and a change made while
// the program reads.

#include "platform/win/registry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win {

class RegistryEditor {
public:
    explicit RegistryEditor(Registry& registry) : registry_(registry) {}

    // A key is made with the keys above it.
    void SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                  std::vector<std::uint8_t> data);
    void SetString(HKEY root, const std::string& key, const std::string& name, const std::string& text);
    void RemoveValue(HKEY root, const std::string& key, const std::string& name);
    void RemoveKey(HKEY root, const std::string& key);
    // KEY_READ for an account that may only read the key, 0 for none.
    void SetAccess(HKEY root, const std::string& key, REGSAM granted);
    // `edit` runs after every value the program reads, so that the hive can
    // change between two of its calls; nothing: no more edits.
    void AfterEachRead(std::function<void()> edit);

private:
    Registry& registry_;
};

}  // namespace win
