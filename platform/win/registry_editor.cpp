/*
 * Forwards each outside edit unchanged to the Registry it was given, so it changes the same hive
 * the program's calls read; the editor must not outlive that Registry.
 */
#include "platform/win/registry_editor.h"

#include <utility>

namespace win {

void RegistryEditor::SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                              std::vector<std::uint8_t> data) {
    registry_.SetValue(root, key, name, type, std::move(data));
}

void RegistryEditor::SetString(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
    registry_.SetString(root, key, name, text);
}

void RegistryEditor::RemoveValue(HKEY root, const std::string& key, const std::string& name) {
    registry_.RemoveValue(root, key, name);
}

void RegistryEditor::RemoveKey(HKEY root, const std::string& key) { registry_.RemoveKey(root, key); }

void RegistryEditor::SetAccess(HKEY root, const std::string& key, REGSAM granted) {
    registry_.SetAccess(root, key, granted);
}

// Replaces any earlier edit; an empty function turns the hook off, since Query runs it only when
// set.
void RegistryEditor::AfterEachRead(std::function<void()> edit) { registry_.after_query = std::move(edit); }

}  // namespace win
