#include "app/link_setup.h"

#include "app/haya_sock.h"
#include "app/serial_link.h"
#include "game/link_referee.h"
#include "platform/debug_log.h"

std::unique_ptr<LinkSession> OpenLinkFromSetting(const std::string& serialio,
                                                 std::function<void(const std::string&)> report) {
    g_link_enabled = false;
    if (serialio.starts_with('0')) return nullptr;
    g_link_enabled = true;
    std::unique_ptr<HayaSio> channel;
    std::string address;
    if (serialio.starts_with('S')) {
        channel = std::make_unique<HayaSock>();
        address = serialio.substr(1);
    } else {
        channel = std::make_unique<Serial>();
        address = serialio;
    }
    channel->SetFailureReport(std::move(report));
    channel->open(address);
    DebugLog() << "open " << address << std::endl;
    if (!channel->is_open()) DebugLog() << "open失敗" << std::endl;
    return std::make_unique<LinkSession>(std::move(channel));
}
