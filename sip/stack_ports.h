#pragma once
// What the media ports and ICE instances of a stack's call legs ask of
// the stack that made them.

#include "sip/ice/rtpport.h"

class sip;

class stack_ports final : public rtp_port_owner {
 public:
  explicit stack_ports(sip& stack) : stack_(stack) {}
  stack_ports(const stack_ports&) = delete;
  stack_ports& operator=(const stack_ports&) = delete;

  MediaInterface* port_media() override;
  media_port_host& port_host() override;
  str port_local_ip() override;
  void port_allocated(int leg_id) override;
  void own_path_check(rtp_port& port, bool request, int leg_id, const str& pdu, const host_port& sender, bool rtp,
                      bool log) override;
  void ice_checks(int leg_id, bool start) override;

 private:
  sip& stack_;
};
