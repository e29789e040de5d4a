// Encrypted settings files, the firmware check with its update policy and
// image check, and the GUI languages from flash and from URLs.

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Common/dns/dns_resolver.h"
#include "core/encode.h"
#include "core/url_fetch.h"
#include "crypto/digest.h"
#include "crypto/rc4.h"
#include "provisioning/provisioning.h"
#include "gui/gui_fixture.h"
#include "platform/platform.h"
#include "settings/language.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/spin.h"
#include "webclient/webclient.h"

namespace {

// Covers what arrives from a provisioning server besides plain settings: encrypted files, the
// firmware page with its image, and GUI languages. Each fetch is kept as one of these records with
// its callback, so a test can look at the URL first and later play the server by calling the
// callback with a code and a body. The fixture gives the phone a temporary root folder and a fixed
// MAC, which is also part of the encryption key. The last test replaces the recorder with a real
// client and a local web server, so downloads reach the disk as they would on the phone.
struct fetch_record {
  std::string url;
  std::string tag;
  fetch_callback callback;
};
std::vector<fetch_record> g_fetches;

// The size limit is ignored here; record_capped is the variant that notes it.
void record(const WebUri& uri, fetch_callback cb, const str& tag, int) {
  g_fetches.push_back({uri.ToString().c_str(), tag.c_str(), cb});
}

// What a provisioning server's tool makes of a file.
str encrypt(const str& marker, const str& key_text, const str& mac, const str& plain) {
  // The key is the phone's MAC text, then the decoded key bytes, then the MAC again, so a file
  // made for one phone does not open on another. RC4 uses the same stream in both directions,
  // which lets this encrypting side share the cipher calls with a decrypting one.
  rc4_state s;
  rc4_init(s, mac + base64_decode(rot13(key_text)) + mac);
  str out;
  rc4_crypt(out, s, plain);
  // The marker stays readable in front, since it selects the key before anything can be decrypted.
  return marker + out;
}

// Gives each test its own root folder, MAC and empty fetch list. The fetches go to the recorder,
// and the firmware timers are stopped at the end because many tests leave one armed.
class provisioning_files_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    char tmpl[] = "/tmp/prov_files_XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    // write and std::ofstream do not create folders, so the ones the tests write to must exist
    // first.
    std::system(("mkdir -p " + root_ + "/mnt/qeltlang " + root_ + "/tmp").c_str());
    g_fetches.clear();
    world->fetches.whole = &record;
    set(sid::mac, str("0090AB123456"));
    gui->links().provisioning.host = gui.get();
  }
  void TearDown() override {
    gui->links().provisioning.firmware_check_timer.stop();
    gui->links().provisioning.update_retry_timer.stop();
    std::system(("rm -rf " + root_).c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    gui_test::TearDown();
  }
  // rel starts with a slash and is appended directly to the root; an existing file is overwritten.
  void write(const std::string& rel, const std::string& text) { std::ofstream(root_ + rel) << text; }
  std::string value(sid::setting_name id) { return store->get_value(id).c_str(); }

  std::string root_;
};

// Written as the settings hold it: rot13 and then base64 decoding turn it into key bytes. It has
// to equal the default text the phone starts with, or the cases that set no key of their own fail.
const char kDefaultKey[] = "OjtWPtfZQD4CRORFRkDISupLTEboUO0rUlNuVvZxWFL=";

