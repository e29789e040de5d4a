// The built-in country tone schemes: per country the call-progress tone
// scripts, whether dialled keys sound locally and the length of one ring
// cadence. The setting tone_scheme picks the row the tones come from.

#include "gui/audio/audio.h"

namespace {

struct scheme_row {
  int country_text;
  const char* key;
  const char* dial_tone;
  const char* stutter_dial_tone;
  const char* ringback_tone;
  const char* busy_tone;
  const char* congestion_tone;
  int local_dtmf;
  int ring_cycle_ms;
};

// Scripts shared by several rows.
#define BUSY(ms, level, f) "PLAY " #ms " " #level " " #f "\nPLAY " #ms " 0 0\nLOOP 2 0 0\n"
#define CONGESTION(level, f) "PLAY 200 " #level " " #f "\nPLAY 200 0 0\nLOOP 2 0 0\n"
#define STUTTER(level, f) "PLAY 100 " #level " " #f "\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n"
#define RINGBACK(level, f) "PLAY 1000 " #level " " #f "\nPLAY 4000 0 0\nLOOP 2 0 0\n"
#define DOUBLE_RINGBACK(pause) "PLAY 400 8 400 8 450\nPLAY 200 0 0\nPLAY 400 8 400 8 450\nPLAY " #pause " 0 0\nLOOP 4 0 0\n"

const scheme_row kToneSchemes[] = {
    {76, "AUS", "PLAY 0 8 400 8 425 8 450\n", STUTTER(8, 425), DOUBLE_RINGBACK(4000), BUSY(375, 8, 425),
     CONGESTION(8, 425), 1, 5000},
    {26, "AUT", "PLAY 0 15 420\n", STUTTER(15, 420), RINGBACK(18, 420), BUSY(400, 20, 420), CONGESTION(20, 420), 0,
     5000},
    {2, "CHN", "PLAY 0 12 400\n", STUTTER(12, 400), RINGBACK(12, 450), BUSY(350, 12, 450), CONGESTION(12, 450), 1,
     5000},
    {32, "CZE", "PLAY 330 15 425\nPLAY 330 0 0\nPLAY 660 15 425\nPLAY 660 0 0\nLOOP 4 0 0\n", STUTTER(15, 425),
     RINGBACK(18, 425), BUSY(330, 18, 425), "PLAY 165 18 425\nPLAY 165 0 0\nLOOP 2 0 0\n", 1, 5000},
    {33, "DNK", "PLAY 0 15 425\n", STUTTER(15, 425), RINGBACK(18, 425), BUSY(500, 18, 425), CONGESTION(18, 425), 1,
     5000},
    {34, "FRA", "PLAY 0 22 425\n", STUTTER(22, 425), RINGBACK(22, 425), "PLAY 160 22 425\nPLAY 480 0 0\nLOOP 2 0 0\n",
     CONGESTION(22, 425), 0, 5000},
    {4, "GER", "PLAY 0 15 425\n", STUTTER(15, 425), RINGBACK(18, 425), BUSY(500, 20, 425), CONGESTION(20, 425), 0,
     5000},
    {12, "GBR", "PLAY 0 12 350 12 440\n", "PLAY 100 12 350 12 440\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
     DOUBLE_RINGBACK(2000), BUSY(380, 19, 400), CONGESTION(19, 400), 1, 3000},
    {5, "IND", "PLAY 0 19 350 19 440\n", STUTTER(19, 350), DOUBLE_RINGBACK(4000), BUSY(380, 25, 400),
     CONGESTION(25, 400), 1, 5000},
    {36, "ITA", "PLAY 200 22 425\nPLAY 200 0 0\nPLAY 600 22 425\nPLAY 1000 0 0\nLOOP 4 0 0\n", STUTTER(22, 425),
     RINGBACK(22, 425), BUSY(500, 22, 425), CONGESTION(22, 425), 1, 5000},
    {75, "JPN", "PLAY 0 5 400\n", STUTTER(5, 400), "PLAY 25 22 400\nPLAY 25 20 400\nLOOP 2 20 0\nPLAY 2000 0 0\nLOOP 4 0 0\n",
     BUSY(500, 2, 400), CONGESTION(2, 400), 1, 2050},
    {8, "MEX", "PLAY 0 10 425\n", STUTTER(10, 425), RINGBACK(10, 425), BUSY(250, 10, 425), CONGESTION(10, 425), 1,
     5000},
    {9, "NLD", "PLAY 0 25 425\n", STUTTER(25, 425), RINGBACK(25, 425), BUSY(500, 25, 425), CONGESTION(25, 425), 1,
     5000},
    {40, "NOR", "PLAY 15000 8 425\n", "PLAY 200 8 425\nPLAY 200 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
     "PLAY 1000 15 425\nPLAY 5000 0 0\nLOOP 2 30 0\n", "PLAY 250 15 425\nPLAY 250 0 0\nLOOP 2 60 0\n",
     CONGESTION(15, 425), 0, 6000},
    {77, "NZL", "PLAY 0 15 400\n", "PLAY 100 15 400\nPLAY 100 0 0\nLOOP 2 25 0\nPLAY 0 15 400\n",
     "PLAY 400 15 400\nPLAY 200 0 0\nPLAY 400 15 400\nPLAY 2000 0 0\nLOOP 4 0 0\n", BUSY(500, 15, 400),
     "PLAY 75 15 400\nPLAY 100 0 0\nLOOP 2 3 0\nPLAY 75 15 400\nPLAY 400 0 0\nLOOP 5 0 0\n", 1, 3000},
    {24, "ESP", "PLAY 0 22 425\n", STUTTER(22, 425), RINGBACK(22, 425), "PLAY 160 22 425\nPLAY 480 0 0\nLOOP 2 0 0\n",
     CONGESTION(22, 425), 0, 5000},
    {43, "SWE", "PLAY 15000 8 425\n", "PLAY 200 8 425\nPLAY 200 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
     "PLAY 1000 15 425\nPLAY 5000 0 0\nLOOP 2 30 0\n", "PLAY 250 15 425\nPLAY 250 0 0\nLOOP 2 60 0\n",
     CONGESTION(15, 425), 0, 6000},
    {44, "SWI", "PLAY 0 8 425\n", STUTTER(8, 425), RINGBACK(15, 425), BUSY(500, 15, 425), CONGESTION(15, 425), 0,
     5000},
    {13, "USA", "PLAY 0 15 440 15 350\n", "PLAY 100 15 440 15 350\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
     "PLAY 2000 10 440 10 480\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 500 15 480 15 620\nPLAY 500 0 0\nLOOP 2 0 0\n",
     "PLAY 250 15 480 15 620\nPLAY 250 0 0\nLOOP 2 0 0\n", 1, 6000},
};

#undef BUSY
#undef CONGESTION
#undef STUTTER
#undef RINGBACK
#undef DOUBLE_RINGBACK

constexpr int kRows = static_cast<int>(sizeof(kToneSchemes) / sizeof(kToneSchemes[0]));

bool valid_row(int row) { return row >= 0 && row < kRows; }

}  // namespace

