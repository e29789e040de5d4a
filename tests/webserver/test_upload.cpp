// Multipart uploads over real connections, and the phone-book import
// readers.

#include "gui/gui.h"
#include "support/heap_growth.h"
#include "web_fixture.h"

namespace {

// The hook is a plain function pointer and cannot carry state, so the count lives here. SetUp puts
// it back to zero for each test.
int reboots = 0;
void count_reboot(int, bool) { ++reboots; }

// Every field is followed by a bar, which keeps empty fields visible: Bob,200, becomes Bob|200||.
std::string rows_text(const list<list<str>>& rows) {
  std::string out;
  for (const list<str>& row : rows) {
    for (const str& field : row) out += std::string(field.c_str()) + "|";
    out += "\n";
  }
  return out;
}

// UTF-16 little endian of an ASCII text, with a byte-order mark.
std::string utf16le(const std::string& text) {
  // The bytes ff fe mark the low byte as coming first. Each ASCII character then takes two bytes,
  // itself and a zero, so this helper is not usable for other text.
  std::string out("\xff\xfe", 2);
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace

class upload_test : public web_test {
 protected:
  // The base SetUp must come first, as it creates the phone and the page directory used here. The
  // hook is in place before any upload, so a restart is counted instead of carried out.
  void SetUp() override {
    web_test::SetUp();
    page("update.htm", "update");
    page("adr.htm", "adr");
    set().set_value(sid::admin_mode_password, str("Admin42"));
    reboots = 0;
    ph_->sip.reboot_hook = &count_reboot;
    listen();
  }
  struct part {
    std::string name;
    std::string content;
  };
  // Builds one multipart request and returns the raw response. The form tag is appended as the
  // last part unless with_tag is false, and close set to false leaves out the final delimiter.
  // Content-Length is taken from the finished body, so a request without the delimiter is still
  // complete as far as HTTP is concerned.
  std::string upload(const std::vector<part>& parts, const char* login = "diredover:Admin42", bool close = true,
                     bool with_tag = true) {
    const std::string b = "xYzZY";
    std::string body;
    std::vector<part> all = parts;
    // The tag belongs to a login: 2 for the administrator's name, 1 for anyone else. The wrong
    // number would make the request fail for its tag rather than for the reason under test.
    const int who = std::string(login).rfind("diredover:", 0) == 0 ? 2 : 1;
    if (with_tag) all.push_back({"hidden_tag", std::string(web().form_tag(who).c_str())});
    for (const part& p : all)
      body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"; filename=\"f\"\r\n" +
              "Content-Type: application/octet-stream\r\n\r\n" + p.content + "\r\n";
    if (close) body += "--" + b + "--\r\n";
    return get("POST /update.htm HTTP/1.0\r\n" + basic(login) + "Content-Type: multipart/form-data; boundary=\"" + b +
               "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
};

TEST_F(upload_test, SettingsFileResetsAppliesAndRestartsOnlyWhenChecked) {
  set().set_value(sid::phone_name, str("Old"));
  const std::string doc = "<settings><phone-settings><user_name idx=\"1\" perm=\"\">200</user_name>"
                          "</phone-settings></settings>";
  // Refused as a whole: no closing delimiter, no tag, the web user, no
  // settings document.
  upload({{"man_set_file", doc}}, "diredover:Admin42", false);
  EXPECT_EQ(status_of(upload({{"man_set_file", doc}}, "diredover:Admin42", true, false)), "HTTP/1.1 403 Forbidden");
  web().reauth_required = 0;
  set().set_value(sid::http_pass, str("Pass"));
  ph_->gui.web_commands_component().admin_mode = false;
  // The password is right and the tag matches this user, so the refusal is due to the missing
  // administrator rights.
  EXPECT_EQ(status_of(upload({{"man_set_file", doc}}, ":Pass")), "HTTP/1.1 403 Forbidden");
  upload({{"man_set_file", "not settings"}});
  upload({{"man_set_file", ""}});
  // The phone name serves as the witness: a reset would have emptied it, even where the file was
  // not applied afterwards.
  EXPECT_EQ(set().get_value(sid::phone_name), str("Old"));
  EXPECT_EQ(reboots, 0);
  // Accepted: every setting to its default, the file applied, a restart.
  EXPECT_EQ(status_of(upload({{"man_set_file", doc}})), "HTTP/1.1 200 Ok");
  // The file does not mention phone_name, so its empty value shows that the reset took place,
  // while user_name shows that the file was applied after it.
  EXPECT_EQ(set().get_value(sid::phone_name), str(""));
  EXPECT_EQ(set().get_array_value(aid::user_name, 1), str("200"));
  EXPECT_EQ(reboots, 1);
}

TEST_F(upload_test, DialPlanCertificateAndRedirectPage) {
  // All three parts travel in one request, and the last one chooses the page that is sent back in
  // place of update.htm.
  page("other.htm", "other");
  std::string r = upload({{"load_dialplan", "<dialplan><template match=\"0.*\" rewrite=\"x\"/></dialplan>"},
                          {"cert_file", "-----BEGIN CERTIFICATE-----"},
                          {"redirect_page", "other.htm"}});
  EXPECT_EQ(body_of(r), "other");
  EXPECT_EQ(ph_->gui.dialing_component().dialplan[0].match, str("0.*"));
  EXPECT_EQ(set().get_value(sid::webserver_cert), str("-----BEGIN CERTIFICATE-----"));
  // A page outside the page folder is not taken.
  EXPECT_EQ(body_of(upload({{"redirect_page", "../qeltconfig/config.xml"}})), "update");
}

TEST_F(upload_test, PhoneBookFilesAreReadAsCsvAndUtf16) {
  // The rows cover a comma and a line break inside quotes, and a character reference that is
  // decoded to &. The heading row is dropped when first_line is 1 and kept when it is 0, hence two
  // rows and then three.
  const std::string csv = "name,number,type\r\n\"Smith, Anna\",\"+49 30 123\",vip\r\n\"Two\nlines\",1&amp;2,x\r\n";
  upload({{"user_file", csv}, {"file_type", "csv"}, {"first_line", "1"}});
  EXPECT_EQ(rows_text(ph_->gui.phonebook_component().tbook_upload_rows),
            "Smith, Anna|+49 30 123|vip|\nTwo\nlines|1&2|x|\n");
  upload({{"user_file", csv}, {"file_type", "csvjis"}, {"first_line", "0"}});
  EXPECT_EQ(ph_->gui.phonebook_component().tbook_upload_rows.count(), 3);
  // The same rows as UTF-16 with tabs and CR LF.
  const std::string plain = "Smith Anna,+49 30 123,vip\r\nBob,200,\r\n";
  upload({{"user_file", plain}, {"file_type", "csv"}});
  const std::string csv_rows = rows_text(ph_->gui.phonebook_component().tbook_upload_rows);
  // Tabs separate the fields in this format. The trailing tab after 200 must produce an empty
  // third field, just as the trailing comma does in the CSV text.
  upload({{"user_file", utf16le("Smith Anna\t+49 30 123\tvip\r\nBob\t200\t\r\n")}, {"file_type", "unicode"}});
  EXPECT_EQ(rows_text(ph_->gui.phonebook_component().tbook_upload_rows), csv_rows);
  // An unknown type keeps the table.
  upload({{"user_file", csv}, {"file_type", "xls"}});
  EXPECT_EQ(rows_text(ph_->gui.phonebook_component().tbook_upload_rows), csv_rows);
}

// A file of 3 MB of commas (one row of three million empty fields) took
// 1.5 GB, 100,000 rows stayed behind as 60 MB: a file is read within the
// book's bounds, and the preview says what it left out.
TEST_F(upload_test, PhoneBookFilesAreReadWithinTheBooksBounds) {
  const std::string commas(3 * 1024 * 1024, ',');
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "Name " + std::to_string(i) + "," + std::to_string(1000 + i) + "\r\n";
  std::string wide_utf16;
  // 300 tabs give more fields than the column limit, so the UTF-16 reader has to apply the same
  // bound as the CSV reader.
  for (int i = 0; i < 300; ++i) wide_utf16 += "x\t";
  const struct {
    std::string file;
    const char* type;
    int rows;
    int fields;
    const char* note;
  } cases[] = {
      {commas, "csv", 1, kImportColumns, "Of rows with more than 128 fields only the first 128 were read."},
      {many, "csv", kImportRows, 2, "only its first 200 rows were read."},
      {utf16le(wide_utf16 + "\r\n"), "unicode", 1, kImportColumns, "Of rows with more than 128 fields"},
      {"Ann,1\r\nBob,2\r\n", "csv", 2, 2, nullptr},
  };
  for (const auto& c : cases) {
    // The whole upload runs inside the measured call, so receiving the body counts as well as
    // parsing it. The limit is 64 MiB, far above the 3 MiB file but far below the cost of
    // unbounded rows.
    const size_t growth = heap_growth_during(
        [&] { EXPECT_EQ(status_of(upload({{"user_file", c.file}, {"file_type", c.type}})), "HTTP/1.1 200 Ok"); });
    EXPECT_LT(growth, size_t{64} << 20) << c.file.size();
    const list<list<str>>& rows = ph_->gui.phonebook_component().tbook_upload_rows;
    // This must be an assertion that stops the test, because the next line takes the first row and
    // needs the list not to be empty.
    ASSERT_EQ(rows.count(), c.rows) << c.file.size();
    EXPECT_EQ(rows.front().count(), c.fields) << c.file.size();
    const std::string preview(web().tbook_import_table(rows).c_str());
    // The null test stands first, so find is not called for the case without a note.
    EXPECT_EQ(c.note != nullptr && preview.find(c.note) != std::string::npos, c.note != nullptr) << c.file.size();
    EXPECT_LT(preview.size(), size_t{2} << 20);
  }
}

TEST(tbook_import, CuttingRoutines) {
  // Each cut removes a field and its separator from the record. The first yields a "q" b and drops
  // the stray junk up to the comma, the second yields c, and the third has no closing quote, so it
  // runs to the end and leaves the record empty.
  str record("\"a \"\"q\"\" b\"junk,c,\"open");
  EXPECT_EQ(tbook_csv_cut_field(record, ','), str("a \"q\" b"));
  EXPECT_EQ(record, str("c,\"open"));
  EXPECT_EQ(tbook_csv_cut_field(record, ','), str("c"));
  EXPECT_EQ(tbook_csv_cut_field(record, ','), str("open"));
  EXPECT_TRUE(record.empty());
  // A quoted UTF-16 field loses its quotes; a doubled quote stays once.
  str line(std::string_view("\0\"\0a\0\"\0\"\0b\0\"\0\t\0c", 16));
  // The bytes are high byte first here, unlike in the uploaded files. The text holds zero bytes,
  // which is why its length of 16 is given explicitly.
  EXPECT_EQ(tbook_utf16_cut_field(line).ucs2_to_utf8(), str("a\"b"));
  EXPECT_EQ(line.ucs2_to_utf8(), str("c"));
  EXPECT_EQ(tbook_parse_csv(str("\r\nx\r\n"), false).count(), 2);  // a blank line is a row without fields
}
