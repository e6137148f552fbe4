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

// Saves the frame in Image1 as the next photo. PhotoCount is raised first
// and Image2 shows the frame; then the folder is made when missing and the
// file is created, only under a name no file has yet: a taken number is
// spent and the next free one is found, so an earlier run's photos stay.
// Label2 shows PhotoCount once the whole photo is in its file and the file
// is closed. A save that fails leaves no file behind, or says in its error
// that the partial file could not be removed. Raises EFCreateError, EWriteError, EJPEG,
// ERegistryException (from the folder lookup), and "Nombre maximal de
// photos atteint" when PhotoCount can go no higher; then nothing changes.
void SavePhoto(TImage* Image1, TImage* Image2, TLabel* Label2, int& PhotoCount);
