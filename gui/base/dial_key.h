#pragma once
// The keys that dial: the audio device each picks, and the keys that type
// into a number (one digit, "*", "#" or ".").

#include "core/str.h"

// The audio device a key that dials picks: 0 the loudspeaker, 1 the
// headset, 2 the handset, 3 the one in use.
inline int audio_device_of_dial_key(const str& key) {
  if (key.equals(str("SPEAKER"))) return 0;
  if (key.equals(str("HEADSET")) || key.equals(str("HEADSET_OFFHOOK"))) return 1;
  if (key.equals(str("OFFHOOK"))) return 2;
  return 3;
}

inline bool is_dial_key(const str& key) {
  if (key.length() != 1) return false;
  const char c = key[0];
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '.';
}
