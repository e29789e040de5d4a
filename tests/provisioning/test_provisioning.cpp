// Provisioning: the order of sources, the queue of settings URLs, URL
// placeholders, fetch results with their retries, old-style files and
// uploads.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "core/url_fetch.h"
#include "provisioning/provisioning.h"
#include "gui/gui_fixture.h"
#include "platform/platform.h"
#include "provisioning/provisioning_lists.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/spin.h"
#include "webclient/webclient.h"

namespace {

// Drives the provisioning cycle by hand: a recorder takes the place of the network, a test reads
// which URLs were asked for and then feeds back the result code and body of its choice. The
// fixture gives the phone a fixed address and MAC and an empty source order, so URLs and file
// names are predictable. Retries and delays run on the test clock moved by advance. The upload
// tests add a private root folder, and one of them swaps the recorder for a real client talking to
// a local web server.
std::vector<std::string> g_fetched;

void record_fetch(const WebUri& uri, fetch_callback, const str& tag, int) {
  g_fetched.push_back(std::string(uri.ToString().c_str()) + (tag.empty() ? "" : " " + std::string(tag.c_str())));
}

class provisioning_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    g_fetched.clear();
    // From here on a whole-body fetch only adds an entry to g_fetched, which was emptied just
    // before so that counts start at zero.
    world->fetches.whole = &record_fetch;
    set(sid::ip_adr, str("10.1.2.3"));
    set(sid::mac, str("0090ab123456"));
    set(sid::provisioning_order, str(""));
  }
  void TearDown() override {
    // A test may end with an attempt still open; both timers are stopped before the base TearDown
    // so that neither is left armed.
    gui->links().provisioning.guard_timer.stop();
    gui->links().provisioning.retry_timer.stop();
    gui_test::TearDown();
  }
  // Copies the queue into plain strings in fetch order, so that a test can compare the whole of it
  // at once.
  std::vector<std::string> queue() {
    std::vector<std::string> out;
    for (auto it = gui->links().provisioning.queue.begin(); it.valid(); ++it) out.push_back(it->ToString().c_str());
    return out;
  }
  // Answers the last fetch.
  void answer(int code, const str& body = str()) {
    // Guards the call of back() below. A failed assertion leaves only this helper, not the test
    // that called it.
    ASSERT_FALSE(g_fetched.empty());
    // Cuts off the tag that record_fetch appended. Without a tag find gives npos, and substr then
    // keeps the whole entry.
    std::string url = g_fetched.back().substr(0, g_fetched.back().find(' '));
    on_settings_fetched(*gui, WebUri(str(url.c_str())), str(), code, body);
  }
};

// A URL with a file name gets a second entry with the MAC before the extension, and one ending in
// a slash gets the file name qelt456.htm first. A bare address is tried over TFTP and then over
// HTTP, which makes four entries. If the MAC is already in the URL, written out or through {mac},
// there is just one.
TEST_F(provisioning_test, QueueVariantsBySchemeAndFileName) {
  const struct {
    const char* url;
    std::vector<std::string> queue;
  } cases[] = {
      {"http://prov/dir/phone.xml",
       {"http://prov:80/dir/phone.xml", "http://prov:80/dir/phone-0090ab123456.xml"}},
      {"https://prov/dir/",
       {"https://prov:443/dir/qelt456.htm", "https://prov:443/dir/qelt456-0090ab123456.htm"}},
      {"10.0.0.9",
       {"tftp://10.0.0.9:69/qelt456.htm", "tftp://10.0.0.9:69/qelt456-0090ab123456.htm",
        "http://10.0.0.9:80/qelt456.htm", "http://10.0.0.9:80/qelt456-0090ab123456.htm"}},
      {"http://prov/{mac}.xml", {"http://prov:80/0090ab123456.xml"}},
      {"http://prov/0090ab123456.xml", {"http://prov:80/0090ab123456.xml"}},
  };
  for (const auto& c : cases) {
    // The queue is not emptied between cases, so the build has to replace what the case before
    // left there.
    build_settings_url_queue(*gui, WebUri(str(c.url), false, false));
    EXPECT_EQ(queue(), c.queue) << c.url;
  }
}