// The text is decrypted in place. Without a marker it passes unchanged, and a marker with nothing
// behind it gives an empty text and still counts as success.
TEST_F(provisioning_files_test, EncryptedFilesDecryptWithTheirKeyOrAreRefused) {
  const str plain("<settings><phone-settings><phone_name>x</phone_name></phone-settings></settings>");
  str text = plain;
  EXPECT_TRUE(decrypt_provisioned_file(*gui, text));
  EXPECT_EQ(std::string(text.c_str()), std::string(plain.c_str()));

  text = str("QEC1");
  EXPECT_TRUE(decrypt_provisioned_file(*gui, text));
  EXPECT_TRUE(text.empty());

  // The second marker takes tftp_secret, the default key while it is empty.
  text = encrypt(str("QEC2"), str(kDefaultKey), str("0090AB123456"), plain);
  EXPECT_TRUE(decrypt_provisioned_file(*gui, text));
  EXPECT_EQ(std::string(text.c_str()), std::string(plain.c_str()));
  set(sid::tftp_secret, str("cGqoafBtf4OhilJ2"));
  text = encrypt(str("QEC2"), str("cGqoafBtf4OhilJ2"), str("0090AB123456"), plain);
  EXPECT_TRUE(decrypt_provisioned_file(*gui, text));
  EXPECT_EQ(std::string(text.c_str()), std::string(plain.c_str()));
  // The first marker ignores it.
  text = encrypt(str("QEC1"), str(kDefaultKey), str("0090AB123456"), plain);
  EXPECT_TRUE(decrypt_provisioned_file(*gui, text));
  EXPECT_EQ(std::string(text.c_str()), std::string(plain.c_str()));

  // Made for another phone: garbage, which is not applied.
  text = encrypt(str("QEC1"), str(kDefaultKey), str("0090AB654321"), plain);
  // RC4 has no check of its own and turns a wrong key into noise without complaint, so the refusal
  // has to come from looking at the result.
  EXPECT_FALSE(decrypt_provisioned_file(*gui, text));

  // The default key text is a setting: a phone given another one takes
  // files made with it, and no longer those of the factory text.
  set(sid::provisioning_default_key, str("cGqoafBtf4OhilJ2"));
  text = encrypt(str("QEC1"), str("cGqoafBtf4OhilJ2"), str("0090AB123456"), plain);
  EXPECT_TRUE(decrypt_provisioned_file(*gui, text));
  EXPECT_EQ(std::string(text.c_str()), std::string(plain.c_str()));
  text = encrypt(str("QEC1"), str(kDefaultKey), str("0090AB123456"), plain);
  EXPECT_FALSE(decrypt_provisioned_file(*gui, text));
}

// The interval is in minutes and only decides whether the next check is armed: the page is fetched
// once in every case, even with "0" or "-5". An empty or non-numeric value still arms the timer.
// 40000 minutes are 2400000 seconds, which is cut to 1209600, or 14 days.
TEST_F(provisioning_files_test, FirmwareCheckRearmsByInterval) {
  set(sid::firmware_status, str("http://fw.example/page.htm"));
  const struct {
    const char* interval;
    bool armed;
    const char* log;
  } cases[] = {
      {"", true, nullptr},
      {"abc", true, nullptr},
      {"0", false, "Frequent checking for new firmware has been disabled"},
      {"-5", false, nullptr},
      {"40000", true, "Time of 2400000 is too long for a callback, limit it to 1209600"},
  };
  for (const auto& c : cases) {
    set(sid::firmware_interval, str(c.interval));
    g_fetches.clear();
    provisioning_check_firmware(*gui);
    ASSERT_EQ(g_fetches.size(), 1u) << c.interval;
    EXPECT_EQ(g_fetches[0].url, "http://fw.example:80/page.htm");
    EXPECT_EQ(gui->links().provisioning.firmware_check_timer.armed(), c.armed) << c.interval;
    if (c.log) {
      EXPECT_TRUE(logged(c.log)) << c.interval;
    }
  }
  // Without a server to put in for the placeholder nothing is fetched.
  set(sid::firmware_status, str());
  g_fetches.clear();
  provisioning_check_firmware(*gui);
  EXPECT_TRUE(g_fetches.empty());
}

