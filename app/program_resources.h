#pragma once
// The program's resources, put into the current session as loading the
// program's module would: main() and the test sessions call this once
// after making their System.

// Registers the icon "MAINICON".
void RegisterProgramResources();