// Takes "pnp:stop dhcp:proceed redirection" one entry at a time. pnp has no server and is skipped,
// dhcp joins the update server and the file name into one URL, and its "proceed" lets redirection
// follow although dhcp succeeded. redirection has no such word, so success there ends the walk.
TEST_F(provisioning_test, OrderTakesConfiguredSourcesAndStopsAfterSuccess) {
  set(sid::provisioning_order, str("pnp:stop dhcp:proceed redirection"));
  set(sid::update_server, str("tftp://10.0.0.9"));
  set(sid::update_filename, str("boot.cfg"));
  set(sid::setting_server, str("http://prov/s.xml"));
  str type;
  // The walk reads its sources from remaining_order, which is therefore filled by hand before the
  // first call.
  gui->links().provisioning.remaining_order = store->get_value(sid::provisioning_order);
  ASSERT_TRUE(next_provisioning_source(*gui, type));
  EXPECT_EQ(std::string(type.c_str()), "dhcp");
  EXPECT_EQ(std::string(gui->links().provisioning.current_server.ToString().c_str()), "tftp://10.0.0.9/boot.cfg");
  EXPECT_TRUE(logged("Skipping prio 1 setting server, type pnp"));
  gui->links().provisioning.last_successful = true;  // "proceed": the next source follows
  ASSERT_TRUE(next_provisioning_source(*gui, type));
  EXPECT_EQ(std::string(type.c_str()), "redirection");
  gui->links().provisioning.last_successful = true;
  EXPECT_FALSE(next_provisioning_source(*gui, type));
  EXPECT_TRUE(logged("Last provisioning was successful, thus stop here!"));

  // A changed order starts again from its first entry.
  set(sid::provisioning_order, str("redirection"));
  ASSERT_TRUE(next_provisioning_source(*gui, type));
  EXPECT_EQ(std::string(type.c_str()), "redirection");
}

// Having no server counts as a completed cycle under the default order of four sources (result 1,
// failed not set), but as a failed one under "pnp dhcp" (result -1, failed set). In both cases
// nothing can be fetched.
TEST_F(provisioning_test, NothingConfiguredCompletesTheCycleWithoutFailure) {
  // A fresh phone: the default order, no server of any source.
  set(sid::provisioning_order, str("redirection:stop pnp:stop dhcp:stop tr69:stop"));
  // Starting from the settings state makes the move to the wizard at the end of the cycle visible.
  gui->state_machine().goto_state(gui_state::settings);
  EXPECT_EQ(provisioning_load_config(*gui), 1);
  EXPECT_TRUE(g_fetched.empty());
  for (const char* skipped : {"Skipping prio 1 setting server, type redirection", "Skipping prio 2 setting server, type pnp",
                              "Skipping prio 3 setting server, type dhcp", "Skipping prio 4 setting server, type tr69"})
    EXPECT_TRUE(logged(skipped)) << skipped;
  EXPECT_FALSE(logged("Did not do a single provisioning attempt"));
  EXPECT_FALSE(gui->links().provisioning.failed);
  // A state of -1 means that no cycle is running; the cancel test below relies on the same value.
  EXPECT_EQ(gui->links().provisioning.state, -1);
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);

  // An order whose sources are all unset still tries nothing and fails.
  gui->state_machine().goto_state(gui_state::settings);
  set(sid::provisioning_order, str("pnp dhcp"));
  EXPECT_EQ(provisioning_load_config(*gui), -1);
  EXPECT_TRUE(logged("Did not do a single provisioning attempt"));
  EXPECT_TRUE(gui->links().provisioning.failed);
}