// With settings_only the firmware line is ignored. With ask_for_update the URL is only remembered,
// and update_host_f stays empty until the user's answer arrives through the step function.
TEST_F(provisioning_files_test, FirmwarePageFollowsTheUpdatePolicy) {
  const str page("firmware: http://10.0.0.8/image.bin\n");
  set(sid::update_policy, str("settings_only"));
  on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200, page);
  EXPECT_TRUE(gui->links().provisioning.software_update_url.empty());

  set(sid::update_policy, str("ask_for_update"));
  on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200, page);
  EXPECT_EQ(std::string(gui->links().provisioning.software_update_url.c_str()), "http://10.0.0.8/image.bin");
  EXPECT_EQ(value(sid::update_host_f), "");
  // The answer is passed by pointer: a pointer to 1 is a yes, while the digest test below passes
  // nullptr because under auto_update nobody is asked.
  static const int yes = 1;
  provisioning_software_update_step(*gui, &yes);
  // The host is stored with its port written out, while the firmware setting below keeps the URL
  // as the page gave it.
  EXPECT_EQ(value(sid::update_host_f), "10.0.0.8:80");
  EXPECT_EQ(value(sid::firmware), "http://10.0.0.8/image.bin");
  // Prepared once: a second call changes nothing.
  gui->links().provisioning.software_update_url = "http://other/image.bin";
  provisioning_software_update_step(*gui, &yes);
  EXPECT_EQ(value(sid::firmware), "http://10.0.0.8/image.bin");
}

// -1 means that no fetch with a limit has been seen.
int g_capped_at = -1;
// Notes the limit and then records the fetch like any other, so the checks on g_fetches work for
// both kinds.
void record_capped(const WebUri& uri, fetch_callback cb, const str& tag, int max_body_bytes) {
  g_capped_at = max_body_bytes;
  record(uri, cb, tag, 0);
}

// The firmware page is a settings document as a settings file is: fetched
// with the same cap, and applied only when it is whole and the store can
// write back what it sets; a refused page changes nothing, and later
// stores still work.
TEST_F(provisioning_files_test, FirmwarePageIsCheckedAsASettingsFileIs) {
  world->fetches.capped = &record_capped;
  set(sid::firmware_status, str("http://fw.example/page.htm"));
  provisioning_check_firmware(*gui);
  world->fetches.capped = nullptr;
  ASSERT_EQ(g_fetches.size(), 1u);
  EXPECT_EQ(g_capped_at, kMaxSettingsFileBytes);

  set(sid::update_policy, str("ask_for_update"));
  set(sid::phone_name, str("desk seven"));
  const std::string head = "<settings><phone-settings e=\"2\"><phone_name perm=\"\">";
  const std::string whole = head + "desk eight</phone_name></phone-settings></settings>";
  // The first page breaks off four characters into the name, after "desk". The second is complete,
  // but its name of 600000 characters is more than the store can write back.
  const std::string refused[] = {
      whole.substr(0, head.size() + 4),
      head + std::string(600000, 'x') + "</phone_name></phone-settings></settings>",
  };
  for (const std::string& page : refused) {
    // Both pages give the same log line, so the log is emptied for the second not to pass on the
    // first one's message.
    log_clear();
    on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200,
                             str(page.data(), static_cast<int>(page.size())));
    EXPECT_TRUE(value(sid::phone_name) == "desk seven") << page.size();
    EXPECT_EQ(value(sid::firmware), "") << page.size();
    EXPECT_TRUE(gui->links().provisioning.software_update_url.empty()) << page.size();
    EXPECT_TRUE(logged("refusing the settings file from fw:80, nothing applied")) << page.size();
  }
  // SetUp does not create this folder, and storing needs it. The store working here shows that the
  // refused pages left nothing in it that blocks later writes.
  ASSERT_EQ(std::system(("mkdir -p " + root_ + "/qeltconfig").c_str()), 0);
  EXPECT_TRUE(store->StoreToFlash());

  on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200,
                           str(whole.data(), static_cast<int>(whole.size())));
  EXPECT_EQ(value(sid::phone_name), "desk eight");
}

// Keeps the queries the resolver sends.
struct query_recorder : dns_sender {
  std::vector<std::string> packets;
  // Reports the query as sent while nothing leaves the test. No answer ever comes, so only the
  // question can be examined.
  bool send_query(const str& packet, const str&, int) override {
    // The length is given because a DNS packet contains zero bytes, at which a plain C string
    // would end.
    packets.emplace_back(packet.c_str(), packet.size());
    return true;
  }
};

