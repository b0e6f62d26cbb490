#pragma once
// The remote link over a serial port: 1200 baud, 8 data bits, no parity, one stop bit, XON/XOFF flow control,
// DTR and RTS on. The address "<n>" is /dev/ttyS<n - 1>; an address beginning with '/' is the device itself.
#include <memory>
#include <string>

#include "game/haya_sio.h"

class QSerialPort;

class Serial final : public HayaSio {
public:
    Serial();
    ~Serial() override;

    // Opens and sets up the port; a port that does not open is logged and reported, and the link stays closed.
    bool open(const std::string& address) override;
    void close() override;
    // Writes the line (byte by byte with the option's pause when it is above 0); a write that fails is tried
    // again for at most kSendWaitMs, or until set_flag. Returns the bytes written.
    int send_line(const std::string& text) override;

    static constexpr int kSendWaitMs = 1000;

private:
    void read_available() override;

    std::unique_ptr<QSerialPort> port_;
};