// The timeout of 2 is in minutes, so the delay is 120000 ms. The key comes after 100000 ms and
// starts it afresh: 110000 ms later the timer is still armed although 210000 ms have passed in
// all, and the last 10000 ms complete the new delay.
TEST_F(provisioning_test, IdleKeysPostponeAPendingUpdate) {
  set(sid::update_after_idle_timeout, str("2"));
  postpone_software_update(*gui);  // nothing pending
  EXPECT_FALSE(gui->links().provisioning.update_retry_timer.armed());
  schedule_software_update(*gui);
  advance(100000);
  gui->state_machine().goto_state(gui_state::idle);
  gui->screens_component().key_on_idle("SOMETHING");
  // The full delay starts again with the key.
  advance(110000);
  EXPECT_TRUE(gui->links().provisioning.update_retry_timer.armed());
  advance(10000);
  EXPECT_FALSE(gui->links().provisioning.update_retry_timer.armed());
}

// {prov_host_path} brings in the scheme, login, host, port and folder of the current server,
// {prov_host} the same without the folder. The http written in the template gives way to the
// server's https, and the slash that ends the folder is not doubled.
TEST_F(provisioning_test, PlaceholdersTakeTheServerInUse) {
  gui->links().provisioning.current_server = WebUri(str("https://user:pw@base:8443/prov/dir/"), false, false);
  WebUri a(str("http://{prov_host_path}/qelt456/qelt456-firmware.htm"), true, true);
  EXPECT_TRUE(ProvisioningReplacements(*gui, a, 0));
  EXPECT_EQ(std::string(a.ToString().c_str()), "https://user:pw@base:8443/prov/dir/qelt456/qelt456-firmware.htm");
  WebUri b(str("http://{prov_host}/f/{mac}.cfg"), true, true);
  EXPECT_TRUE(ProvisioningReplacements(*gui, b, 1));
  EXPECT_EQ(std::string(b.ToString().c_str()), "https://user:pw@base:8443/f/0090ab123456.cfg");
  WebUri plain(str("http://h/x.cfg"), true, true);
  // False here means that there was nothing to replace, and the URL stays usable.
  EXPECT_FALSE(ProvisioningReplacements(*gui, plain, 1));
  EXPECT_EQ(std::string(plain.ToString().c_str()), "http://h:80/x.cfg");

  gui->links().provisioning.current_server = WebUri();
  WebUri none(str("http://{prov_host}/x.cfg"), true, true);
  // False again, but this time the URL is cleared because no server can fill the placeholder. A
  // caller has to look at IsSet to tell the two cases apart.
  EXPECT_FALSE(ProvisioningReplacements(*gui, none, 0));
  EXPECT_FALSE(none.IsSet());
}

TEST_F(provisioning_test, FailedFetchIsRetriedOnATimerWithinTheBudget) {
  provisioning_fetch_settings(*gui, WebUri(str("http://prov/s.xml"), false, false), false);
  ASSERT_EQ(g_fetched.size(), 1u);
  advance(30000);
  answer(500);
  // The budget stretches to whole retry periods; nothing is fetched
  // before the pause is over, and the loop is not blocked meanwhile.
  EXPECT_EQ(gui->links().provisioning.time_budget, 94u);
  // 30 of the 94 seconds have gone, which leaves 64 to show.
  EXPECT_EQ(std::string(provisioning_eta_text(store.get(), gui->links().provisioning, false).c_str()),
            "Prov. ETA 64 secs  ");
  EXPECT_EQ(g_fetched.size(), 1u);
  // The pause lasts 2000 ms: at 1990 nothing has been sent, and the next 10 bring the second
  // fetch.
  advance(1990);
  EXPECT_EQ(g_fetched.size(), 1u);
  advance(10);
  ASSERT_EQ(g_fetched.size(), 2u);
  EXPECT_EQ(g_fetched[1], "http://prov:80/s.xml");
  // After the budget it gives up and the attempt ends.
  advance(70000);
  // The clock now stands at 30 + 2 + 70 = 102 seconds, past the budget of 94, so this error ends
  // the attempt instead of arming another retry.
  answer(408);
  EXPECT_TRUE(logged("Config setup: return code 408; giving up on"));
  EXPECT_TRUE(gui->links().provisioning.queue.empty());
  EXPECT_TRUE(gui->links().provisioning.failed);
}

