#include "lid/media/jitter_buffer.h"

#include "lid/media/rtp_packet.h"

int jitter_buffer::frame_ms(int payload_bytes) {
  if (payload_bytes > 0 && payload_bytes % 80 == 0) return payload_bytes / 8;
  if (payload_bytes > 0 && payload_bytes % 10 == 0) return payload_bytes;
  return 20;
}

void jitter_buffer::configure(int drop_depth_ms, int wait_limit_ms) {
  drop_depth_ms_ = drop_depth_ms;
  wait_limit_ms_ = wait_limit_ms;
}

void jitter_buffer::clear() {
  packets_.clear();
  waiting_ = true;
  wait_depth_ = 1;
  have_last_ = false;
  played_any_ = false;
}

int jitter_buffer::packets_of(int ms) const {
  int n = frame_ms_ > 0 ? ms / frame_ms_ : 1;
  return n < 1 ? 1 : n;
}

void jitter_buffer::push(const str& packet) {
  rtp_header h;
  if (!rtp_decode(packet, h)) return;
  frame_ms_ = frame_ms(h.payload_length);
  // Extend the sequence number next to the highest one seen.
  uint32_t index = h.sequence;
  if (have_last_) {
    uint32_t base = last_index_ & ~0xffffu;
    index = base | h.sequence;
    if (index + 0x8000 < last_index_) index += 0x10000;
    else if (index > last_index_ + 0x8000 && index >= 0x10000) index -= 0x10000;
  }
  if (played_any_ && index <= played_index_) {
    ++dropped_;  // too late: its turn has passed
    return;
  }
  auto it = packets_.begin();
  while (it.valid() && it->index < index) ++it;
  if (it.valid() && it->index == index) return;  // duplicate
  packets_.insert(it, entry{index, packet});
  if (!have_last_ || index > last_index_) last_index_ = index;
  have_last_ = true;
  int limit = packets_of(drop_depth_ms_);
  if (limit < wait_depth_) limit = wait_depth_;
  while (packets_.size() > limit) {
    played_index_ = packets_.begin()->index;
    played_any_ = true;
    packets_.pop_front();
    ++dropped_;
  }
}

bool jitter_buffer::pop(str& packet) {
  if (waiting_) {
    if (packets_.size() < wait_depth_) return false;
    waiting_ = false;
  }
  if (packets_.size() == 0) {
    // Ran empty: wait for one packet more than last time, up to the limit.
    waiting_ = true;
    int limit = packets_of(wait_limit_ms_);
    if (wait_depth_ < limit) ++wait_depth_;
    return false;
  }
  packet = packets_.begin()->packet;
  played_index_ = packets_.begin()->index;
  played_any_ = true;
  packets_.pop_front();
  return true;
}