// The other tests use numeric addresses. Here the update URL holds a name, which must be looked up
// first, and the type at the end of the question shows that an IPv4 address is asked for.
TEST_F(provisioning_files_test, UpdateHostNameIsAskedForItsAddress) {
  query_recorder sender;
  world->dns.set_servers(list<str>{str("127.0.0.1")});
  world->dns.set_sender(&sender);
  gui->links().provisioning.software_update_url = "http://update.test/image.bin";
  static const int yes = 1;
  provisioning_software_update_step(*gui, &yes);
  ASSERT_EQ(sender.packets.size(), 1u);
  const std::string& q = sender.packets[0];
  ASSERT_GE(q.size(), 4u);
  // The question ends in QTYPE and QCLASS: A (1), IN (1).
  EXPECT_EQ(q.substr(q.size() - 4), std::string("\0\1\0\1", 4));
  // The resolver holds a pointer to a local object, so it is taken back before that object goes
  // away.
  world->dns.set_sender(nullptr);
}

// With a digest on the page the image is fetched by the phone first and only handed on if it
// matches. The tampered body clears the pending URL and leaves update_host_f empty; the right one
// fills in host and firmware.
TEST_F(provisioning_files_test, ImageIsCheckedAgainstThePageDigestBeforeItIsHandedOn) {
  set(sid::update_policy, str("auto_update"));
  const str image("firmware image bytes");
  str digest = hex_encode(sha256_digest(image), false);
  on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200,
                           str("firmware: http://10.0.0.7/fw.bin\nfirmware_sha256: ") + digest + "\n");
  ASSERT_EQ(g_fetches.size(), 1u);
  EXPECT_EQ(g_fetches[0].url, "http://10.0.0.7:80/fw.bin");
  // Fetching the image for the check must not yet count as an update.
  EXPECT_EQ(value(sid::update_host_f), "");
  g_fetches[0].callback(WebUri(str("http://10.0.0.7/fw.bin")), str(g_fetches[0].tag.c_str()), 200,
                        str("tampered image"));
  EXPECT_EQ(value(sid::update_host_f), "");
  EXPECT_TRUE(gui->links().provisioning.software_update_url.empty());
  EXPECT_TRUE(logged("does not match its SHA-256"));

  // The mismatch removed the URL, so it is set again. No new page is read, and the step still
  // fetches the image before it sets the host, so the digest from the first page is still in
  // force.
  gui->links().provisioning.software_update_url = "http://10.0.0.7/fw.bin";
  provisioning_software_update_step(*gui, nullptr);
  ASSERT_EQ(g_fetches.size(), 2u);
  g_fetches[1].callback(WebUri(str("http://10.0.0.7/fw.bin")), str(g_fetches[1].tag.c_str()), 200, image);
  EXPECT_EQ(value(sid::update_host_f), "10.0.0.7:80");
  EXPECT_EQ(value(sid::firmware), "http://10.0.0.7/fw.bin");
}

TEST_F(provisioning_files_test, ImageOverHttpsIsRefusedWithoutARestart) {
  set(sid::update_policy, str("auto_update"));
  // The log is emptied so that the last check, that no procedure was started, looks at this page
  // alone.
  log_clear();
  on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200, str("firmware: https://10.0.0.7/fw.bin\n"));
  EXPECT_TRUE(g_fetches.empty());
  EXPECT_EQ(value(sid::update_host_f), "");
  EXPECT_EQ(value(sid::firmware), "");
  EXPECT_TRUE(gui->links().provisioning.software_update_url.empty());
  EXPECT_TRUE(logged("images come only over TFTP or HTTP (no TLS), thus no update!"));
  EXPECT_FALSE(logged("starting procedure"));
}

