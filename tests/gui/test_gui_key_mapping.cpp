// Context-key pictures a server sends inside a call.

#include "core/encode.h"
#include "gui_fixture.h"

namespace {

// Low byte first, as BMP headers need it: 62 becomes the bytes 3e 00 00 00.
void put32(str& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A one-bit BMP picture of w x h pixels, every row word `row`.
str bmp(int w, int h, uint32_t row = 0) {
  str b("BM");
  // BMP rows are padded to 32 bits, so widths 30 and 32 both take one word and 33 would take two.
  // A 32 x 13 picture is then 62 + 13 * 4 = 114 bytes, where 62 is the 14-byte file header, the
  // 40-byte info header and two 4-byte palette entries.
  const int words = (w + 31) / 32;
  put32(b, 62 + h * words * 4);
  put32(b, 0);
  put32(b, 62);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  // Two 16-bit fields written as one word: planes in the low half, bits per pixel in the high
  // half.
  put32(b, 1 | (1u << 16));  // one plane, one bit
  for (int i = 0; i < 6; ++i) put32(b, 0);
  // Palette entry 0 is black and entry 1 white, so a clear bit is a dark pixel and the default
  // `row` of 0 gives an all-dark picture.
  put32(b, 0);
  put32(b, 0xffffff);
  // Pixel data goes out high byte first, unlike put32, so bit 31 of `row` is the leftmost pixel.
  // All rows are equal, which makes the bottom-up row order of BMP irrelevant.
  for (int i = 0; i < h * words; ++i)
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((row >> s) & 0xff);
  return b;
}

// The defaults make a key that is accepted; the bad-key test overrides type or encoding to have it
// refused.
str picture_key(const char* name, const char* map, const str& picture, const char* type = "image",
                const char* encoding = "base64") {
  return str::format("<key type=\"%s\" encoding=\"%s\" name=\"%s\" map=\"%s\">", type, encoding, name, map) +
         base64_encode(picture) + "</key>";
}

class key_mapping : public gui_test {
 protected:
  gui_calls::channel_iterator call(int id) {
    auto c = gui->calls_component().allocate_channel(id, false, -1, "<sip:300@pbx.example.com>", "", 1);
    c->set_call_state(line_status::connected);
    return c;
  }
  static str mapping(const str& keys) { return "<?xml version=\"1.0\"?>\n<key_mapping>\n" + keys + "\n</key_mapping>"; }
};

}  // namespace

TEST_F(key_mapping, PicturesAndMapTextsReachTheContextKeys) {
  auto c = call(3);
  // The XML comment between the keys must not disturb them. F2 fills index 1 and F4 index 3, by
  // name and not by position in the document.
  gui->keys_component().if_key_mapping(str("3"), mapping(picture_key("F2", "transfer", bmp(32, 13)) +
                                                         "\n<!-- note -->\n" + picture_key("F4", "hold", bmp(30, 12))));
  EXPECT_EQ(c->context_keys_active, 1);
  EXPECT_EQ(gui->display_component().softkey_images_on, 1);
  EXPECT_EQ(c->context_key_maps[1], str("transfer"));
  EXPECT_EQ(c->context_key_maps[3], str("hold"));
  // A position with a picture gets 60 plus its index, so F2 gives 61 and F4 gives 63; one without
  // gets 10.
  EXPECT_EQ(gui->display_component().context_key_ids[0], 10);
  EXPECT_EQ(gui->display_component().context_key_ids[1], 61);
  EXPECT_EQ(gui->display_component().context_key_ids[2], 10);
  EXPECT_EQ(gui->display_component().context_key_ids[3], 63);
  EXPECT_EQ(gui->keys_component().context_key_texts[1], str("transfer"));
  EXPECT_EQ(gui->display_component().softkey_images[1].width, 32);
  EXPECT_EQ(gui->display_component().softkey_images[1].height, 13);
  // The width stays 30 although the row is stored as 32 bits.
  EXPECT_EQ(gui->display_component().softkey_images[3].width, 30);

  // A new mapping replaces the pictures; one without keys switches them off.
  gui->keys_component().if_key_mapping(str("3"), mapping(picture_key("F1", "park", bmp(32, 13))));
  // Mappings are not merged: F2's picture from the first one is gone although the second names
  // just F1.
  EXPECT_TRUE(c->context_key_images[1].empty());
  EXPECT_EQ(gui->display_component().context_key_ids[0], 60);
  EXPECT_EQ(gui->display_component().context_key_ids[1], 10);
  gui->keys_component().if_key_mapping(str("3"), mapping(str()));
  EXPECT_EQ(c->context_keys_active, 0);
  EXPECT_EQ(gui->display_component().softkey_images_on, 0);
}

TEST_F(key_mapping, PicturesEndWithTheirCall) {
  auto plain = call(7);
  auto mapped = call(8);
  gui->keys_component().if_key_mapping(str("8"), mapping(picture_key("F1", "park", bmp(32, 13))));
  ASSERT_EQ(gui->display_component().softkey_images_on, 1);
  plain->close(1);  // another call's end leaves them
  EXPECT_EQ(gui->display_component().softkey_images_on, 1);
  mapped->close(1);
  EXPECT_EQ(gui->display_component().softkey_images_on, 0);
}

TEST_F(key_mapping, BadKeysChangeNothingButStillCount) {
  struct {
    const char* name;
    str key;
    int active;
  } cases[] = {
      {"F0", picture_key("F0", "a", bmp(32, 13)), 1},
      {"F5", picture_key("F5", "a", bmp(32, 13)), 1},
      {"F12", picture_key("F12", "a", bmp(32, 13)), 1},
      {"text type", picture_key("F1", "a", bmp(32, 13), "text"), 1},
      {"hex encoding", picture_key("F1", "a", bmp(32, 13), "image", "hex"), 1},
      {"other element", str("<label name=\"F1\">x</label>"), 1},
  };
  // Each row is refused but has a child element, and that alone makes the mapping active, unlike
  // the empty mapping above. F12 also guards against reading just the first digit, which would
  // fill F1.
  for (const auto& c : cases) {
    auto ch = call(4);
    gui->display_component().softkey_images_on = 0;
    gui->keys_component().if_key_mapping(str("4"), mapping(c.key));
    EXPECT_EQ(ch->context_keys_active, c.active) << c.name;
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(ch->context_key_images[i].empty()) << c.name;
      EXPECT_EQ(gui->display_component().context_key_ids[i], 10) << c.name;
    }
    gui->calls_component().delete_channel(ch, 6);
  }
}

