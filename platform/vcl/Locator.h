#pragma once
// The application's controls by component name, and where they are on the
// screen, for acting on them as a person would.

#include "platform/vcl/Controls.h"
#include "platform/win/operator.h"

#include <string>

// "TrackBar1" is the first control of that name in the application's forms
// (in creation order, the forms themselves included); "Form26.TrackBar1"
// names the form. Null when there is none.
TControl* FindControlByName(const std::string& Path);

// A locator for the operator over the application's controls.
win::Operator::Locator ControlLocator();
