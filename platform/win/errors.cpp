/*
 * Turns a system error code into its French text: FormatMessageA checks the flags, scans kTexts
 * for the code and copies the matching text, with a trailing "\r\n" and a null, into the caller's
 * buffer.
 */
#include "platform/win/errors.h"

#include <cstring>
#include <string_view>

namespace {

struct SystemText {
    DWORD code;
    std::string_view text;
};

// The codes the emulated calls can produce.
constexpr SystemText kTexts[] = {
    {ERROR_SUCCESS, "L'opération a réussi."},
    {ERROR_FILE_NOT_FOUND, "Le fichier spécifié est introuvable."},
    {ERROR_PATH_NOT_FOUND, "Le chemin d'accès spécifié est introuvable."},
    {ERROR_ACCESS_DENIED, "Accès refusé."},
    {ERROR_INVALID_HANDLE, "Descripteur non valide."},
    {ERROR_NOT_ENOUGH_MEMORY, "Espace insuffisant pour traiter cette commande."},
    {ERROR_GEN_FAILURE, "Un périphérique attaché au système ne fonctionne pas correctement."},
    {ERROR_SHARING_VIOLATION,
     "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus."},
    {ERROR_BAD_NETPATH, "Le chemin réseau n'a pas été trouvé."},
    {ERROR_FILE_EXISTS, "Le fichier existe."},
    {ERROR_INVALID_PARAMETER, "Paramètre incorrect."},
    {ERROR_DISK_FULL, "Espace insuffisant sur le disque."},
    {ERROR_INSUFFICIENT_BUFFER, "La zone de données transmise à un appel système est insuffisante."},
    {ERROR_INVALID_NAME, "La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte."},
    {ERROR_BAD_PATHNAME, "Le chemin d'accès spécifié n'est pas valide."},
    {ERROR_FILENAME_EXCED_RANGE, "Le nom de fichier ou l'extension est trop long."},
    {ERROR_ALREADY_EXISTS, "Impossible de créer un fichier déjà existant."},
    {ERROR_MORE_DATA, "Des données supplémentaires sont disponibles."},
};

}  // namespace

DWORD FormatMessageA(DWORD flags, const void*, DWORD message_id, DWORD, LPSTR buffer, DWORD size, va_list*) {
    // Message sources other than the system table, and a buffer the call would allocate, are
    // refused with ERROR_INVALID_PARAMETER; `source`, the language and the inserts are never read.
    constexpr DWORD unsupported = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE |
                                  FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & unsupported) != 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const SystemText& entry : kTexts) {
        if (entry.code != message_id) continue;
        // The length counts bytes and excludes the terminating null, which the check below also
        // makes room for: "Le fichier existe." is 18 bytes, so it needs a buffer of at least 21
        // and the call returns 20.
        const std::size_t length = entry.text.size() + 2;  // with "\r\n"
        if (length + 1 > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, entry.text.data(), entry.text.size());
        // Copying three bytes writes the null after the line break as well.
        std::memcpy(buffer + entry.text.size(), "\r\n", 3);
        return static_cast<DWORD>(length);
    }
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}
