#include "tools/error_box_reader.h"

#include "platform/vcl/ErrorBox.h"
#include "platform/vcl/Forms.h"
#include "platform/win/input.h"
#include "platform/win/system.h"

#include <algorithm>

ErrorBoxReader::ErrorBoxReader() {
    SetErrorBoxWatcher([this](TErrorBox& Box) {
        ++count_;
        if (std::find(texts_.begin(), texts_.end(), Box.Text()) == texts_.end()) texts_.push_back(Box.Text());
        // Enter goes where the box's loop takes it: to the box's OK button.
        win::Input& input = win::System::Current().input;
        input.PressKey(VK_RETURN);
        input.ReleaseKey(VK_RETURN);
    });
}

ErrorBoxReader::~ErrorBoxReader() { SetErrorBoxWatcher({}); }
