#pragma once
// The remote link's line channel. HayaSio is the channel the view owns (a TCP socket or a serial port, app/);
// every channel cuts what it receives into lines through one LinkLineFramer, so no channel loses the rest of a
// block or grows a buffer without bound. MemorySio is a channel in memory for tests and tools.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The TCP form of a link address: "<host>:<port>" connects; ":<port>" listens on 127.0.0.1 for one peer;
// ":<port>:<address>" listens on that address. Without a colon the whole text is the host and the port text.
// False when the port is not a number in 1..65535 (or a listening address is empty).
bool ParseSockAddress(const std::string& address, std::string& host, int& port, bool& listen);
// The device of a serial link address: "<n>" (n >= 1) is /dev/ttyS<n - 1>; a text beginning with '/' is a
// device path. Empty for anything else.
std::string SerialDevicePath(const std::string& address);

// Cuts received bytes into lines. Every complete line of a block joins the queue in order; empty lines and a
// trailing CR are dropped. A line longer than kMaxLine bytes is no line of a move or a word: the framer stops
// at it (Overlong) and takes nothing more, so a peer that streams without line feeds holds at most kMaxLine
// bytes here. At most kMaxWaiting lines wait: Feed stops there and the bytes it did not take stay with the
// channel.
class LinkLineFramer {
public:
    static constexpr std::size_t kMaxLine = 4096;
    static constexpr std::size_t kMaxWaiting = 64;

    // Takes bytes until kMaxWaiting lines wait or a line is overlong; returns how many it took.
    std::size_t Feed(std::string_view bytes);
    // A line passed kMaxLine bytes: the channel must be closed.
    bool Overlong() const { return overlong_; }
    // The bytes held: the partial line and the waiting lines.
    std::size_t Held() const;
    bool HasLine() const { return !lines_.empty(); }
    // True when kMaxWaiting lines wait: the channel reads no more until one is taken.
    bool Full() const { return lines_.size() >= kMaxWaiting; }
    std::size_t Waiting() const { return lines_.size(); }
    // The oldest waiting line (empty when none), taken out of the queue.
    std::string TakeLine();
    // Drops the waiting lines for which `drop` holds; returns how many went.
    int DropWaiting(const std::function<bool(const std::string&)>& drop);
    // Forgets the waiting lines and the partial line.
    void Clear();

private:
    void EndLine();

    std::string partial_;
    bool overlong_ = false;  // the partial line passed kMaxLine: nothing more is taken
    std::deque<std::string> lines_;
};

// The channel. The operations are those every channel has (the base does nothing and returns 0 or false);
// poll and take_line are shared: a channel only says how it reads what has arrived (read_available).
class HayaSio {
public:
    virtual ~HayaSio() = default;

    // Opens the channel on an address; true when it is open afterwards.
    virtual bool open(const std::string& address);
    // Closes the channel; the lines already received stay readable.
    virtual void close();
    // Stores the option (a serial port's pause in milliseconds after each byte sent).
    virtual void set_option(int option) { option_ = option; }
    // Sends text + "\n". Returns the bytes sent, 0 when the channel is not open or the send failed.
    virtual int send_line(const std::string& text);
    // Reads what has arrived without blocking. Returns the length of the line now buffered for take_line, 0
    // when no line is complete or a line is already buffered and not taken.
    virtual int poll();
    // Moves the buffered line out and clears the line-ready flag; returns its length (0 when none).
    virtual int take_line(std::string& out);
    virtual bool is_open() const { return open_; }
    virtual bool line_ready() const { return line_ready_; }
    // Ends a serial send that is retrying a failed write.
    virtual void set_flag() { flag_ = true; }

    // True when a peer is there to talk to (a connected socket, an accepted peer, an open port).
    virtual bool peer_ready() { return open_; }
    // Called once per failure (a port that does not open, a connect that fails, a peer that closes) with the
    // system's text, after the failure has been logged. The view shows it in a box captioned "通信".
    void SetFailureReport(std::function<void(const std::string&)> report) { report_ = std::move(report); }
    // Reads what has arrived, then drops the waiting lines for which `drop` holds (the buffered line too);
    // returns how many went.
    int DropWaiting(const std::function<bool(const std::string&)>& drop);
    // Bytes received and held by the channel itself (not yet framed, the partial line, the waiting lines):
    // bounded whatever the peer sends.
    std::size_t Held() const { return unframed_.size() + framer_.Held() + line_.size(); }

    // The most bytes a channel reads at once, and the most its device may buffer unread: the rest stays with
    // the system, which stops the peer when its own buffer is full.
    static constexpr std::size_t kReadBlock = LinkLineFramer::kMaxLine;
    static constexpr std::size_t kDeviceBuffer = 16 * LinkLineFramer::kMaxLine;
    // What the user is told when the peer sends a line over kMaxLine bytes (the link is closed then).
    static std::string OverlongText();
    // The report of a peer that closed the connection.
    static std::string PeerClosedText();

protected:
    // Hands what has arrived to Received, without blocking (a block of up to kReadBlock bytes).
    virtual void read_available() {}
    // Bytes that arrived; they are cut into lines as room allows.
    void Received(std::string_view bytes) { unframed_ += bytes; }
    // Forgets everything received (a new open).
    void ClearReceived() {
        framer_.Clear();
        unframed_.clear();
        line_.clear();
        line_ready_ = false;
    }
    // Reads and frames what has arrived, until kMaxWaiting lines wait or nothing more came; closes the channel
    // (reporting OverlongText) at a line over kMaxLine bytes.
    void Frame();
    // Logs the failure, closes the channel and reports the failure once.
    void Fail(const std::string& what, const std::string& system_text);

    LinkLineFramer framer_;
    bool open_ = false;
    bool line_ready_ = false;
    bool flag_ = false;
    bool failed_ = false;  // a failure has been reported since the last open
    int option_ = 0;
    std::string line_;

private:
    std::string unframed_;  // received, not yet framed (bounded: read only when empty)
    std::function<void(const std::string&)> report_;
};

// A channel in memory: Deliver queues bytes as if they arrived, which are read in blocks of up to read_block
// bytes; sent lines are kept in `sent`.
class MemorySio final : public HayaSio {
public:
    bool open(const std::string& address) override;
    int send_line(const std::string& text) override;
    // Bytes from the peer.
    void Deliver(std::string_view bytes) { inbound_ += bytes; }
    // Bytes delivered and not read yet.
    std::size_t Unread() const { return inbound_.size(); }
    // The peer goes: reported once; what it sent before stays readable.
    void PeerCloses() { peer_closed_ = true; }

    std::vector<std::string> sent;
    std::size_t read_block = 1024;
    bool refuse_sends = false;  // sends fail (return 0)

protected:
    void read_available() override;

private:
    std::string inbound_;
    bool peer_closed_ = false;
};
