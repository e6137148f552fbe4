#pragma once
// Desktop folder lookup: where the current user's shell folders lie.

#include <string>

// The value `Name` of the current user's Shell Folders key, read afresh on
// every call: "C:\" when the key cannot be opened for reading, "" when the
// value is missing or empty, else its text up to the first zero byte,
// unexpanded. Raises ERegistryException when the data cannot be read or is
// not a string.
std::string ReadShellFolder(const std::string& Name);
