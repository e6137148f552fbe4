#pragma once
// The photo writer: each triggered frame becomes a numbered JPEG file in the
// folder Fulgrenix on the user's desktop.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

// The zeros written before the number in a file name: seven up to 9, one
// fewer for each further digit, never fewer than one.
std::string ZeroPrefix(int PhotoCount);
// ZeroPrefix, the number in decimal, ".jpeg": 00000001.jpeg, 010000000.jpeg.
std::string PhotoFileName(int PhotoCount);

// Saves the frame in Image1 as the next photo. PhotoCount, the photos of
// this run, is raised first and Image2 shows the frame; then the folder is
// made when missing and the file is created under the first free number
// from PhotoCount on, only under a name no file has: the photos of an
// earlier run, or of another program writing to the same folder, stay.
// The file takes its name only once the whole photo is in it, so a crash
// at any moment leaves a complete photo or none. Label2 shows PhotoCount
// once the photo is kept. A save that fails leaves no file behind. Raises
// EFCreateError, EWriteError, EJPEG, ERegistryException (from the folder
// lookup), and "Nombre maximal de photos atteint" when no number is left.
void SavePhoto(TImage* Image1, TImage* Image2, TLabel* Label2, int& PhotoCount);
