// The key and action names and their action types.

#include "fkeys/key_handler.h"

#include "fkeys/key_host.h"

namespace {

struct action_name {
  const char* name;
  KeyHandler::ActionType type;
};

// 85 names; no two are equal without regard to case.
constexpr action_name kActionNames[] = {
    {"F_DLEFT", KeyHandler::Left},
    {"F_LEFT", KeyHandler::Left},
    {"LEFT", KeyHandler::Left},
    {"F_HALF_LEFT", KeyHandler::Left},
    {"F_DRIGHT", KeyHandler::Right},
    {"F_RIGHT", KeyHandler::Right},
    {"F_NEXT_CALL_SCREEN", KeyHandler::Right},
    {"RIGHT", KeyHandler::Right},
    {"F_HALF_RIGHT", KeyHandler::Right},
    {"F_UP", KeyHandler::Up},
    {"UP", KeyHandler::Up},
    {"TKEY_RSSB_UP", KeyHandler::Up},
    {"F_HALF_UP", KeyHandler::Up},
    {"F_DOWN", KeyHandler::Down},
    {"DOWN", KeyHandler::Down},
    {"TKEY_RSSB_DOWN", KeyHandler::Down},
    {"F_HALF_DOWN", KeyHandler::Down},
    {"F_OK", KeyHandler::Ok},
    {"ENTER", KeyHandler::Ok},
    {"F_CANCEL", KeyHandler::Cancel},
    {"CANCEL", KeyHandler::Cancel},
    {"F_ABORT", KeyHandler::Abort},
    {"VOLUME_UP", KeyHandler::VolumeUp},
    {"VOLUME_DOWN", KeyHandler::VolumeDown},
    {"MUTE", KeyHandler::Mute},
    {"F_MUTE", KeyHandler::Mute},
    {"F_UNMUTE", KeyHandler::Mute},
    {"HEADSET_MUTE", KeyHandler::HeadsetMute},
    {"SPEAKER", KeyHandler::Speaker},
    {"HEADSET", KeyHandler::Headset},
    {"F_DUAL_AUDIO_OFF", KeyHandler::DualAudio},
    {"F_DUAL_AUDIO_ON", KeyHandler::DualAudio},
    {"F_DUAL_AUDIO", KeyHandler::DualAudio},
    {"OFFHOOK", KeyHandler::Offhook},
    {"ONHOOK", KeyHandler::Onhook},
    {"HEADSET_OFFHOOK", KeyHandler::HeadsetOffhook},
    {"HEADSET_ONHOOK", KeyHandler::HeadsetOnhook},
    {"F_DENYALL", KeyHandler::DenyAll},
    {"F_DENY", KeyHandler::Deny},
    {"TRANSFER", KeyHandler::Transfer},
    {"F_TRANSFER", KeyHandler::Transfer},
    {"TKEY_TRANSFER", KeyHandler::Transfer},
    {"F_HOLD", KeyHandler::Hold},
    {"F_HOLD_PRIVATE", KeyHandler::HoldPrivate},
    {"RETRIEVE", KeyHandler::Retrieve},
    {"CONFERENCE", KeyHandler::Conference},
    {"F_CONF_ON", KeyHandler::Conference},
    {"F_CONFERENCE", KeyHandler::Conference},
    {"TKEY_CONFERENCE", KeyHandler::Conference},
    {"F_CONF_SPLIT", KeyHandler::ConfSplit},
    {"F_CONF_KICK", KeyHandler::ConfKick},
    {"F_ADD2CONF", KeyHandler::AddToConf},
    {"F_CMC", KeyHandler::Cmc},
    {"F_SPEED_DIAL", KeyHandler::SpeedDial},
    {"F_PRESENCE", KeyHandler::Presence},
    {"F_DIRECTORY_SEARCH", KeyHandler::DirectorySearch},
    {"F_ABS", KeyHandler::Abs},
    {"F_OCIP", KeyHandler::Ocip},
    {"F_FAVORITES", KeyHandler::Favorites},
    {"TKEY_IDLE_FAVORITES", KeyHandler::Favorites},
    {"PHONE_BOOK", KeyHandler::PhoneBook},
    {"F_ADR_BOOK", KeyHandler::PhoneBook},
    {"F_DIALOG", KeyHandler::Dialog},
    {"F_CONTACTPOOL", KeyHandler::ContactPool},
    {"F_CALL_LIST", KeyHandler::CallList},
    {"F_MISSED_LIST", KeyHandler::MissedList},
    {"F_LIST_MISSED", KeyHandler::MissedList},
    {"F_ACCEPTED_LIST", KeyHandler::AcceptedList},
    {"F_LIST_TAKEN", KeyHandler::AcceptedList},
    {"F_REDIAL", KeyHandler::DialedList},
    {"F_LIST_DIALED", KeyHandler::DialedList},
    {"F_REDIRECT", KeyHandler::Redirect},
    {"F_REDIRECT_ON", KeyHandler::Redirect},
    {"F_REDIRECT_OFF", KeyHandler::RedirectOff},
    {"F_STATUS", KeyHandler::Status},
    {"F_CLOCK", KeyHandler::Clock},
    {"KEY_F_PKEY_LIST", KeyHandler::PkeyList},
    {"F_REGS", KeyHandler::Regs},
    {"F_MESSAGE", KeyHandler::Message},
    {"F_RETRIEVE", KeyHandler::Message},
    {"F_DELETE", KeyHandler::Delete},
    {"F_CLEAR", KeyHandler::Clear},
    {"F_DETAILS", KeyHandler::Details},
    {"F_PARKORBIT", KeyHandler::ParkOrbit},
    {"F_SAFETRANSFER", KeyHandler::SafeTransfer},
};

}  // namespace

KeyHandler::KeyHandler() { BuildActionMap(); }

void KeyHandler::BuildActionMap() {
  actions_.clear();
  for (const action_name& a : kActionNames) actions_.insert(str(a.name), a.type);
}

KeyHandler::ActionType KeyHandler::ActionByName(const str& name) const {
  const ActionType* type = actions_.find(name);
  return type != nullptr ? *type : None;
}

void KeyHandler::RunAction(const str& action, const key_host& host) { (void)Execute(ActionByName(action), host); }
