#pragma once
// What a media port asks of the program around it: the TOS of media (the
// one learnt by LLDP, else the setting) and the LPCP CSeq number of a
// media request (the counter moves on).

#include "core/str.h"

class media_port_host {
 public:
  virtual ~media_port_host() = default;
  virtual str codec_tos() = 0;
  virtual int next_media_cseq() = 0;
};
