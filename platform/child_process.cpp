/*
 * Runs a child program over two pipes, one for each direction, and exchanges text lines with it.
 * Starting stops an earlier child first, so one object can be reused. Reading gathers chunks in
 * buffer_ and hands out one line per call, keeping the remainder for the next. A descriptor or pid
 * of -1 marks that part as closed, and the other methods rely on it.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

child_process::~child_process() { stop(); }

bool child_process::start(const std::vector<std::string>& argv, const std::string& stderr_path, std::string& error) {
    stop();
    if (argv.empty()) {
        error = "empty command";
        return false;
    }
    int to_child[2], from_child[2];
    // O_CLOEXEC keeps these descriptors out of executed programs; the copies dup2 makes on 0 and 1
    // do not carry the flag and stay open.
    if (::pipe2(to_child, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ::close(to_child[0]);
        ::close(to_child[1]);
        return false;
    }
    // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int err_fd = stderr_path.empty() ? -1 : ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A peer must not outlive us: some keep searching when their input closes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        if (err_fd >= 0) ::dup2(err_fd, 2);
        ::execvp(args[0], args.data());
        // A failed exec happens after start has reported success, so the caller notices it only as
        // end of output. _exit avoids running the parent's exit handlers in the copy.
        _exit(127);
    }
    // The parent must drop the child's pipe ends: while it held the write end of the output pipe,
    // it would never see end of output.
    if (err_fd >= 0) ::close(err_fd);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (pid < 0) {
        error = std::strerror(errno);
        ::close(to_child[1]);
        ::close(from_child[0]);
        return false;
    }
    pid_ = pid;
    in_fd_ = to_child[1];
    out_fd_ = from_child[0];
    buffer_.clear();
    return true;
}

bool child_process::write_line(const std::string& line) {
    if (in_fd_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL does not apply to pipes: a closed reader would raise SIGPIPE, so it is ignored once.
        static const bool ignored = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
        (void)ignored;
        // A write may take only part of the text: if 6 of 10 bytes go out, the next round sends
        // the other 4.
        const ssize_t n = ::write(in_fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool child_process::read_line(std::string& line, int timeout_ms, bool& timed_out) {
    timed_out = false;
    // One deadline covers all rounds, so signals and partial lines do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered lines are served before the descriptor and the clock are looked at, so they
        // still arrive after end of output or with a zero timeout.
        const auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, nl + 1);
            return true;
        }
        if (out_fd_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            return false;
        }
        pollfd p{out_fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(out_fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(out_fd_);
            // Later calls then return at once without a timeout, and stop does not close the
            // descriptor twice.
            out_fd_ = -1;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void child_process::stop(int grace_ms) {
    // Closing its input gives the child an end of file, its cue to finish within the grace period.
    if (in_fd_ >= 0) ::close(in_fd_);
    if (out_fd_ >= 0) ::close(out_fd_);
    in_fd_ = out_fd_ = -1;
    if (pid_ <= 0) return;
    int status = 0;
    for (int waited = 0; waited < grace_ms; waited += 10) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may be reused by the system, so it must not be signalled again.
    pid_ = -1;
}
