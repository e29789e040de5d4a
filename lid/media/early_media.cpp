#include "lid/media/early_media.h"

#include "core/log.h"

void early_media::set_mode(int mode, int64_t now_ms) {
  if (mode == 1 && (mode_ == 1 || mode_ == 2)) return;
  mode_ = mode < 0 || mode > 2 ? 0 : mode;
  if (mode_ == 1) {
    start_ms_ = now_ms;
    got_rtp_ = false;
  }
}

bool early_media::tick(int64_t now_ms) {
  if (mode_ != 1 || got_rtp_ || now_ms - start_ms_ < timeout_ms_) return false;
  log_printf(LOG_DEBUG1, LOG_MOD_LID, "RTP: no incoming early media packets, play ringtone instead\n");
  mode_ = 2;
  return true;
}
