/*
 * Starts a program in its own process with posix_spawn, with stdin from /dev/null and stdout and
 * stderr written to program.out and program.err in the given folder. wait() reaps the child and
 * reads both files back. It sets pid_ to -1, so the destructor only kills and reaps a child that
 * was never waited for, as when a test throws first.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder)
    : out_path_(folder + "/program.out"), err_path_(folder + "/program.err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn takes the path as given, with no PATH search, and hands the child this process's
    // environment; argv[0] is the same path.
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + program);
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void RunningProgram::signal(int number) { ::kill(pid_, number); }

ProgramResult RunningProgram::wait() {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    ProgramResult r;
    // A normal exit gives its code; a signal gives 128 plus its number, so SIGKILL (9) gives 137.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = slurp(out_path_);
    r.err = slurp(err_path_);
    return r;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
    // The temporary is destroyed after wait() has set pid_ to -1, so its destructor sends no kill.
    return RunningProgram(program, args, folder).wait();
}

}  // namespace testing_support
