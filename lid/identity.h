#pragma once
// What lid says of the phone in its network messages and requests.

namespace lid {

constexpr const char* kModel = "qelt456";
constexpr const char* kVersion = "5.2.6.14.3";
constexpr const char* kFirmwareName = "qelt456-SIP 5.2.6.14.3";
// The maker's IEEE OUI as text and its company name.
constexpr const char* kMakerOui = "02A3C5";
constexpr const char* kMakerName = "Qelt Telephony";

}  // namespace lid