TEST_F(key_mapping, OnlyTheFirstFourChildrenAndOnlyKnownCalls) {
  auto c = call(5);
  // Unknown elements use up places too: F1, x, y and z are the four, so F2 is not read.
  str keys = picture_key("F1", "a", bmp(32, 13)) + "<x/><y/><z/>" + picture_key("F2", "b", bmp(32, 13));
  gui->keys_component().if_key_mapping(str("5"), mapping(keys));
  EXPECT_EQ(gui->display_component().context_key_ids[0], 60);
  EXPECT_EQ(gui->display_component().context_key_ids[1], 10);  // the fifth child
  EXPECT_TRUE(c->context_key_maps[1].empty());

  // A wrong root, unreadable text and an empty body leave the earlier mapping standing, whereas a
  // proper key_mapping without keys would switch it off.
  for (const char* body : {"<other><key/></other>", "not xml", ""}) {
    gui->keys_component().if_key_mapping(str("5"), str(body));
    EXPECT_EQ(gui->display_component().context_key_ids[0], 60) << body;
  }
  // No call has id 9, so neither the display nor call 5 may take the F3 picture.
  gui->keys_component().if_key_mapping(str("9"), mapping(picture_key("F3", "c", bmp(32, 13))));
  EXPECT_EQ(gui->display_component().context_key_ids[2], 10);
  EXPECT_TRUE(c->context_key_images[2].empty());
}

TEST_F(key_mapping, PicturesShowOnTheSoftKeyRow) {
  call(6);
  // Each byte f0 is four light and four dark pixels, so a 32-pixel row holds 16 dark ones.
  gui->keys_component().if_key_mapping(str("6"), mapping(picture_key("F2", "transfer", bmp(32, 13, 0xf0f0f0f0u))));
  // Pixels left from earlier drawing would be counted below.
  gui->display_component().canvas.Clear();
  gui->display_component().draw_softkeys();
  EXPECT_EQ(gui->display_component().shown_softkeys[1], 61);
  // The picture's dark pixels (its set bits are light in the file) in the
  // second key's band.
  int dark = 0;
  // Each key's band is 32 pixels wide, so index 1 covers x 32 to 63. One line is enough, as the
  // picture's rows are all the same.
  for (int x = 32; x < 64; ++x) dark += gui->display_component().canvas.GetPixel(x, 55) ? 1 : 0;
  EXPECT_EQ(dark, 16);
  for (int x = 0; x < 32; ++x) EXPECT_FALSE(gui->display_component().canvas.GetPixel(x, 55)) << x;
}