// Goes from stored languages to downloaded ones: Deutsch is read from flash, the unknown Klingon
// falls back to English, and Svenska is fetched from its URL, used at once and stored.
TEST_F(provisioning_files_test, LanguagesFromFlashAndFromUrls) {
  write("/mnt/qeltlang/gui_lang_english.xml",
        "<phrases e=\"2\"><language t=\"English\"/><phrase n=\"cancel\" t=\"Cancel\"/></phrases>");
  write("/mnt/qeltlang/gui_lang_deutsch.xml",
        "<phrases e=\"2\"><language t=\"Deutsch\"/><phrase n=\"cancel\" t=\"Abbrechen\"/></phrases>");
  set(sid::language, str("Deutsch"));
  gui->setup_language(true, false, true);
  EXPECT_EQ(std::string(get_text_by_key(store.get(), str("cancel")).c_str()), "Abbrechen");
  EXPECT_EQ(gui->screens_component().gui_language_count, 2);

  set(sid::language, str("Klingon"));
  gui->setup_language(true, false, false);
  EXPECT_EQ(std::string(get_text_by_key(store.get(), str("cancel")).c_str()), "Cancel");

  // A language from a settings file is downloaded, used and stored in
  // place of the one file of its kind... here there are two, so the new
  // one goes beside them.
  gui->screens_component().gui_languages.push_back(str("Svenska"));
  gui->screens_component().gui_language_urls.push_back(str("http://prov.example/gui_lang_svenska.xml"));
  gui->screens_component().languages_changed = 1;
  set(sid::language, str("Svenska"));
  gui->setup_language(true, false, false);
  ASSERT_EQ(g_fetches.size(), 1u);
  EXPECT_EQ(g_fetches[0].url, "http://prov.example:80/gui_lang_svenska.xml");
  g_fetches[0].callback(WebUri(str("http://prov.example/gui_lang_svenska.xml")), str(g_fetches[0].tag.c_str()), 200,
                        str("<phrases e=\"2\"><language t=\"Svenska\"/><phrase n=\"cancel\" t=\"Avbryt\"/></phrases>"));
  EXPECT_EQ(std::string(get_text_by_key(store.get(), str("cancel")).c_str()), "Avbryt");
  // The softkey already shows the new word, so the display follows the download without a further
  // call.
  EXPECT_EQ(std::string(gui->display_component().softkey_label_text(2).c_str()), "Avbryt");
  EXPECT_TRUE(std::ifstream(root_ + "/mnt/qeltlang/gui_lang_svenska.xml").good());

  // A name that would leave the language folder is used but not stored.
  gui->screens_component().gui_languages.push_back(str("Evil"));
  // Decoded, the last part reads "../gui_lang_evil.xml", which joined to the language folder would
  // land in /mnt. That is where the check at the end looks.
  gui->screens_component().gui_language_urls.push_back(str("http://prov.example/x/..%2fgui_lang_evil.xml"));
  gui->screens_component().languages_changed = 1;
  set(sid::language, str("Evil"));
  gui->setup_language(true, false, false);
  ASSERT_EQ(g_fetches.size(), 2u);
  g_fetches[1].callback(WebUri(str("http://prov.example/x/..%2fgui_lang_evil.xml")), str(g_fetches[1].tag.c_str()),
                        200, str("<phrases e=\"2\"><phrase n=\"cancel\" t=\"Evil\"/></phrases>"));
  EXPECT_TRUE(logged("Cannot build proper new file name"));
  EXPECT_FALSE(std::ifstream(root_ + "/mnt/gui_lang_evil.xml").good());
}