// One file is applied, then the queue goes on to the MAC variant. A 404 moves on at once, unlike
// the 500 in the test above, and the attempt still finishes as true because the first file was
// taken.
TEST_F(provisioning_test, AttemptEndsWithTheEndMarkerAndAppliesTheFile) {
  set(sid::http_port, str("8080"));
  provisioning_fetch_settings(*gui, WebUri(str("http://prov/s.xml"), false, false), false);
  answer(200, str("<settings><phone-settings><phone_name perm=\"\">desk-9</phone_name></phone-settings></settings>"));
  EXPECT_EQ(std::string(store->get_value(sid::phone_name).c_str()), "desk-9");
  ASSERT_EQ(g_fetched.size(), 2u);
  answer(404);  // the MAC variant is missing
  ASSERT_EQ(g_fetched.size(), 3u);
  // The last queue entry is a marker on the phone itself, with the port taken from http_port. Its
  // answer closes the attempt even when it is a 404.
  EXPECT_EQ(g_fetched[2], "http://127.0.0.1:8080/dummy.htm");
  answer(404);
  EXPECT_TRUE(logged("Config setup: finished true"));
  EXPECT_EQ(store->initially_applied, 1);
}

// The character after a setting name is a flag: with "$" the permission becomes "RW", with "#" it
// becomes "-", and "!" leaves a value that is already set alone unless the last argument is true.
// Lines that begin with "#", ";" or "<" are skipped, and an unknown name is logged without
// stopping the rest.
TEST_F(provisioning_test, OldStyleFilesHonourTheirFlags) {
  set(sid::phone_name, str("kept"));
  gui->links().provisioning.queue.push_back(WebUri(str("http://prov/s-0090ab123456.xml"), true, true));
  gui->links().provisioning.queue.push_back(WebUri(str("http://prov/other.xml"), true, true));
  apply_old_style_settings(*gui,
                           str("# comment\n  ; also\n<ignored: x\nphone_name!: new\nuser_name2$: bob\n"
                               "language#: Deutsch\nno_such_setting: 1\n"),
                           false);
  EXPECT_EQ(std::string(store->get_value(sid::phone_name).c_str()), "kept");
  EXPECT_EQ(std::string(store->get_array_value(aid::user_name, 2).c_str()), "bob");
  // The number in user_name2 counts from one, while elements counts from zero, so this is the same
  // entry.
  EXPECT_EQ(std::string(store->array_record(aid::user_name).elements[1].perm.c_str()), "RW");
  EXPECT_EQ(std::string(store->get_value(sid::language).c_str()), "Deutsch");
  EXPECT_EQ(std::string(store->record(sid::language).perm.c_str()), "-");
  EXPECT_TRUE(logged("Unknown setting name no_such_setting"));
  // Applying the file removes the queued URL without the MAC, keeps the one with it and puts the
  // end marker last.
  EXPECT_EQ(queue(), (std::vector<std::string>{"http://prov:80/s-0090ab123456.xml", "http://127.0.0.1:80/dummy.htm"}));
  apply_old_style_settings(*gui, str("phone_name!: new\n"), true);
  EXPECT_EQ(std::string(store->get_value(sid::phone_name).c_str()), "new");
}

