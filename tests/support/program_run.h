#pragma once
// A program of ours run as a user runs it: its own process, its output
// caught, its exit status read.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int status = -1;  // the exit status; 128 + N when signal N ended it
    std::string out;
    std::string err;
};

class RunningProgram {
public:
    // Starts `program` with `args`; its output goes to files of the
    // `folder`, read back by wait().
    RunningProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void signal(int number);
    ProgramResult wait();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string out_path_, err_path_;
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

}  // namespace testing_support
