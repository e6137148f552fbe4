#pragma once
// The session the program's Windows calls act on: the subsystems of the
// machine that is current. The calls find it here and nowhere else; the
// subsystems themselves are handed what they need by reference.

namespace win {

class CaptureDrivers;
class Clipboard;
class Clock;
class FileSystem;
class GdiTable;
class IconTable;
class Input;
class LastError;
class MessagePump;
class MessageQueue;
class ModuleTable;
class Registry;
class Speaker;
class TimerTable;
class WindowTable;
struct SystemOptions;

struct Session {
    const SystemOptions& options;
    Clock& clock;
    WindowTable& windows;
    TimerTable& timers;
    GdiTable& gdi;
    Clipboard& clipboard;
    IconTable& icons;
    ModuleTable& modules;
    CaptureDrivers& capture_drivers;
    Speaker& speaker;
    Registry& registry;
    FileSystem& files;
    Input& input;
    MessageQueue& queue;
    LastError& last_error;
    MessagePump& pump;
};

// Throws std::logic_error when no session is running.
Session& CurrentSession();
bool HasCurrentSession();

}  // namespace win
