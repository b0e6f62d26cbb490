#pragma once
// A child program spoken to over its standard input and output, one text line at a time (USI peers, tools).
#include <string>
#include <sys/types.h>
#include <vector>

class child_process {
public:
    child_process() = default;
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // Starts argv[0] (looked up on PATH) with pipes on its standard input and output; its standard error goes
    // to `stderr_path` ("" keeps ours). Returns false with a reason in `error` when it cannot start.
    bool start(const std::vector<std::string>& argv, const std::string& stderr_path, std::string& error);
    // Writes `line` and a newline. Returns false when the child has closed its input.
    bool write_line(const std::string& line);
    // Reads the next line (without its newline) within `timeout_ms`. Returns false on timeout or end of output;
    // `timed_out` tells which.
    bool read_line(std::string& line, int timeout_ms, bool& timed_out);
    // Closes the pipes, waits up to `grace_ms` for the child to end, then kills it. Safe to call twice.
    void stop(int grace_ms = 500);
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1;
    std::string buffer_;
};