// Over http a language file and a firmware image come in blocks: the
// language lands whole in its place (the one file of its kind replaced),
// a failed download keeps what was stored; the image's digest is taken as
// it arrives, and a missing or other image hands nothing on.
TEST_F(provisioning_files_test, LanguageAndImageOverHttpAreTakenInBlocks) {
  const std::string served = root_ + "/served";
  ASSERT_EQ(std::system(("mkdir -p " + served).c_str()), 0);
  write("/mnt/qeltlang/gui_lang_english.xml",
        "<phrases e=\"2\"><language t=\"English\"/><phrase n=\"cancel\" t=\"Cancel\"/></phrases>");
  // The 50000 spaces make the file long without changing its phrases, and the comparison with the
  // stored copy then shows that no part was lost.
  const std::string svenska = "<phrases e=\"2\"><language t=\"Svenska\"/><phrase n=\"cancel\" t=\"Avbryt\"/>" +
                              std::string(50000, ' ') + "</phrases>";
  std::ofstream(served + "/gui_lang_svenska.xml") << svenska;
  const std::string image(300000, 'i');
  std::ofstream(served + "/fw.bin") << image;
  const int port = spare_tcp_port();
  peer_process server({"python3", "-m", "http.server", "--bind", "127.0.0.1", "-d", served, std::to_string(port)});
  // The server process needs a moment to start, so nothing is requested before its port accepts
  // connections, for at most 10 seconds.
  ASSERT_TRUE(spin([&] { return tcp_port_open(port); }, 10000));
  webclient client;
  // The client's fetches while it lives.
  struct client_fetches {
    url_fetcher& fetches;
    // Runs before the client's own destructor, as the later declaration is destroyed first, so the
    // world is not left with fetches that point to a dead client.
    ~client_fetches() { fetches = url_fetcher(); }
  } fetches{world->fetches = url_fetches(client)};
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  // Lists the language folder without "." and "..". Other names with a leading dot are kept, so a
  // leftover hidden file would make the comparison fail.
  auto folder = [&] {
    std::vector<std::string> names;
    if (DIR* d = opendir((root_ + "/mnt/qeltlang").c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) names.push_back(e->d_name);
      closedir(d);
    }
    // readdir promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  };
  // Does what a settings file with a new language does: adds name and URL, marks the change and
  // selects the language, which starts the download.
  auto language = [&](const char* name, const std::string& url) {
    gui->screens_component().gui_languages.push_back(str(name));
    gui->screens_component().gui_language_urls.push_back(str(url.c_str()));
    gui->screens_component().languages_changed = 1;
    set(sid::language, str(name));
    gui->setup_language(true, false, false);
  };

  language("Svenska", base + "gui_lang_svenska.xml");
  ASSERT_TRUE(
      spin([&] { return std::string(get_text_by_key(store.get(), str("cancel")).c_str()) == "Avbryt"; }, 20000));
  // English was the only file in the folder, so the new language takes its place instead of being
  // stored beside it as in the test above.
  EXPECT_EQ(folder(), std::vector<std::string>{"gui_lang_svenska.xml"});
  std::ifstream in(root_ + "/mnt/qeltlang/gui_lang_svenska.xml");
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == svenska);

  log_clear();
  language("Norsk", base + "gui_lang_norsk.xml");
  ASSERT_TRUE(spin([&] { return logged("Cannot download"); }, 20000));
  // The failed download leaves neither a partial file nor a gap, and the texts stay Swedish.
  EXPECT_EQ(folder(), std::vector<std::string>{"gui_lang_svenska.xml"});
  EXPECT_EQ(std::string(get_text_by_key(store.get(), str("cancel")).c_str()), "Avbryt");

  set(sid::update_policy, str("auto_update"));
  const str digest = hex_encode(sha256_digest(str(image.data(), static_cast<int>(image.size()))), false);
  const struct {
    const char* file;
    const char* log;
  } images[] = {
      {"missing.bin", "cannot fetch"},
      {"gui_lang_svenska.xml", "does not match its SHA-256"},
      {"fw.bin", nullptr},
  };
  // The two failures come before the good image because they expect update_host_f to be empty, and
  // the success fills it. The language file serves as an image that exists but has the wrong
  // digest.
  for (const auto& c : images) {
    log_clear();
    on_firmware_info_fetched(*gui, WebUri(str("http://fw/p")), str(), 200,
                             str(("firmware: " + base + c.file + "\nfirmware_sha256: ").c_str()) + digest + "\n");
    if (c.log != nullptr) {
      ASSERT_TRUE(spin([&] { return logged(c.log); }, 20000)) << c.file;
      EXPECT_EQ(value(sid::update_host_f), "") << c.file;
      // The running digest must be gone after a failure, so that the next image starts a new one.
      EXPECT_EQ(gui->links().provisioning.image_digest, nullptr) << c.file;
    } else {
      ASSERT_TRUE(spin([&] { return !value(sid::update_host_f).empty(); }, 20000));
      EXPECT_EQ(value(sid::update_host_f), "127.0.0.1:" + std::to_string(port));
    }
  }
}

}  // namespace
