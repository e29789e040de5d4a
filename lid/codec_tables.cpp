#include "lid/codec_tables.h"

void codec_tables_reset(codec_tables& t) {
  t.comfort_noise_codec = kCodecNone;
  t.primary_codec = kCodecNone;
  for (int i = 0; i < 128; ++i) {
    t.internal_codec_lookup_table[i] = codec_row();
    t.external_codec_lookup_table[i] = codec_row();
  }
}

void codec_tables_store_row(codec_tables& t, int internal, int external, int parameter) {
  codec_row row{internal, external, parameter};
  t.internal_codec_lookup_table[internal] = row;
  t.external_codec_lookup_table[t.group_flag ? external : internal] = row;
}

void codec_tables_parse(codec_tables& t, const str& body) {
  t.comfort_noise_codec = kCodecNone;
  t.primary_codec = kCodecNone;
  bool primary_taken = false;
  for (int at = 0; at < body.length(); at += 4) {
    int g[4];
    for (int i = 0; i < 4; ++i)
      g[i] = at + i < body.length() ? static_cast<unsigned char>(body[at + i]) : 0;
    // Bytes of 128 and above have no row in the tables: the group is skipped.
    if (g[0] >= 128 || g[1] >= 128 || g[2] >= 128 || g[3] >= 128) continue;
    int n = g[0], p = g[1], a = g[2], f = g[3];
    if (!primary_taken && n != 13 && n != 101 && n != 118) {
      t.primary_codec = n;
      primary_taken = true;
    }
    if (n == 13 || n == 118 || (n == 18 && a == 10)) t.comfort_noise_codec = n;
    t.group_flag = f == 0 ? 1 : 0;
    codec_tables_store_row(t, n, p, a);
  }
}

int codec_map_external(const codec_tables& t, int internal) {
  if (internal < 0 || internal > 127) return internal;
  int v = t.internal_codec_lookup_table[internal].external;
  return v == kCodecNone ? internal : v;
}

int codec_map_internal(const codec_tables& t, int payload_type) {
  if (payload_type < 0 || payload_type > 127) return payload_type;
  int v = t.external_codec_lookup_table[payload_type].internal;
  return v == kCodecNone ? payload_type : v;
}
