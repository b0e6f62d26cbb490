/*
 * Turns the byte stream of a link into text lines and hands them out one at a time. Received bytes
 * wait in unframed_ until the framer cuts them into its queue; poll moves the oldest line into a
 * single slot, and take_line empties that slot, which must happen before poll can deliver the
 * next. A failure closes the link and is reported once. MemorySio runs the same path on bytes held
 * in memory.
 */
#include "game/haya_sio.h"

#include <algorithm>

#include "platform/debug_log.h"

namespace {

// A decimal number of 1..9 digits, -1 for anything else.
long decimal(std::string_view text) {
    // Nine digits at most keep the value within a 32-bit long: 999999999 still fits.
    if (text.empty() || text.size() > 9) return -1;
    long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

bool ParseSockAddress(const std::string& address, std::string& host, int& port, bool& listen) {
    const auto colon = address.find(':');
    listen = colon == 0;
    std::string port_text;
    if (colon == std::string::npos) {
        host = port_text = address;
    } else if (listen) {
        const auto second = address.find(':', 1);
        // For ":4000:host" the second colon is at 5, so four characters from index 1 give "4000".
        port_text = address.substr(1, second == std::string::npos ? std::string::npos : second - 1);
        host = second == std::string::npos ? "127.0.0.1" : address.substr(second + 1);
        if (host.empty()) return false;
    } else {
        host = address.substr(0, colon);
        port_text = address.substr(colon + 1);
    }
    const long v = decimal(port_text);
    // On failure port keeps its old value, though host and listen may already have been written.
    if (v < 1 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

std::string SerialDevicePath(const std::string& address) {
    if (address.starts_with('/')) return address;
    const long n = decimal(address);
    if (n < 1) return {};
    // Plain numbers count from 1 and the devices from 0, so "1" gives /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::size_t LinkLineFramer::Feed(std::string_view bytes) {
    std::size_t taken = 0;
    for (const char c : bytes) {
        // Stopping here leaves the remaining bytes uncounted, so the caller can keep them and feed
        // them again once a line has been taken.
        if (Full() || overlong_) break;
        ++taken;
        if (c == '\n') {
            EndLine();
            continue;
        }
        // One byte more than the limit leaves room for a trailing CR.
        if (partial_.size() > kMaxLine) {
            overlong_ = true;
            partial_.clear();
            break;
        }
        partial_ += c;
    }
    return taken;
}

void LinkLineFramer::EndLine() {
    if (partial_.ends_with('\r')) partial_.pop_back();
    // With the CR removed the exact limit applies: kMaxLine + 1 bytes pass only if the last one
    // was a CR. Empty lines are never queued, which lets poll use 0 for "no line".
    if (partial_.size() > kMaxLine) overlong_ = true;
    else if (!partial_.empty()) lines_.push_back(std::move(partial_));
    partial_.clear();
}

std::size_t LinkLineFramer::Held() const {
    std::size_t n = partial_.size();
    for (const std::string& line : lines_) n += line.size();
    return n;
}

std::string LinkLineFramer::TakeLine() {
    if (lines_.empty()) return {};
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

int LinkLineFramer::DropWaiting(const std::function<bool(const std::string&)>& drop) {
    const auto before = lines_.size();
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), drop), lines_.end());
    return static_cast<int>(before - lines_.size());
}

void LinkLineFramer::Clear() {
    lines_.clear();
    partial_.clear();
    overlong_ = false;
}

bool HayaSio::open(const std::string&) { return false; }

void HayaSio::close() { open_ = false; }

int HayaSio::send_line(const std::string&) { return 0; }

std::string HayaSio::PeerClosedText() { return "相手が接続を切りました"; }

std::string HayaSio::OverlongText() {
    return "相手から " + std::to_string(LinkLineFramer::kMaxLine) +
           " バイトを超える行を受信しました。指し手の行ではないため、通信を切断しました";
}

void HayaSio::Frame() {
    // Everything that has arrived is framed now, so no line waits for a later clock tick; the framer's queue
    // and the device's buffer bound what is held.
    for (;;) {
        unframed_.erase(0, framer_.Feed(unframed_));
        if (framer_.Overlong()) {
            DebugLog() << "link: a line over " << static_cast<int>(LinkLineFramer::kMaxLine) << " bytes" << std::endl;
            // Clearing also resets the overlong flag; while it is set, Feed takes no bytes.
            framer_.Clear();
            unframed_.clear();
            Fail("link", OverlongText());
            return;
        }
        if (framer_.Full() || !unframed_.empty() || !open_) break;
        read_available();
        // After a read that brought bytes the loop goes round again even if that read closed the
        // link, so what arrived before the close is still framed.
        if (unframed_.empty()) break;
    }
}

int HayaSio::poll() {
    // A line not yet taken stays in its slot and is not announced again.
    if (line_ready_) return 0;
    Frame();
    if (!framer_.HasLine()) return 0;
    line_ = framer_.TakeLine();
    line_ready_ = true;
    return static_cast<int>(line_.size());
}

int HayaSio::take_line(std::string& out) {
    out = std::move(line_);
    line_.clear();
    line_ready_ = false;
    return static_cast<int>(out.size());
}

int HayaSio::DropWaiting(const std::function<bool(const std::string&)>& drop) {
    // Framing first lets the filter see lines that have arrived but were still raw bytes.
    Frame();
    int dropped = framer_.DropWaiting(drop);
    if (line_ready_ && drop(line_)) {
        line_.clear();
        line_ready_ = false;
        ++dropped;
    }
    return dropped;
}

void HayaSio::Fail(const std::string& what, const std::string& system_text) {
    DebugLog() << what << ": " << system_text << std::endl;
    close();
    // Later failures are still logged and close the link, but report_ runs only for the first
    // until failed_ is reset, as MemorySio::open does.
    if (failed_) return;
    failed_ = true;
    if (report_) report_(system_text);
}

bool MemorySio::open(const std::string&) {
    ClearReceived();
    open_ = true;
    failed_ = false;
    option_ = 0;
    peer_closed_ = false;
    return true;
}

int MemorySio::send_line(const std::string& text) {
    if (!open_ || refuse_sends) return 0;
    sent.push_back(text);
    // The extra one counts a line end, which is not stored in sent.
    return static_cast<int>(text.size() + 1);
}

void MemorySio::read_available() {
    const std::size_t n = std::min({read_block, kReadBlock, inbound_.size()});
    Received(std::string_view(inbound_).substr(0, n));
    inbound_.erase(0, n);
    // The peer's close takes effect only once the last inbound byte has been handed over.
    if (inbound_.empty() && peer_closed_) Fail("link", PeerClosedText());
}
