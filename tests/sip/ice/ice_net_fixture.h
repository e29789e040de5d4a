#pragma once
// ICE instances on the manual clock with a media interface that carries
// what their ports send: each datagram is handed to the instance whose
// port owns the destination address, as lid would deliver it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/stun_codec.h"
#include "support/unlinked_media.h"
#include "tests/sip/ice/test_port_owner.h"

struct ice_datagram {
  str from_port;  // tunnel name
  host_port to;
  str data;
  int64_t at_ms;
};

class ice_wire : public unlinked_media {
 public:
  std::vector<ice_datagram> queue, all;
  void SendUdpPdu(const str& name, const str& remote, const str& data) override {
    const host_port to(ip_from_text(host_of_host_port(remote)), port_of_host_port(remote).to_int(0));
    queue.push_back({name, to, data, clock_now_ms()});
    all.push_back(queue.back());
  }
};

using ice_report = test_port_owner::ice_report;

class IceNetTest : public ::testing::Test {
 protected:
  // One agent: an instance with one media port and host candidates.
  struct agent {
    IceInstance in;
    str rtp_name, rtcp_name;
    host_port rtp, rtcp;
  };

  // What the agents' peers reported, in order.
  std::vector<ice_report>& reports() { return owner.ice_reports; }

  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
  }
  void TearDown() override {
    clock_set_manual(false);
    log_set_stderr(true);
  }

  // An agent at ip with RTP on port and RTCP on port + 1 (no RTCP when
  // rtcp is false).
  void make(agent& a, const char* ip, int port, const char* name, bool controlling, bool rtcp = true) {
    a.rtp_name = str(name) + "-rtp";
    a.rtcp_name = str(name) + "-rtcp";
    a.rtp = host_port(ip_from_text(str(ip)), port);
    a.rtcp = host_port(ip_from_text(str(ip)), rtcp ? port + 1 : 0);
    a.in.owner_ = &owner;
    rtp_port p{&owner, str(name)};
    p->rtp_name = a.rtp_name;
    p->rtcp_name = a.rtcp_name;
    a.in.ports_.push_back(p);
    a.in.Initialize(0, 0, a.rtp_name, str(), controlling ? 1 : 0, 1, 0, 0, 0);
    a.in.diagnostics_ = 1;
    a.in.AddCandidate(str("1"), 1, 1, 0, a.in.CandidatePriority(1, 0, 0, 1), a.rtp, 0, a.rtp, 1);
    if (rtcp) a.in.AddCandidate(str("1"), 2, 1, 0, a.in.CandidatePriority(1, 0, 0, 2), a.rtcp, 0, a.rtcp, 1);
    a.in.max_foundation_ = 1;
  }

  // Makes `to` know `from` as its peer (tag, credentials, candidates).
  static IcePeer* introduce(agent& to, agent& from, const char* tag) {
    list<str> lines;
    list<str> attributes;
    IceEngine::GetCredentialAttributes(from.in, attributes, str());
    for (const str& a : attributes)
      if (a.starts_with(str("candidate:"))) lines.push_back(a);
    IcePeer* peer = IceEngine::PopulatePeerCandidates(to.in, str(tag), from.in.ufrag_, from.in.password_, lines,
                                                      ip_port_to_text(from.rtp));
    if (peer != nullptr) IceEngine::FormCheckList(to.in, *peer);
    return peer;
  }

  // Delivers the queued datagrams to the agent that owns the destination;
  // `drop` decides which ones are lost.
  void deliver(std::vector<agent*> agents, const std::function<bool(const ice_datagram&)>& drop = nullptr) {
    while (!wire.queue.empty()) {
      const ice_datagram d = wire.queue.front();
      wire.queue.erase(wire.queue.begin());
      if (drop && drop(d)) continue;
      for (agent* a : agents) {
        const bool to_rtp = d.to == a->rtp, to_rtcp = a->rtcp.port > 0 && d.to == a->rtcp;
        if (!to_rtp && !to_rtcp) continue;
        host_port source;
        for (agent* s : agents) {
          if (d.from_port == s->rtp_name) source = s->rtp;
          if (d.from_port == s->rtcp_name) source = s->rtcp;
        }
        const StunMessage m(d.data);
        rtp_port& port = a->in.ports_.front();
        if (m.type == 0x0001) a->in.OnBindingRequest(m, d.to, source, port);
        else a->in.OnBindingResponse(m, d.to, source, port);
      }
    }
  }

  // Runs the clock in 10 ms steps, delivering between them, until done()
  // or ms have passed.
  void run(std::vector<agent*> agents, int64_t ms, const std::function<bool()>& done,
           const std::function<bool(const ice_datagram&)>& drop = nullptr) {
    const int64_t end = clock_now_ms() + ms;
    deliver(agents, drop);
    while (clock_now_ms() < end && !done()) {
      clock_advance_ms(end - clock_now_ms() < 10 ? end - clock_now_ms() : 10);
      timeout::runDue();
      deliver(agents, drop);
    }
  }

  ice_wire wire;
  // The media ports send through the wire.
  test_port_owner owner{&wire};
};
