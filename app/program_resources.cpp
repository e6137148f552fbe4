/*
 * Gathers every embedded icon picture, one per size, and maps them all under the single name
 * MAINICON.
 */
#include "app/program_resources.h"

#include "app/embedded_files.h"
#include "platform/win/icons_calls.h"

#include <vector>

void RegisterProgramResources() {
    std::vector<std::span<const std::uint8_t>> pictures;
    for (const EmbeddedFile& file : MainIconFiles()) pictures.push_back(file.bytes);
    win::MapProgramResources({{"MAINICON", std::move(pictures)}});
}
