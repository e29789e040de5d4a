#pragma once
// The owner of a test's media ports: they send through the test's media
// (none: nothing is sent), with no TOS and CSeq 0 as a stack on its own
// gives them, and what they and the ICE instances report is kept.

#include <vector>

#include "sip/ice/media_port_host.h"
#include "sip/ice/rtpport.h"

class test_port_owner : public rtp_port_owner, public media_port_host {
 public:
  struct ice_report {
    int leg;
    bool start;
  };

  explicit test_port_owner(MediaInterface* media = nullptr) : media_(media) {}

  MediaInterface* port_media() override { return media_; }
  media_port_host& port_host() override { return *this; }
  str port_local_ip() override { return local_ip; }
  void port_allocated(int leg_id) override { allocated_leg = leg_id; }
  void own_path_check(rtp_port&, bool, int, const str&, const host_port&, bool, bool) override {}
  void ice_checks(int leg_id, bool start) override { ice_reports.push_back({leg_id, start}); }
  str codec_tos() override { return str(); }
  int next_media_cseq() override { return 0; }

  str local_ip;
  int allocated_leg = 0;  // the last allocation reported
  std::vector<ice_report> ice_reports;

 private:
  MediaInterface* media_;
};