// The user's cancel of the retries: refused while no cycle runs; it ends
// the cycle and leaves the pending retry; only the wizard's form also ends
// the attempt (queue emptied, retry stopped).
TEST_F(provisioning_test, TheUsersCancelEndsTheCycleAndOnlyTheWizardsFormEndsTheAttempt) {
  provisioning_fetch_settings(*gui, WebUri(str("http://prov/s.xml"), false, false), false);
  answer(500);
  ASSERT_TRUE(gui->links().provisioning.retry_timer.armed());
  // The state is set by hand to tell the cases apart: -1 for no cycle, 0 for a running one.
  gui->links().provisioning.state = -1;
  EXPECT_FALSE(provisioning_cancel_retries(*gui, "Idle", true));
  EXPECT_FALSE(logged("User canceled"));
  EXPECT_TRUE(gui->links().provisioning.retry_timer.armed());

  gui->links().provisioning.state = 0;
  // The result tells whether the attempt was ended, not whether the cancel was accepted: this one
  // ends the cycle and still returns false.
  EXPECT_FALSE(provisioning_cancel_retries(*gui, "Idle", false));
  EXPECT_TRUE(logged("User canceled provisioning retry attempts in Idle mode!"));
  EXPECT_EQ(gui->links().provisioning.state, -1);
  EXPECT_FALSE(gui->links().provisioning.queue.empty());
  EXPECT_TRUE(gui->links().provisioning.retry_timer.armed());

  gui->links().provisioning.state = 0;
  EXPECT_TRUE(provisioning_cancel_retries(*gui, "Idle", true));
  EXPECT_TRUE(gui->links().provisioning.queue.empty());
  EXPECT_FALSE(gui->links().provisioning.retry_timer.armed());
}

