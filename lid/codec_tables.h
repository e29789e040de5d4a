#pragma once
// Per-stream translation between the phone's internal codec numbers and
// the RTP payload types of a call.

#include "core/str.h"

constexpr int kCodecNone = 257;

struct codec_row {
  int internal = kCodecNone;
  int external = kCodecNone;
  int parameter = 14;
};

struct codec_tables {
  codec_row internal_codec_lookup_table[128];
  codec_row external_codec_lookup_table[128];
  int comfort_noise_codec = kCodecNone;
  int primary_codec = kCodecNone;
  int group_flag = 0;
};

void codec_tables_reset(codec_tables& t);
void codec_tables_parse(codec_tables& t, const str& body);
void codec_tables_store_row(codec_tables& t, int internal, int external, int parameter);
int codec_map_external(const codec_tables& t, int internal);
int codec_map_internal(const codec_tables& t, int payload_type);