int gui_audio::tone_scheme_count() { return kRows; }

int gui_audio::tone_scheme_row(const str& key) {
  for (int row = 0; row < kRows; ++row) {
    str name(kToneSchemes[row].key);
    if (name.length() == key.length() && name.equals(key)) return row;
  }
  return -1;
}

const char* gui_audio::tone_scheme_key(int row) { return valid_row(row) ? kToneSchemes[row].key : ""; }

// which: 0 dial, 1 stutter dial, 2 ringback, 3 busy, 4 congestion.
const char* gui_audio::tone_scheme_script(int row, int which) {
  if (!valid_row(row)) return "";
  const scheme_row& r = kToneSchemes[row];
  switch (which) {
    case 0:
      return r.dial_tone;
    case 1:
      return r.stutter_dial_tone;
    case 2:
      return r.ringback_tone;
    case 3:
      return r.busy_tone;
    case 4:
      return r.congestion_tone;
    default:
      return "";
  }
}

int gui_audio::tone_scheme_country_text(int row) { return valid_row(row) ? kToneSchemes[row].country_text : 0; }
int gui_audio::tone_scheme_ring_cycle_ms(int row) { return valid_row(row) ? kToneSchemes[row].ring_cycle_ms : 0; }
int gui_audio::tone_scheme_local_dtmf_flag(int row) { return valid_row(row) ? kToneSchemes[row].local_dtmf : 0; }

void gui_audio::apply_tone_scheme(const str& value) {
  if (value.empty()) return;
  int row = tone_scheme_row(value);
  if (row < 0 && tone_scheme_chosen) return;
  if (row < 0) row = 0;
  for (int which = 0; which < 5; ++which) tone_scheme_texts[which] = str(tone_scheme_script(row, which));
  tone_scheme_local_dtmf = kToneSchemes[row].local_dtmf;
  tone_scheme_chosen = true;
}

// 0 for a name the table does not know. With no scheme set the phone plays
// the first row's tones, so that row's cycle counts.
int gui_audio::ringback_cycle_ms(const str& tone_scheme) {
  if (tone_scheme.empty()) return tone_scheme_ring_cycle_ms(0);
  int row = tone_scheme_row(tone_scheme);
  return row < 0 ? 0 : tone_scheme_ring_cycle_ms(row);
}