// Adds a temporary folder that serves as the phone's root, so files are stored below it.
// PHONE_ROOT is followed by reload_root both when it is set and when it is removed, so that the
// platform takes up the change.
class upload_test : public provisioning_test {
 protected:
  void SetUp() override {
    provisioning_test::SetUp();
    char tmpl[] = "/tmp/prov_test_XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
  }
  void TearDown() override {
    std::system(("rm -rf " + root_).c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    provisioning_test::TearDown();
  }
  // The relative path starts with a slash and is appended to the root as it is.
  bool exists(const char* rel) const { return std::ifstream(root_ + rel).good(); }
  std::string root_;
};

TEST_F(upload_test, UploadsAreStoredByTypeUnderSafeNames) {
  const str moh_ok(' ', 128000), moh_big(' ', 128001);
  // The cap is 128000 bytes. The file one byte over it goes first, while no moh.wav exists, so its
  // absence proves the refusal.
  OnFileUpload(*gui, WebUri(str("http://h/x/music.wav")), str("moh|http://h/x/music.wav"), 200, moh_big);
  EXPECT_FALSE(exists("/mnt/moh.wav"));
  OnFileUpload(*gui, WebUri(str("http://h/x/music.wav")), str("moh|http://h/x/music.wav"), 200, moh_ok);
  EXPECT_TRUE(exists("/mnt/moh.wav"));
  OnFileUpload(*gui, WebUri(str("http://h/x/")), str("tmp|http://h/x/"), 200, str("a"));
  EXPECT_TRUE(logged("Cannot build proper new file name"));
  OnFileUpload(*gui, WebUri(str("http://h/x/notes.txt")), str("tmp|http://h/x/notes.txt"), 200, str("a"));
  EXPECT_TRUE(exists("/tmp/upload_notes.txt"));
  // Once the percent signs are decoded, the last part of this URL reads "../escape".
  OnFileUpload(*gui, WebUri(str("http://h/x/%2e%2e%2fescape")), str("tmp|http://h/x/%2e%2e%2fescape"), 200, str("a"));
  EXPECT_FALSE(exists("/tmp/upload_../escape"));
  // A body that comes with an error code is not stored.
  OnFileUpload(*gui, WebUri(str("http://h/d.xml")), str("defaults|http://h/d.xml"), 404, str("x"));
  EXPECT_FALSE(exists("/qeltconfig/defaults.xml"));
  OnFileUpload(*gui, WebUri(str("http://h/d.xml")), str("font|http://h/d.xml"), 200, str("x"));
  EXPECT_TRUE(logged("OnFileUpload: Unknown data type >font<"));
}

// The second start finds the entry already under way and sends nothing. The tag holds the type and
// the full URL, and the answer passes it back; a 500 takes the entry off the list just as a
// success would.
TEST_F(upload_test, UploadListFetchesEachEntryOnce) {
  AddToUploadList(WebUri(str("http://h/a.wav")), upload_type_from_string(str("MOH")));
  int before = upload_list_length();
  start_upload_fetches(*gui);
  start_upload_fetches(*gui);
  ASSERT_EQ(g_fetched.size(), 1u);
  EXPECT_EQ(g_fetched[0], "http://h:80/a.wav moh|http://h:80/a.wav");
  OnFileUpload(*gui, WebUri(str("http://h/a.wav")), str("moh|http://h:80/a.wav"), 500, str());
  EXPECT_EQ(upload_list_length(), before - 1);
  EXPECT_EQ(upload_type_from_string(str("nothing")), UploadType::End);
}

// Files asked for over http are fetched into their place: a whole one
// lands there, one over its cap or missing on the server leaves the old
// file (or none), and no temporary file stays behind.
TEST_F(upload_test, FilesOverHttpAreFetchedIntoTheirPlace) {
  const std::string served = root_ + "/served";
  ASSERT_EQ(std::system(("mkdir -p " + served + " " + root_ + "/mnt " + root_ + "/tmp").c_str()), 0);
  std::ofstream(served + "/notes.txt") << std::string(100000, 'n');
  std::ofstream(served + "/big.wav") << std::string(128001, 'w');
  std::ofstream(root_ + "/mnt/moh.wav") << "old";
  const int port = spare_tcp_port();
  peer_process server({"python3", "-m", "http.server", "--bind", "127.0.0.1", "-d", served, std::to_string(port)});
  ASSERT_TRUE(spin([&] { return tcp_port_open(port); }, 10000));
  webclient client;
  // The client's fetches while it lives.
  struct client_fetches {
    url_fetcher& fetches;
    // Declared after the client and so destroyed before it: the world's fetcher is reset while the
    // client still exists, even when an assertion leaves the test early.
    ~client_fetches() { fetches = url_fetcher(); }
  } fetches{world->fetches = url_fetches(client)};
  const int before = upload_list_length();
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  AddToUploadList(WebUri(str((base + "notes.txt").c_str())), UploadType::tmp);
  AddToUploadList(WebUri(str((base + "big.wav").c_str())), UploadType::moh);
  AddToUploadList(WebUri(str((base + "missing.txt").c_str())), UploadType::tmp);
  start_upload_fetches(*gui);
  // Entries leave the list whether they succeed or fail, so the old length means that all three
  // downloads are over.
  ASSERT_TRUE(spin([&] { return upload_list_length() == before; }, 20000));
  std::ifstream notes(root_ + "/tmp/upload_notes.txt");
  const std::string got((std::istreambuf_iterator<char>(notes)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(got == std::string(100000, 'n')) << got.size();
  std::ifstream moh(root_ + "/mnt/moh.wav");
  const std::string moh_text((std::istreambuf_iterator<char>(moh)), std::istreambuf_iterator<char>());
  EXPECT_EQ(moh_text, "old");
  EXPECT_TRUE(logged("big.wav<. Error >4242<"));  // refused as it came, not read whole
  EXPECT_FALSE(exists("/tmp/upload_missing.txt"));
  for (const char* dir : {"/tmp", "/mnt"}) {
    DIR* d = opendir((root_ + dir).c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) EXPECT_EQ(std::string(e->d_name).find(".part"), std::string::npos) << e->d_name;
    closedir(d);
  }
}

}  // namespace
