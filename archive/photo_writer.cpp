#include "archive/photo_writer.h"

#include "archive/shell_folder.h"
#include "archive/thumbnail.h"
#include "platform/vcl/Jpeg.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/errors.h"
#include "platform/win/files_calls.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* PhotoFolderName = "\\Fulgrenix";

bool IsFolder(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesA(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The system's text for an error code, without the trailing blanks, line
// ends and full stop, ready to follow other text.
std::string SystemErrorText(DWORD Code) {
    char Buffer[256];
    DWORD Length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                       nullptr, Code, 0, Buffer, sizeof Buffer, nullptr);
    while (Length > 0 && (static_cast<unsigned char>(Buffer[Length - 1]) <= ' ' || Buffer[Length - 1] == '.')) --Length;
    return std::string(Buffer, Length);
}

std::string FullPathOf(const std::string& Path) {
    char Buffer[1024];
    char* FilePart = nullptr;
    const DWORD Length = GetFullPathNameA(Path.c_str(), sizeof Buffer, Buffer, &FilePart);
    if (Length == 0 || Length >= sizeof Buffer) return Path;
    return std::string(Buffer, Length);
}

[[noreturn]] void RaiseCountExhausted() { throw Exception("Nombre maximal de photos atteint"); }

// A number after `Taken` whose name is free and whose predecessor's is
// taken, found by doubling the step until a free name turns up and then
// halving the gap back to the last taken one: a folder of n earlier photos
// costs about 2 log2 n looks. New photos continue after the block of
// earlier ones; a free number inside a gap of that block may be passed over.
int NextFreeNumber(const std::string& Folder, int Taken) {
    const auto IsTaken = [&](std::int64_t n) { return Exists(Folder + PhotoFileName(static_cast<int>(n))); };
    std::int64_t Low = Taken;  // taken
    std::int64_t High = 0;     // free
    for (std::int64_t Step = 1;; Step *= 2) {
        const std::int64_t Probe = std::min<std::int64_t>(Low + Step, INT_MAX);
        if (!IsTaken(Probe)) {
            High = Probe;
            break;
        }
        if (Probe == INT_MAX) RaiseCountExhausted();
        Low = Probe;
    }
    while (High - Low > 1) {
        const std::int64_t Middle = Low + (High - Low) / 2;
        (IsTaken(Middle) ? Low : High) = Middle;
    }
    return static_cast<int>(High);
}

// The photo file while it is being written: closed on every way out, and
// never left under its name when the photo did not make it in whole.
class PhotoFile {
public:
    PhotoFile(HANDLE Handle, std::string Path) : FHandle(Handle), FPath(std::move(Path)) {}
    ~PhotoFile() { Discard(); }
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;

    HANDLE Handle() const { return FHandle; }
    // False when the system could not keep what was written after all; the
    // file is gone then.
    bool Close() {
        if (FHandle == INVALID_HANDLE_VALUE) return true;
        const HANDLE Closing = FHandle;
        FHandle = INVALID_HANDLE_VALUE;
        return CloseHandle(Closing) != FALSE;
    }
    // Closes the file of a photo that did not make it, marked for removal
    // first so that no moment sees it under its name. "" when it is gone;
    // else why it stays, ready to follow the error's message.
    std::string Discard() {
        if (FHandle == INVALID_HANDLE_VALUE) return "";
        FILE_DISPOSITION_INFO Remove{TRUE};
        if (SetFileInformationByHandle(FHandle, FileDispositionInfo, &Remove, sizeof Remove)) {
            Close();
            return "";
        }
        Close();
        if (DeleteFileA(FPath.c_str())) return "";
        return ". Impossible de supprimer le fichier incomplet. " + SystemErrorText(GetLastError());
    }

private:
    HANDLE FHandle;
    std::string FPath;
};

[[noreturn]] void RaiseWriteError(const std::string& PhotoPath, DWORD Code, const std::string& Tail) {
    throw EWriteError(
        Format("Impossible d'écrire le fichier \"%s\". %s", {FullPathOf(PhotoPath), SystemErrorText(Code)}) + Tail);
}

}  // namespace

