#include "platform/win/machine.h"

#include "platform/host/audio.h"
#include "platform/host/display.h"
#include "platform/win/host_display.h"
#include "platform/win/operator.h"
#include "platform/win/system.h"

namespace win {
namespace {

// Lends the session's output to a recorder that the session does not own.
class RecordInto : public host::AudioSink {
public:
    explicit RecordInto(host::ToneRecorder& recorder) : recorder_(recorder) {}
    bool play(const host::Tone& tone) override { return recorder_.play(tone); }

private:
    host::ToneRecorder& recorder_;
};

}  // namespace

std::unique_ptr<Machine> Machine::Boot(const HostSettings& settings) {
    std::unique_ptr<host::Display> display = OpenHostDisplay(settings);
    if (display == nullptr) return nullptr;
    return std::unique_ptr<Machine>(new Machine(settings, std::move(display)));
}

Machine::Machine(const HostSettings& settings, std::unique_ptr<host::Display> display)
    : display_(std::move(display)), system_(std::make_unique<System>(MachineOptions(settings, display_.get()))) {
    ApplyHostSettings(*system_, settings);
    screen_ = std::make_unique<HostDisplay>(*system_, *display_);
}

Machine::Machine(const SystemOptions& options) : system_(std::make_unique<System>(options)) {}

Machine::~Machine() {
    // The real windows go before the session whose windows they show, and
    // the session before the display.
    screen_.reset();
    system_.reset();
    display_.reset();
}

std::int64_t Machine::NowMs() const { return system_->clock().NowMs(); }

void Machine::RunFor(std::int64_t ms) { system_->pump().RunFor(ms); }

void Machine::RunUntilIdle() { system_->pump().RunUntilIdle(); }

MessagePump::Spin Machine::SpinUntil(const std::function<bool()>& done, std::int64_t give_up_ms) {
    return system_->pump().SpinUntil(done, give_up_ms);
}

bool Machine::QuitReceived() const { return system_->queue().HasReceivedQuit(); }

std::unique_ptr<Operator> Machine::Hands(std::function<std::optional<RECT>(const std::string& name)> locate) {
    return std::make_unique<Operator>(*system_, std::move(locate));
}

const host::ToneRecorder& Machine::RecordBeeps() {
    // The recorder outlives the session, whose speaker may still hold the
    // lending output when the machine goes.
    if (beeps_ == nullptr) beeps_ = std::make_unique<host::ToneRecorder>();
    system_->speaker().SetOutput(std::make_unique<RecordInto>(*beeps_));
    return *beeps_;
}

bool Machine::IsCurrent() const { return System::HasCurrent() && &System::Current() == system_.get(); }

}  // namespace win
