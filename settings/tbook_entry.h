#pragma once
// One entry of the local phone book.

#include "core/str.h"
#include "core/uri.h"

struct tbook_entry {
  str name;
  str number_type;
  str number;
  int id = 0;  // 0 to 199
  str search;
  str context;
  str type;
  str first_name;
  str last_name;
  str title;
  str organization;
  str email;
  str note;
  str photo_filename;
  WebUri action_url;
  str group;
  int fav = 0;
  unsigned char birthday_day = 0;
  unsigned char birthday_month = 0;
  str birthday_year;
  str entry_id;
  int mod = 0;
};
