#include "app/program_resources.h"

#include "app/embedded_files.h"
#include "platform/win/system.h"

#include <vector>

void RegisterProgramResources() {
    std::vector<std::span<const std::uint8_t>> pictures;
    for (const EmbeddedFile& file : MainIconFiles()) pictures.push_back(file.bytes);
    win::System::Current().icons().Register("MAINICON", std::move(pictures));
}
