/*
 * Owns every subsystem of one emulated session as a member and hands them to each other by
 * reference: the clipboard gets the GDI table, files and input get the last-error slot, the pump
 * gets clock, queue, windows, timers and input, and Session bundles references to all. Members are
 * built in declaration order, so each is ready before any member that takes it. The Session is
 * built last and destroyed first.
 */
#pragma once
// One emulated Windows session: the subsystems it is made of, and its
// message pump. The newest System that lives is the current session (see
// session.h); the program's Windows calls act on it. Each test makes a
// fresh one.

#include "platform/win/capture_drivers.h"
#include "platform/win/clipboard.h"
#include "platform/win/clock.h"
#include "platform/win/files.h"
#include "platform/win/gdi_table.h"
#include "platform/win/icons.h"
#include "platform/win/input.h"
#include "platform/win/last_error.h"
#include "platform/win/loader.h"
#include "platform/win/message_pump.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "platform/win/session.h"
#include "platform/win/sound.h"
#include "platform/win/system_options.h"
#include "platform/win/timer_table.h"
#include "platform/win/types.h"
#include "platform/win/window_table.h"

#include <cstddef>
#include <cstdint>

namespace win {

class System {
public:
    explicit System(SystemOptions options = {});
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Throws std::logic_error when no System lives.
    static System& Current();
    static bool HasCurrent();

    // The subsystems as the Windows calls see them.
    Session& session() { return session_; }
    const Session& session() const { return session_; }

    const SystemOptions& Options() const { return options_; }
    // Changes the limit the timer table was built with from the options.
    void SetTimerLimit(std::size_t limit) { timers_.SetLimit(limit); }

    // The thread's message pump, which every loop goes through.
    MessagePump& pump() { return pump_; }
    // Forwarded from the message queue.
    int QuitCode() const { return queue_.QuitCode(); }

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    WindowTable& windows() { return windows_; }
    const WindowTable& windows() const { return windows_; }
    TimerTable& timers() { return timers_; }
    const TimerTable& timers() const { return timers_; }
    Clipboard& clipboard() { return clipboard_; }
    const Clipboard& clipboard() const { return clipboard_; }
    GdiTable& gdi() { return gdi_; }
    const GdiTable& gdi() const { return gdi_; }
    IconTable& icons() { return icons_; }
    const IconTable& icons() const { return icons_; }
    ModuleTable& modules() { return modules_; }
    const ModuleTable& modules() const { return modules_; }
    CaptureDrivers& capture_drivers() { return capture_drivers_; }
    const CaptureDrivers& capture_drivers() const { return capture_drivers_; }
    Speaker& speaker() { return speaker_; }
    const Speaker& speaker() const { return speaker_; }
    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }
    FileSystem& files() { return files_; }
    const FileSystem& files() const { return files_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    MessageQueue& queue() { return queue_; }
    const MessageQueue& queue() const { return queue_; }
    LastError& last_error() { return last_error_; }
    const LastError& last_error() const { return last_error_; }

private:
    SystemOptions options_;
    // The session current before this one, made current again when this one is destroyed.
    System* previous_ = nullptr;
    LastError last_error_;
    Clock clock_;
    WindowTable windows_;
    TimerTable timers_;
    GdiTable gdi_;
    // Declared after gdi_ so the reference it receives is to a built table; moving it above gdi_
    // would hand over an unbuilt one.
    Clipboard clipboard_{gdi_};
    IconTable icons_;
    ModuleTable modules_;
    CaptureDrivers capture_drivers_;
    Speaker speaker_;
    Registry registry_;
    FileSystem files_{last_error_};
    Input input_{windows_, last_error_};
    MessageQueue queue_;
    // Takes six members declared above it, so it must stay below them.
    MessagePump pump_{clock_, queue_, windows_, timers_, input_, last_error_};
    // Last member, so every reference it holds is to a member already built, and it is destroyed
    // before any of them.
    Session session_{options_,         clock_,   windows_,  timers_, gdi_,   clipboard_, icons_,      modules_,
                     capture_drivers_, speaker_, registry_, files_,  input_, queue_,     last_error_, pump_};
};

}  // namespace win