std::string ZeroPrefix(int PhotoCount) {
    // Each passing test replaces the prefix; from 10,000,000 on it stays "0".
    std::string Prefix;
    if (PhotoCount >= 0) Prefix = "0000000";
    if (PhotoCount > 9) Prefix = "000000";
    if (PhotoCount > 99) Prefix = "00000";
    if (PhotoCount > 999) Prefix = "0000";
    if (PhotoCount > 9999) Prefix = "000";
    if (PhotoCount > 99999) Prefix = "00";
    if (PhotoCount > 999999) Prefix = "0";
    return Prefix;
}

std::string PhotoFileName(int PhotoCount) { return ZeroPrefix(PhotoCount) + IntToStr(PhotoCount) + ".jpeg"; }

void SavePhoto(TImage* Image1, TImage* Image2, TLabel* Label2, int& PhotoCount) {
    if (PhotoCount == INT_MAX) RaiseCountExhausted();
    ++PhotoCount;
    ShowThumbnail(Image2, *Image1->Picture());

    TJPEGImage Jpeg;
    Jpeg.SetCompressionQuality(80);

    // A folder that cannot be made shows up as the file's creation error.
    if (!IsFolder(ReadShellFolder("Desktop") + PhotoFolderName))
        CreateDirectoryA((ReadShellFolder("Desktop") + PhotoFolderName).c_str(), nullptr);
    const std::string Folder = ReadShellFolder("Desktop") + PhotoFolderName + "\\";

    // The count is this run's; the file takes the first free number from it
    // on, so earlier photos, and those another program on the same folder
    // writes meanwhile, are never replaced.
    int Number = PhotoCount;
    bool Encoded = false;
    for (;;) {
        const std::string PhotoPath = Folder + PhotoFileName(Number);
        const HANDLE Handle = CreateFileA(PhotoPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (Handle == INVALID_HANDLE_VALUE) {
            const DWORD Code = GetLastError();
            if (Code == ERROR_FILE_EXISTS) {
                // The search raises when no number is left.
                Number = NextFreeNumber(Folder, Number);
                continue;
            }
            throw EFCreateError(
                Format("Impossible de créer le fichier \"%s\". %s", {FullPathOf(PhotoPath), SystemErrorText(Code)}));
        }
        PhotoFile File(Handle, PhotoPath);

        if (!Encoded) {
            const TBitmap* Frame = Image1->Picture()->Graphic();
            const TBitmap NoFrame;
            try {
                Jpeg.Assign(Frame != nullptr ? *Frame : NoFrame);
            } catch (const EJPEG& E) {
                throw EJPEG(E.Message() + File.Discard());
            }
            Encoded = true;
        }

        const std::vector<std::uint8_t>& Photo = Jpeg.Data();
        DWORD Written = 0;
        const BOOL Wrote = WriteFile(File.Handle(), Photo.data(), static_cast<DWORD>(Photo.size()), &Written, nullptr);
        // A write that stored less without failing can only be a full disk.
        const DWORD Code = !Wrote ? GetLastError() : Written != Photo.size() ? ERROR_DISK_FULL : ERROR_SUCCESS;
        if (Code != ERROR_SUCCESS) RaiseWriteError(PhotoPath, Code, File.Discard());
        // The photo counts only once the system has kept it.
        if (!File.Close()) {
            const DWORD CloseCode = GetLastError();
            // Another program took the name while this photo was written.
            if (CloseCode == ERROR_FILE_EXISTS) {
                Number = NextFreeNumber(Folder, Number);
                continue;
            }
            RaiseWriteError(PhotoPath, CloseCode, "");
        }
        break;
    }

    Label2->SetCaption(IntToStr(PhotoCount));
}
