// The text utilities of the pages, the error page and the phone-book
// export.

#include "web_fixture.h"

// The plus flag matters for text that ends up in a URL, where a bare + would be read as a blank.
// Several line breaks in a row collapse into one <br>. Bytes above ASCII are referenced one by
// one, so a two-byte character gives two numbers.
TEST(WebText, HtmlEscapeKeepsPrintablesAndRefersToTheRest) {
  struct {
    const char* in;
    bool plus;
    const char* out;
  } cases[] = {
      {"a b", false, "a&#32;b"},
      {"<x>&%", false, "&#60;x&#62;&#38;&#37;"},
      {"1+1", true, "1%2b1"},
      {"1+1", false, "1+1"},
      {"one\r\ntwo", false, "one<br>\ntwo"},
      {"one\n\ntwo", false, "one<br>\ntwo"},
      {"\xc3\xa9", false, "&#195;&#169;"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_escape(str(c.in), c.plus), str(c.out)) << c.in;
}

TEST(WebText, CharRefsTurnMultiByteCharactersIntoReferences) {
  // Here the two bytes c3 a9 are decoded first: 3 * 64 + 41 = 233, one reference for one
  // character.
  EXPECT_EQ(html_char_refs(str("caf\xc3\xa9!")), str("caf&#233;!"));
  EXPECT_EQ(html_char_refs(str("plain")), str("plain"));
  EXPECT_EQ(web_unescape(str("&lt;b&gt; &amp; &#65;")), str("<b> & A"));
}

TEST(WebText, ErrorPageStatesItsMessageAndItsLength) {
  str page = webserver::error_page(str("HTTP/1.1 404 Not Found\r\n"), str("File x not found"));
  EXPECT_TRUE(page.starts_with(str("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n")));
  // The 4 skips the blank line that ends the headers, so the length compared below is that of the
  // body alone.
  str body = page.substr(page.find(str("\r\n\r\n")) + 4);
  EXPECT_TRUE(body.contains(str("<H1>File x not found</H1>")));
  EXPECT_TRUE(page.contains(str::format("Content-Length: %d\r\n", body.length())));
}

// The first $l is replaced and later ones stay, and the match is case-sensitive.
TEST(WebText, LinePlaceholderIsReplacedOnce) {
  EXPECT_EQ(replace_line_placeholder(str("user_name$l"), 3), str("user_name3"));
  EXPECT_EQ(replace_line_placeholder(str("a$l b$l"), 2), str("a2 b$l"));
  EXPECT_EQ(replace_line_placeholder(str("a$L"), 2), str("a$L"));
}

TEST_F(web_test, PhoneBookCsvQuotesEveryFieldAsRfc4180Says) {
  tbook_entry e;
  e.name = "Ann \"Nan\" Lee";
  e.number = "123";
  tbook_entry f;
  f.name = "Bob";
  f.number = "456";
  f.fav = 1;
  f.birthday_day = 3;
  f.birthday_month = 4;
  f.birthday_year = "1970";
  f.photo_filename = "bob.png";
  write_root_file("/mnt/photo/bob.png", str("PNG"));
  tbook_entry g;
  g.name = "Eve";
  g.photo_filename = "../qeltconfig/config.xml";  // a path, not a photo name
  write_root_file("/qeltconfig/config.xml", str("secret"));
  ph_->gui.phonebook_component().tbook_entries.push_back(e);
  ph_->gui.phonebook_component().tbook_entries.push_back(f);
  ph_->gui.phonebook_component().tbook_entries.push_back(g);
  str csv = web().tbook_csv();
  // Quotes inside a field are doubled, and empty fields are still written as a pair of quotes, so
  // the columns keep their places: 16 in all.
  EXPECT_EQ(csv.line(0), str("\"Ann \"\"Nan\"\" Lee\",\"123\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                             "\"false\",\"\",\"\",\"\""));
  EXPECT_EQ(csv.line(1).field(10, ',', false, true), str("3.4.1970"));
  EXPECT_EQ(csv.line(1).field(12, ',', false, true), str("true"));
  // The photo is embedded as base64, and the three bytes PNG encode to UE5H. Eve's photo name
  // contains a path, so her row stays but its photo field is empty.
  EXPECT_EQ(csv.line(1).field(13, ',', false, true), str("UE5H"));
  EXPECT_EQ(csv.line(2).field(13, ',', false, true), str());
  EXPECT_TRUE(csv.ends_with(str("\r\n")));
}
