// The development service's transcript, highlight, AI and dictionary
// endpoints answer in the shapes the player, the word panel and the practice
// page read.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "core/net/http_transport.h"
#include "core/net/session_store.h"
#include "core/review/review.h"
#include "support/core/await.h"
#include "support/core/test_env.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QNetworkAccessManager>
#include <QTest>

#include <set>

namespace {

// A failed request is logged and gives null, which is not equal to an empty array. The checks
// against Json::array() below therefore also prove that the service answered with success.
Json get(const QString& path, QueryParams query = {}) {
  auto outcome = awaitTask(ApiClient::instance().get(path, std::move(query)));
  if (outcome.failed()) qWarning() << "GET" << path << outcome.errorText();
  return outcome.ok() ? outcome.get().data : Json();
}

// Hands back the whole outcome, because the callers look at refusals and at the difference between
// 200 and 201, which get() drops.
Outcome<ApiResponse> post(const QString& path, const Json& body) {
  return awaitTask(ApiClient::instance().post(path, body));
}

// Gives 200 whenever the outcome holds no ApiException, so a 201 also reads as 200. It suits
// checks for refusals; a test that must tell 200 from 201 reads statusCode from the response.
std::optional<int> statusOf(const Outcome<ApiResponse>& outcome) {
  auto error = outcome.errorAs<ApiException>();
  return error ? error->statusCode() : std::optional<int>(200);
}

}  // namespace

