/*
 * Drives a serial port through QSerialPort by blocking writes and polled reads, without signals.
 * open() builds and configures the port, send_line() writes a line and waits for it to drain, and
 * read_available() hands arrived bytes to the base class. open_ becomes true after the setup is
 * complete, and send_line() relies on it before touching port_.
 */
#include "app/serial_link.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include "platform/debug_log.h"

Serial::Serial() = default;

Serial::~Serial() { close(); }

bool Serial::open(const std::string& address) {
    close();
    ClearReceived();
    failed_ = false;
    option_ = 0;
    const std::string device = SerialDevicePath(address);
    if (device.empty()) {
        Fail("open", "設定 serialio の「" + address + "」はシリアルポートを指していません（1 以上の番号か、デバイスのパスを書いてください）");
        return false;
    }
    port_ = std::make_unique<QSerialPort>(QString::fromStdString(device));
    port_->setBaudRate(QSerialPort::Baud1200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::SoftwareControl);
    port_->setReadBufferSize(static_cast<qint64>(kDeviceBuffer));
    if (!port_->open(QIODevice::ReadWrite)) {
        // The text is copied first, because the reset destroys the port that holds it.
        const std::string why = port_->errorString().toStdString();
        port_.reset();
        Fail("open " + device, "シリアルポート " + device + " を開けませんでした（" + why + "）");
        return false;
    }
    // A pseudo-terminal has no modem lines: only worth a log line.
    if (!port_->setDataTerminalReady(true) || !port_->setRequestToSend(true)) {
        DebugLog() << "link: DTR/RTS not set on " << device << ": " << port_->errorString().toStdString() << std::endl;
        // Otherwise this harmless error would still be set when read_available() looks at error().
        port_->clearError();
    }
    open_ = true;
    return true;
}

void Serial::close() {
    if (port_) port_->close();
    port_.reset();
    open_ = false;
}

// The count includes the newline: "ab" gives 3. With option_ at 50, those are three single-byte
// writes, each followed by a 50 ms pause.
int Serial::send_line(const std::string& text) {
    if (!open_) return 0;
    const std::string data = text + "\n";
    QElapsedTimer waited;
    waited.start();
    int sent = 0;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t chunk = option_ > 0 ? 1 : data.size() - at;
        const qint64 n = port_->write(data.data() + at, static_cast<qint64>(chunk));
        if (n <= 0) {
            // flag_ is looked at when a write fails, and is cleared here so that it does not cut
            // short the next line.
            if (flag_ || waited.elapsed() >= kSendWaitMs) {
                flag_ = false;
                break;
            }
            port_->clearError();
            QThread::msleep(10);
            continue;
        }
        at += static_cast<std::size_t>(n);
        sent += static_cast<int>(n);
        if (option_ > 0) {
            port_->waitForBytesWritten(kSendWaitMs);
            QThread::msleep(static_cast<unsigned long>(option_));
        }
    }
    // Draining shares the timer started above: after 300 ms of writing, at most about 700 ms
    // remain.
    while (port_->bytesToWrite() > 0 && waited.elapsed() < kSendWaitMs)
        if (!port_->waitForBytesWritten(static_cast<int>(kSendWaitMs - waited.elapsed()))) break;
    return sent;
}

// Takes at most one block per call and leaves the rest for the next. A lost device is reported
// once its buffered bytes have been read, so the last data is not dropped.
void Serial::read_available() {
    char block[kReadBlock];
    const qint64 n = port_->bytesAvailable() > 0 ? port_->read(block, sizeof block) : 0;
    if (n > 0) Received(std::string_view(block, static_cast<std::size_t>(n)));
    // The device went away (a pseudo-terminal whose other end closed, a USB adapter pulled out).
    if (port_->error() == QSerialPort::ResourceError && port_->bytesAvailable() == 0)
        Fail("link", "シリアルポートとの通信が途絶えました（" + port_->errorString().toStdString() + "）");
}
