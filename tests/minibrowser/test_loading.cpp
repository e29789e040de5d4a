// The display step: fetching, results matched to their context, the parse
// throttle, errors, the document's fetch element and action-URL answers.

#include "fake_host.h"

using namespace minibrowser;

namespace {

class loading : public mb_test {
 protected:
  const char* text(const char* t) {
    text_ = std::string("<QeltIPPhoneText><Text>") + t + "</Text></QeltIPPhoneText>";
    return text_.c_str();
  }
  void load(const char* url) { b->MbLoadUrl(WebUri(url, true, true), !b->has_context(), false); }
  std::string text_;
};

TEST_F(loading, DocumentsParseAtMostOnceIn200Ms) {
  open(text("one"));
  b->MbOpenUrl(text("two"), false, top().uri);
  EXPECT_EQ(host.calls_with("list_draw"), "list_draw 1");
  EXPECT_EQ(items(), "one");
  advance(200);
  EXPECT_EQ(items(), "two");
  EXPECT_EQ(host.calls_with("list_draw"), "list_draw 1 | list_draw 1");
}

TEST_F(loading, QuickAnswersShowNoLoadingScreenAndEmptyOnesChangeNothing) {
  load("http://apps.example/a");
  advance(1900);
  host.answer(200, text("first"));
  EXPECT_EQ(items(), "first");
  EXPECT_EQ(host.loading_frames, 0);
  press("F_UPDATE");
  host.answer(200, str());
  advance(3000);
  EXPECT_EQ(items(), "first");
  EXPECT_TRUE(logged("MbOnFetchUrl: WARNING - No XML data"));
  EXPECT_EQ(host.loading_frames, 0);
}

TEST_F(loading, EmptyAnswerAfterTheLoadingScreenFetchesThePreviousDocumentAgain) {
  load("http://apps.example/a");
  host.answer(200, text("first"));
  b->MbLoadUrl(WebUri("http://apps.example/b", true, true), false, false);
  advance(2500);
  EXPECT_GT(host.loading_frames, 0);
  host.answer(200, str());
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/a");
}

TEST_F(loading, HttpErrorShowsThePageAndGoesBack) {
  load("http://apps.example/a");
  host.answer(200, text("first"));
  b->MbLoadUrl(WebUri("http://user:secret@apps.example/missing", true, true), false, false);
  host.answer(404, str());
  EXPECT_TRUE(page_shown("title_error 404", "bad_server_response\nerror_code 404"));
  EXPECT_TRUE(
      logged("Could not access requested minibrowser xml http://apps.example:80/missing. HTTP status code: 404"));
  EXPECT_FALSE(logged("secret"));
  advance(1400);
  EXPECT_EQ(host.fetches.size(), 0u);
  // Back to the document shown before the failed load, not past it.
  advance(200);
  ASSERT_TRUE(b->has_context());
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/a");
  host.answer(200, text("first"));
  EXPECT_EQ(items(), "first");
}

TEST_F(loading, HttpErrorOfTheFirstDocumentCloses) {
  load("http://apps.example/missing");
  host.answer(404, str());
  advance(1600);
  EXPECT_FALSE(b->has_context());
}

TEST_F(loading, ResultsOfAClosedContextAreDropped) {
  load("http://user:secret@apps.example/slow");
  b->MbClose();
  open(text("other"));
  host.answer(200, text("late"));
  EXPECT_EQ(items(), "other");
  EXPECT_TRUE(
      logged("Discarding URL fetch http://apps.example:80/slow, originating minibrowser instance already closed"));
  EXPECT_FALSE(logged("secret"));
}

TEST_F(loading, UnsupportedSchemeShowsAnErrorPage) {
  load("gopher://apps.example/a");
  EXPECT_TRUE(host.fetches.empty());
  EXPECT_TRUE(page_shown("title_error", "bad_server_response"));
  EXPECT_TRUE(logged("unsupported scheme in URL: gopher"));
  advance(1600);
  EXPECT_FALSE(b->has_context());
}

TEST_F(loading, AContextWithoutUrlClosesAtTheNextRefresh) {
  b->MbLoadUrl(WebUri(), true, false);
  EXPECT_TRUE(b->has_context());
  EXPECT_EQ(top().load_state, mb_close);
  b->MbRefresh();
  EXPECT_FALSE(b->has_context());
}

TEST_F(loading, LocalFilesAnswerAtOnce) {
  b->MbLoadUrl(WebUri("file:///xml/gui/nosuch.xml", true, true), true, false);
  EXPECT_TRUE(logged("MbOnFetchUrl: WARNING - No XML data"));
  b->MbLoadUrl(WebUri("file:///xml/gui/message.xml", true, true), false, false);
  EXPECT_EQ(top().load_state, mb_shown);
}

TEST_F(loading, FetchElementReloadsQuietlyAtMostOnceASecond) {
  load("http://apps.example/a");
  host.answer(200, "<QeltIPPhoneText><fetch mil='10'>http://apps.example/next</fetch><Text>t</Text></QeltIPPhoneText>");
  advance(990);
  EXPECT_TRUE(host.fetches.empty());
  advance(20);
  ASSERT_EQ(host.fetches.size(), 1u);
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/next");
  advance(3000);
  EXPECT_EQ(host.loading_frames, 0);  // no loading screen for it
}

TEST_F(loading, ActionUrlAnswers) {
  b->MbOnActionUrl(WebUri("http://pbx.example/act", true, true), str(), 200,
                   str("<?xml version='1.0'?>") + text("pushed"));
  EXPECT_EQ(items(), "pushed");
  EXPECT_STREQ(top().uri.ToString().c_str(), "http://pbx.example:80/act");
  b->MbOnActionUrl(WebUri("http://pbx.example/act", true, true), str(), 200, "<html/>");
  EXPECT_TRUE(logged("Action URL returned non-minibrowser data."));
  b->MbOnActionUrl(WebUri("http://pbx.example/act", true, true), str(), 403, "no");
  EXPECT_TRUE(logged("Server rejected Action URL request with 403 >no<"));
  EXPECT_EQ(b->stack_size(), 1);
}

}  // namespace
