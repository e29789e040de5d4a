#pragma once
// Points the media ports at a test's media interface for its lifetime,
// then back at what they used before.

#include "sip/ice/rtpport.h"

class port_media_scope {
 public:
  explicit port_media_scope(MediaInterface& media) {
    current() = &media;
    before_ = rtp_port::set_media_source(&media_of_test);
  }
  ~port_media_scope() {
    rtp_port::set_media_source(before_);
    current() = nullptr;
  }
  port_media_scope(const port_media_scope&) = delete;
  port_media_scope& operator=(const port_media_scope&) = delete;

 private:
  static MediaInterface*& current() {
    static MediaInterface* media = nullptr;
    return media;
  }
  static MediaInterface* media_of_test() { return current(); }
  rtp_port::media_source before_ = nullptr;
};
