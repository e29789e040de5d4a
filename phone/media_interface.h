#pragma once
// The media interface that turns media operations into LPCP requests.

class MediaLpcp11 {
 public:
  void SetLogLevel(int level);
  void AllowRtpOnMute(bool allow);
};

// The one media interface of the program.
extern MediaLpcp11* media_interface;
