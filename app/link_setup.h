#pragma once
// The board view's remote link from the setting "serialio" of [normal]: "0" (or any text beginning with '0')
// none; "S<host>:<port>" a TCP client, "S:<port>" a listener on 127.0.0.1, "S:<port>:<address>" a listener
// there; "<n>" the serial port /dev/ttyS<n - 1>, "/dev/..." that device.
#include <functional>
#include <memory>
#include <string>

class LinkSession;

// Creates and opens the link the setting names and sets g_link_enabled; null (flag clear) for "0". The log
// gets "open <address>", and "open失敗" when the channel is not open afterwards; a failure is also reported
// once through `report` (the view shows it captioned "通信") and the program goes on with a closed link.
std::unique_ptr<LinkSession> OpenLinkFromSetting(const std::string& serialio,
                                                 std::function<void(const std::string&)> report);
