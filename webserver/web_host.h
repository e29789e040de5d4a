#pragma once
// What the web server needs of the phone around it, handed in at
// construction: the objects its pages read and drive, and through
// web_host the little that only the phone itself has. Every object
// outlives the web server.

#include "core/str.h"
#include "webserver/web_view.h"

class settings;
class sip_interface;
class MediaInterface;
class dns_resolver;
class XcapClient;
class ocip_client;
class CstaMonitor;
class ReplacementPlan;
class tr69;

class web_host {
 public:
  virtual ~web_host() = default;
  // The phone's object and buffer counts for the memory statistics page,
  // CR LF after each line.
  virtual str statistics() = 0;
};

struct webserver_links {
  settings& store;
  // What the pages read and change of the GUI.
  web_view gui;
  sip_interface& sip;
  // Where the media requests go (the keys a page sends as DTMF).
  MediaInterface& media;
  dns_resolver& dns;
  XcapClient& xcap;
  ocip_client& ocip;
  CstaMonitor& csta;
  ReplacementPlan& replacement_plan;
  // The TR-069 client (its parameter map is downloaded and uploaded).
  tr69& cwmp;
  web_host& host;
  // The page directory (--html-dir, ending in "/").
  str html_dir;
};