class TestStudyEndpoints : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  // Qt Test calls this before each test function and again for each data row, so each of them
  // starts with a new signed-in environment.
  void init() {
    env = TestEnv::signedIn();
  }

  // Runs after a failed check too. The environment goes first, then the shared client is reset, so
  // the next test does not meet the instance this one used.
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  // Contexts line up with the lines by position, and every token's head is a
  // token of the same line.
  void transcriptsCarryAlignedContextsAndTokens() {
    const Json list = get("/subtitles/video/demo0001-video");
    QVERIFY(list.is_array());
    QCOMPARE(list.size(), size_t(1));
    const Json& transcript = list[0];
    // The key is passed as the message, so a failure names the field that is not a string.
    for (const char* key : {"id", "language", "format", "created_at"})
      QVERIFY2(transcript[key].is_string(), key);
    const Json& lines = transcript["json_payload"]["subtitles"];
    const Json& contexts = transcript["contexts"];
    // The sizes must agree before the loop, which uses one index for both lists.
    QCOMPARE(contexts.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      QCOMPARE(contexts[i]["subtitle_index"].get<int>(), int(i));
      QCOMPARE(contexts[i]["id"], lines[i]["subtitle_context_id"]);
      QCOMPARE(lines[i]["subtitle_id"], transcript["id"]);
      // The positions are collected in a first pass and the heads checked in a second, because a
      // head may stand later in the line than the token that names it.
      std::set<int> indices;
      for (const auto& token : contexts[i]["tokens"]) indices.insert(token["token_index"].get<int>());
      for (const auto& token : contexts[i]["tokens"]) QVERIFY(indices.count(token["head"].get<int>()));
      QVERIFY(lines[i]["start"].get<double>() < lines[i]["end"].get<double>());
    }

    // An expression maps each of its tokens to the same object.
    const Json second = get("/subtitles/video/demo0002-video")[0];
    const Json& mwe = second["contexts"][0]["token_to_mwe"];
    QVERIFY(mwe.is_object() && !mwe.empty());
    // The first entry serves as the sample; whichever token it belongs to, the loop below finds
    // the others through its token_indices.
    const Json first = mwe.front();
    QCOMPARE(first["canonical_text"].get<std::string>(), std::string("break the ice"));
    QCOMPARE(first["mwe_type"].get<std::string>(), std::string("idiom"));
    // The keys of the map are token positions written as text, so position 3 is looked up under
    // "3". The comparison covers the whole object, not just its text.
    for (const auto& index : first["token_indices"]) QCOMPARE(mwe[std::to_string(index.get<int>())], first);

    // A transcript may also carry its text unparsed: a raw string and no subtitles key at all, so
    // a reader cannot count on the list being there.
    const Json raw = get("/subtitles/video/demo0003-video")[0]["json_payload"];
    QVERIFY(raw["raw"].is_string());
    QVERIFY(!raw.contains("subtitles"));
    // A video nobody has a transcript for is answered with an empty list and not with an error.
    QCOMPARE(get("/subtitles/video/no-such-video"), Json::array());
  }

  void uploadedSubtitlesBecomeTranscripts() {
    FormData form;
    // The file begins with a UTF-8 byte order mark and has CRLF line ends. The literal is broken
    // after \xBF because a hex escape takes in the hex digits that follow it, and the cue number 1
    // would become part of the byte.
    form.files << FormFile{"file",
                           "clip.srt",
                           {},
                           "\xEF\xBB\xBF"
                           "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello there\r\n\r\n"
                           "2\r\n00:00:03,000 --> 00:00:04,000\r\nGive up now\r\n",
                           "text/plain"};
    // The video, the language and the format travel in the query; the form holds nothing but the
    // file.
    const QueryParams query{{"video_id", "demo0006-video"}, {"language", "en"}, {"format", "SRT"}};
    auto created = awaitTask(ApiClient::instance().postMultipart("/subtitles/upload", form, query));
    QVERIFY2(created.ok(), qPrintable(created.errorText()));
    QVERIFY(created.get().data["id"].is_string());

    const Json transcript = get("/subtitles/video/demo0006-video")[0];
    const Json& lines = transcript["json_payload"]["subtitles"];
    // Two cues must come out as two lines in spite of the mark before the first number. Their
    // times become seconds, so 00:00:02,500 is read back as 2.5.
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0]["start"].get<double>(), 1.0);
    QCOMPARE(lines[0]["end"].get<double>(), 2.5);
    QCOMPARE(lines[1]["text"].get<std::string>(), std::string("Give up now"));
    // The upload also makes the contexts, one for each line, as the aligned transcripts above have
    // them.
    QCOMPARE(transcript["contexts"].size(), size_t(2));

    // The query is the same as before, so the refusal can come from nothing but the file, which
    // holds no cue.
    FormData empty;
    empty.files << FormFile{"file", "clip.srt", {}, "no cues here", "text/plain"};
    auto refused = awaitTask(ApiClient::instance().postMultipart("/subtitles/upload", empty, query));
    QCOMPARE(refused.errorAs<ApiException>()->statusCode(), std::optional<int>(422));
  }

  // A new transcript of a language replaces the one held and is listed
  // first, where the player reads; other languages stay behind it. The
  // times of an old-Mac file (lone CR) are exact milliseconds.
  void aNewTranscriptReplacesItsLanguage() {
    // Gives the new transcript's id, or null when the upload failed; the is_string() check after
    // the three uploads catches that.
    const auto upload = [](const char* language, const QByteArray& srt) {
      FormData form;
      form.files << FormFile{"file", "clip.srt", {}, srt, "text/plain"};
      const QueryParams query{{"video_id", "demo0006-video"}, {"language", language}, {"format", "SRT"}};
      auto created = awaitTask(ApiClient::instance().postMultipart("/subtitles/upload", form, query));
      return created.ok() ? created.get().data["id"] : Json();
    };
    const auto firstLine = [](const Json& transcript) {
      return transcript["json_payload"]["subtitles"][0]["text"].get<std::string>();
    };
    // The German transcript is uploaded between the two English ones. It is thus newer than the
    // one that gets replaced and must still end up second.
    const Json oldEnglish = upload("en", "1\n00:00:01,000 --> 00:00:02,000\nOld words\n");
    const Json german = upload("de", "1\n00:00:01,000 --> 00:00:02,000\nAlte Worte\n");
    const Json newEnglish = upload("en", "1\r00:00:04,560 --> 00:00:05,118\rNew words\r");
    QVERIFY(oldEnglish.is_string() && german.is_string() && newEnglish.is_string());

    const Json list = get("/subtitles/video/demo0006-video");
    // Three uploads leave two transcripts, which shows that the old English one is gone and not
    // just moved down.
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list[0]["id"], newEnglish);
    QCOMPARE(firstLine(list[0]), std::string("New words"));
    QCOMPARE(list[1]["id"], german);
    const Json& line = list[0]["json_payload"]["subtitles"][0];
    // Compared with == because QCOMPARE allows doubles a small difference. The value must be the
    // double nearest to 4.56, which adding a separate fraction to the whole seconds can miss.
    QVERIFY(line["start"].get<double>() == 4560 / 1000.0);
    QVERIFY(line["end"].get<double>() == 5118 / 1000.0);
  }

  // Saving a word gives a highlight whose "review" is the new flashcard; the
  // card is one of the user's cards from then on.
  void savingAWordMakesAFlashcard() {
    const Json transcript = get("/subtitles/video/demo0002-video")[0];
    const std::string contextId = transcript["contexts"][1]["id"];
    const std::string labelId = get("/labels")[0]["id"];  // a word goes under one of the user's labels
    // The word is sent with a capital though the line has it in lower case. Its index counts words
    // from 0: We, ran, out, of, coffee gives 4.
    auto saved = post("/highlights", Json{{"subtitle_context_id", contextId},
                                          {"highlight_word", "Coffee"},
                                          {"word_idx", 4},
                                          {"label_id", labelId}});
    QVERIFY2(saved.ok(), qPrintable(saved.errorText()));
    QCOMPARE(saved.get().statusCode, 201);
    const Json answer = saved.get().data;
    QCOMPARE(answer["word_idx"].get<int>(), 4);

    // The answer is read with the application's own parser, so the checks below cover both the
    // shape of the answer and how the card is taken from it.
    const ReviewCard card = HighlightReviewResponse::fromJson(answer).card;
    QVERIFY(!card.id.isEmpty());
    QCOMPARE(card.highlightId.value_or(QString()), QString::fromStdString(answer["id"]));
    QCOMPARE(card.frontText, QStringLiteral("Coffee"));
    QCOMPARE(card.labelId.value_or(QString()), QString::fromStdString(labelId));
    QCOMPARE(card.subtitleContext->id.value_or(QString()), QString::fromStdString(contextId));
    QCOMPARE(card.subtitleContext->text, QStringLiteral("We ran out of coffee on the first morning."));
    // The fallback of -1 turns a missing timestamp into a failed comparison.
    QCOMPARE(card.timestamp.value_or(-1), 4.5);

    bool listed = false;
    // The answer groups its cards in arrays under several keys; other values are skipped and the
    // card may be in whichever group. It is kept in a named variable because items() refers to it
    // while the loop runs.
    const Json all = get("/reviews/all");
    for (const auto& [key, value] : all.items()) {
      if (!value.is_array()) continue;
      for (const auto& c : value) listed = listed || c.value("id", std::string()) == card.id.toStdString();
    }
    QVERIFY(listed);

    // Saving the same word of the line again relabels it; no second card.
    auto again =
        post("/highlights",
             Json{{"subtitle_context_id", contextId}, {"highlight_word", " coffee "}, {"word_idx", 4}});
    // The word came with other case and with spaces around it, at the same position. The 200 in
    // place of 201, with the same highlight and card ids, shows that nothing new was made.
    QCOMPARE(again.get().statusCode, 200);
    QCOMPARE(again.get().data["id"], answer["id"]);
    QCOMPARE(again.get().data["review"]["id"].get<std::string>(), card.id.toStdString());
    // The second request named no label, so the old one is taken off, and the key is left out of
    // the card altogether.
    QVERIFY(!again.get().data["review"].contains("label_id"));

    // Two saves of the word leave a single highlight on this line.
    const Json mine = get("/highlights", {{"subtitle_context_id", QString::fromStdString(contextId)}});
    QCOMPARE(mine.size(), size_t(1));
    QCOMPARE(get("/highlights", {{"subtitle_context_id", "nothing-here"}}), Json::array());
    QVERIFY(get("/highlights").size() > 1);  // the demo marks too

    auto relabelled = awaitTask(ApiClient::instance().patch(
        "/highlights/" + QString::fromStdString(answer["id"]), Json{{"label_id", "label_y"}}));
    QCOMPARE(relabelled.get().data["label_id"].get<std::string>(), std::string("label_y"));
  }

  // The bodies are JSON text so that a row can give a field the wrong type. A body that is well
  // formed but names something unknown gets 404; a blank or wrongly typed value gets 422.
  void highlightRefusals_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown line") << R"({"subtitle_context_id":"nope","highlight_word":"x","word_idx":0})"
                                  << 404;
    QTest::newRow("blank word")
        << R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"  ","word_idx":0})" << 422;
    QTest::newRow("word index as text")
        << R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"x","word_idx":"0"})" << 422;
    QTest::newRow("label as number")
        << R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"x","label_id":5})" << 422;
    // This body leaves out word_idx as the row above does, yet gets 404, so the missing index is
    // not what it is refused for.
    QTest::newRow("a label the user does not have")
        << R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"x","label_id":"label_x"})" << 404;
  }

  void highlightRefusals() {
    QFETCH(QString, body);
    QFETCH(int, status);
    // A body that is accepted by mistake yields 200 here and so fails against the expected code.
    QCOMPARE(statusOf(post("/highlights", Json::parse(body.toStdString()))), std::optional<int>(status));
  }

  // Follows one result through its life: made, read back by text and context, rated by id, then
  // copied in as the import of another word. The later steps use the id and the details of the
  // first.
  void wordDetailsAreStoredRatedAndImported() {
    auto made =
        post("/ai/word-details", Json{{"text", "serendipity"},
                                      {"context", "It was pure serendipity that we met at the station."},
                                      {"video_id", "demo0001-video"}});
    QVERIFY2(made.ok(), qPrintable(made.errorText()));
    const Json details = made.get().data;
    QCOMPARE(details["expression_type"].get<std::string>(), std::string("word"));
    QCOMPARE(details["examples"].size(), size_t(3));
    // Feedback is present but null until a rating is given.
    QVERIFY(details["feedback"].is_null());
    QVERIFY(details["translation"]["sentence"]["english"].is_string());

    const QueryParams query{{"text", "serendipity"},
                            {"context", "It was pure serendipity that we met at the station."}};
    // The same id shows that the stored result is returned and not a second one made.
    QCOMPARE(get("/ai/word-details", query)["id"], details["id"]);
    // The context is part of what a result is found by, so the text alone does not find it.
    auto missing = awaitTask(ApiClient::instance().get("/ai/word-details", {{"text", "serendipity"}}));
    QCOMPARE(missing.errorAs<HttpException>()->statusCode(), std::optional<int>(404));

    const QString feedbackPath = "/ai/results/" + QString::fromStdString(details["id"]) + "/feedback";
    auto rated = awaitTask(ApiClient::instance().put(feedbackPath, Json{{"rating", "like"}}));
    QCOMPARE(rated.get().data["rating"].get<std::string>(), std::string("like"));
    // The rating is sent to the result's id and must show when the result is read by text and
    // context.
    QCOMPARE(get("/ai/word-details", query)["feedback"].get<std::string>(), std::string("like"));
    auto badRating = awaitTask(ApiClient::instance().put(feedbackPath, Json{{"rating", "meh"}}));
    QCOMPARE(badRating.errorAs<ApiException>()->statusCode(), std::optional<int>(422));

    // The copy drops the id and the feedback, as these belong to the stored original. The answer
    // must bring an id of its own and no rating.
    Json imported = details;
    imported.erase("id");
    imported.erase("feedback");
    auto saved =
        post("/ai/word-details/import",
             Json{{"text", "cosy"}, {"video_id", "v"}, {"provider", "Claude"}, {"details", imported}});
    QVERIFY2(saved.ok(), qPrintable(saved.errorText()));
    QVERIFY(saved.get().data["id"].is_string());
    QVERIFY(saved.get().data["feedback"].is_null());
    // The import gave no context, so here the text alone is enough to find the result.
    QCOMPARE(get("/ai/word-details", {{"text", "cosy"}})["id"], saved.get().data["id"]);

    // One of the three examples is removed, and details with two are refused.
    imported["examples"].erase(0);
    auto refused =
        post("/ai/word-details/import",
             Json{{"text", "cosy"}, {"video_id", "v"}, {"provider", "Claude"}, {"details", imported}});
    QCOMPARE(statusOf(refused), std::optional<int>(422));
  }

  void usageAndAskAi() {
    // Read before the question is asked, so that the growth of the counter can be measured against
    // it.
    const Json before = get("/ai/usage");
    for (const char* key : {"request_count", "input_tokens", "output_tokens", "total_tokens",
                            "cached_input_tokens", "reasoning_tokens", "cache_hits"}) {
      QVERIFY2(before[key].is_number(), key);
    }
    auto asked =
        post("/ai/ask", Json{{"text", "When do I use the present perfect?"}, {"category", "grammar"}});
    // Trimmed first, so an answer made of nothing but white space fails.
    QVERIFY(
        !QString::fromStdString(asked.get().data["answer_markdown"].get<std::string>()).trimmed().isEmpty());
    QVERIFY(get("/ai/usage")["output_tokens"].get<long>() > before["output_tokens"].get<long>());
    // The category must be one the service knows; another word is refused, not ignored.
    QCOMPARE(statusOf(post("/ai/ask", Json{{"text", "hi"}, {"category", "music"}})), std::optional<int>(422));
  }

  // An empty canonical form means that none is sent. The last two columns are read for words that
  // are found, so the unknown word leaves them empty.
  void dictionaryLookups_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QString>("matchType");

    QTest::newRow("exact") << "Serendipity"
                           << "" << true << "serendipity"
                           << "exact";
    // The entry found is that of the base form, and the match type tells the caller that the word
    // itself was not the headword.
    QTest::newRow("inflected form") << "wandered"
                                    << "" << true << "wander"
                                    << "lemma";
    // The canonical form decides here: "ran" would lead to another entry, while "run out of" is
    // found as written, hence an exact match.
    QTest::newRow("expression by canonical form") << "ran"
                                                  << "run out of" << true << "run out of"
                                                  << "exact";
    QTest::newRow("unknown") << "zyzzyva"
                             << "" << false << ""
                             << "";
  }

  void dictionaryLookups() {
    QFETCH(QString, word);
    QFETCH(QString, canonical);
    QFETCH(bool, found);
    QFETCH(QString, matched);
    QFETCH(QString, matchType);
    QueryParams query{{"word", word}};
    // Rows without a canonical form leave the parameter out instead of sending it empty.
    if (!canonical.isEmpty()) query << std::pair<QString, QString>("canonical_word", canonical);
    const Json answer = get("/dictionary/lookup", query);
    QCOMPARE(answer["found"].get<bool>(), found);
    // An unknown word is an ordinary answer with found set to false; it has no entry to look into.
    if (!found) return;
    QCOMPARE(QString::fromStdString(answer["matched_term"]), matched);
    QCOMPARE(QString::fromStdString(answer["match_type"]), matchType);
    const Json& entry = answer["pos_entries"][0];
    QVERIFY(!entry["senses"][0]["glosses"].empty());
    QVERIFY(entry["sounds"][0]["ipa"].is_string());
  }

  // The pronunciation link plays without a token: a short WAV.
  void pronunciationAudioIsServed() {
    const Json answer = get("/dictionary/lookup", {{"word", "cosy"}});
    const QString url = QString::fromStdString(answer["pos_entries"][0]["sounds"][0]["mp3_url"]);
    // A bare network manager is used in place of the ApiClient, so the request carries nothing but
    // the address.
    QNetworkAccessManager network;
    HttpRequestSpec request;
    request.url = url;
    auto fetched = awaitTask(sendHttp(&network, request));
    QVERIFY2(fetched.ok(), qPrintable(fetched.errorText()));
    // A WAV file opens with the letters RIFF. The size check then makes sure that samples follow,
    // since a plain header takes just 44 bytes.
    QVERIFY(fetched.get().body.startsWith("RIFF"));
    QVERIFY(fetched.get().body.size() > 1000);
  }
};

QTEST_GUILESS_MAIN(TestStudyEndpoints)
#include "tst_study_endpoints.moc"
