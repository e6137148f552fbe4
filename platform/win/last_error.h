#pragma once
// The thread's last-error code, as GetLastError reads it.

#include "platform/win/types.h"

namespace win {

class LastError {
public:
    DWORD Get() const { return code_; }
    void Set(DWORD code) { code_ = code; }

private:
    DWORD code_ = 0;
};

}  // namespace win
