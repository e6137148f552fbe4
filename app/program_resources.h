#pragma once
// The program's resources, mapped into the current session as loading the
// program's module would: the launch does it once, on a fresh session.

// The icon "MAINICON".
void RegisterProgramResources();
