#pragma once
// The application's controls by component name, and where they are on the
// screen, for acting on them as a person would.

#include "platform/vcl/Controls.h"
#include "platform/win/types.h"

#include <functional>
#include <optional>
#include <string>

// "TrackBar1" is the first control of that name in the application's forms
// (in creation order, the forms themselves included); "Form26.TrackBar1"
// names the form. Null when there is none.
TControl* FindControlByName(const std::string& Path);

// A locator for the operator (win::Operator) over the application's
// controls: where the named one is on the screen.
std::function<std::optional<RECT>(const std::string& Name)> ControlLocator();
