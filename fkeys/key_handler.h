#pragma once
// KeyHandler: the names of the keys and key actions the phone reports
// ("OFFHOOK", "ENTER", "F_HOLD", "TKEY_TRANSFER" ...) and the action types
// they map to. Several names share one type, so a soft key, a fixed key and
// a function-key action that do the same thing are handled once. Names
// compare without regard to case.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

struct key_host;

class KeyHandler {
 public:
  // Stored as a 32-bit int; 31 has no name, None stands for every name
  // that is not in the map.
  enum ActionType : int {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    Ok = 4,
    Cancel = 5,
    Abort = 6,
    VolumeUp = 7,
    VolumeDown = 8,
    Mute = 9,
    HeadsetMute = 10,
    Speaker = 11,
    Headset = 12,
    DualAudio = 13,
    Offhook = 14,
    Onhook = 15,
    HeadsetOffhook = 16,
    HeadsetOnhook = 17,
    DenyAll = 18,
    Deny = 19,
    Transfer = 20,
    Hold = 21,
    HoldPrivate = 22,
    Retrieve = 23,
    Conference = 24,
    ConfSplit = 25,
    ConfKick = 26,
    AddToConf = 27,
    Cmc = 28,
    SpeedDial = 29,
    Presence = 30,
    DirectorySearch = 32,
    Abs = 33,
    Ocip = 34,
    Favorites = 35,
    PhoneBook = 36,
    Dialog = 37,
    ContactPool = 38,
    CallList = 39,
    MissedList = 40,
    AcceptedList = 41,
    DialedList = 42,
    Redirect = 43,
    RedirectOff = 44,
    Status = 45,
    Clock = 46,
    PkeyList = 47,
    Regs = 48,
    Message = 49,
    Delete = 50,
    Clear = 51,
    Details = 52,
    ParkOrbit = 53,
    SafeTransfer = 54,
    None = 55,
  };

  // Builds the action map.
  KeyHandler();
  // Empties the map, then fills it with every name of the table.
  void BuildActionMap();
  // The type of a name; None for an empty name or one not in the map.
  ActionType ActionByName(const str& name) const;
  // Runs the action of a key-action word ("F_MISSED_LIST" ...).
  void RunAction(const str& action, const key_host& host);

  // Carries out a key the current state did not take; 1 when done, 0 when
  // the key stays unconsumed.
  int Execute(ActionType type, const key_host& host);
  void HandleHoldKey(ActionType type, const key_host& host);
  // Transfers or deflects the call; nothing for -1.
  void TransferCall(int id, const key_host& host);
  void DeflectCall(int id, const key_host& host);

  // The loudspeaker, headset and off-hook keys: 0 taken by switching the
  // audio, 1 taken by ending the calls (or it would be, with keep), 2 not
  // taken (the caller goes on, as a rule with HandleOnOffKey).
  int HandleAudioKey(ActionType type, int keep, const key_host& host);
  // Goes off hook with the device the type names; settle asks for a final
  // forced best state.
  void HandleOnOffKey(ActionType type, int settle, const key_host& host);
  // The handset or headset put down: 1 taken here, 0 when the caller must
  // end the calls.
  int HandleHookKey(int headset, const key_host& host);
  // On-hook handling of the calls; an empty list stands for the calls now
  // in progress.
  void HangUp(const list<unsigned>& ids, const key_host& host);
  // Ends one call, or joins it to the one held call by transfer.
  void HangUpCall(unsigned id, const key_host& host);

 private:
  smap<str, ActionType> actions_;
};
