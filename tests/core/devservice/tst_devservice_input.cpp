// Input that a client sends may be refused, never end the development
// service or leave a change half made: bodies nested deeper than the client
// reads, subtitle cue lines of any length, page numbers near the largest
// integer, numbers of the wrong kind.
#include "core/base/json.h"
#include "support/core/dev_http.h"
#include "transcript_state.h"

#include <QTest>

namespace {

const std::string kTeacher = "teacher@quorvane.test";
const std::string kLearner = "demo@quorvane.test";

// Start, end and text of each cue, "1.5-2|text".
QStringList cuesOf(const std::string& vtt) {
  QStringList out;
  const auto cues = dev::TranscriptState::parseCues(vtt);
  if (!cues) return out;
  for (const auto& cue : *cues) {
    out << QStringLiteral("%1-%2|").arg(cue.start).arg(cue.end) + QString::fromStdString(cue.text);
  }
  return out;
}

// A list or an object nested `levels` deep: "[[[]]]", {"a":{"a":1}}.
std::string nested(bool list, int levels) {
  std::string out;
  for (int i = 0; i < levels; ++i) out += list ? "[" : R"({"a":)";
  if (!list) out += "1";
  out += std::string(std::size_t(levels), list ? ']' : '}');
  return out;
}

std::string replaced(std::string text, const std::string& name, const std::string& value) {
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Write routes of every kind, each with the deep value ("@") where its
// handler reads; "" as the caller sends no token.
struct DeepRoute {
  const char* name;
  const char* caller;
  const char* method;
  const char* path;  // {label}, {secret} and {flow} are looked up first
  const char* body;  // {version}: the flow's
};

const DeepRoute kDeepRoutes[] = {
    {"a label, the whole body", "demo@quorvane.test", "POST", "/api/v1/labels", "@"},
    {"a label's name", "demo@quorvane.test", "POST", "/api/v1/labels", R"({"header":@,"color":"#112233"})"},
    {"a label's decks", "demo@quorvane.test", "PUT", "/api/v1/labels/{label}/decks", R"({"deck_ids":@})"},
    {"the profile", "demo@quorvane.test", "PATCH", "/api/v1/auth/me/profile",
     R"({"first_name":@,"last_name":"Lee","study_language":"en","translation_language":"fa"})"},
    {"an imported AI answer", "demo@quorvane.test", "POST", "/api/v1/ai/word-details/import",
     R"({"text":"ice","provider":"chatgpt","details":@})"},
    {"a manual card", "demo@quorvane.test", "POST", "/api/v1/reviews/manual",
     R"({"front_text":"ice","back_text":"cold","label_id":@})"},
    {"a saved word", "demo@quorvane.test", "POST", "/api/v1/highlights",
     R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"pure","word_idx":@})"},
    {"a collection", "teacher@quorvane.test", "PUT", "/api/v1/folders/teacher-c01", R"({"title":@})"},
    {"an AI client's card, no token", "", "POST", "/mcp/{secret}", R"({"front_text":@,"back_text":"cold"})"},
    {"a new sign-in, no token", "", "POST", "/api/v1/auth/flows", R"({"intent":@})"},
    {"a sign-in step, no token", "", "POST", "/api/v1/auth/flows/{flow}/advance",
     R"({"version":{version},"operation":"submit_identifier","data":@})"},
};

}  // namespace

class TestDevServiceInput : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A body nested deeper than the client itself reads is refused before any
  // handler sees it, signed in or not, and the service goes on answering:
  // copying such a value recursed once per level and ended the process.
  void aDeeplyNestedBodyIsRefused_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("list");
    for (std::size_t i = 0; i < std::size(kDeepRoutes); ++i) {
      for (const bool list : {true, false})
        QTest::addRow("%s, %s", kDeepRoutes[i].name, list ? "lists" : "objects") << int(i) << list;
    }
  }
  void aDeeplyNestedBodyIsRefused() {
    QFETCH(int, route);
    QFETCH(bool, list);
    const DeepRoute& r = kDeepRoutes[route];
    DevWorld world;
    const dev::Json flow = world.as("", "POST", "/api/v1/auth/flows", R"({"intent":"sign_in"})").json();
    const dev::Json link = world.as(kLearner, "POST", "/api/v1/mcp/tokens", R"({"label":"Deep"})").json();
    const dev::Json labels = world.as(kLearner, "GET", "/api/v1/labels").json();
    std::string path = replaced(r.path, "{label}", labels[0].value("id", std::string()));
    path = replaced(path, "{secret}", link.value("token", std::string()));
    path = replaced(path, "{flow}", flow.value("flow_id", std::string()));
    std::string body = replaced(r.body, "{version}", std::to_string(flow.value("version", 0LL)));
    body = replaced(body, "@", nested(list, 100000));

    const DevAnswer answer = world.as(r.caller, r.method, path, body);
    QCOMPARE(answer.status, 422);
    QCOMPARE(answer.json().value("detail", std::string()), std::string("Request body is nested too deeply"));
    QCOMPARE(world.as(kLearner, "GET", "/api/v1/auth/me").status, 200);
    QCOMPARE(world.as("", "POST", "/api/v1/auth/flows", R"({"intent":"sign_in"})").status, 200);
  }

  // The limit is the client's own: a body as deep as it reads reaches the
  // handler, one level more does not.
  void theDepthLimitIsTheClients() {
    DevWorld world;
    const auto label = [&world](int levels) {
      // The object around the name is one level.
      const std::string body = R"({"header":)" + nested(true, levels - 1) + R"(,"color":"#112233"})";
      return world.as(kLearner, "POST", "/api/v1/labels", body).json().value("detail", std::string());
    };
    QCOMPARE(label(json::kMaxDepth), std::string("Label name is required"));
    QCOMPARE(label(json::kMaxDepth + 1), std::string("Request body is nested too deeply"));
  }

  void cueTimings_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cues");
    QTest::newRow("hours, minutes, seconds") << "00:00:01.000 --> 00:00:02.500" << QStringList{"1-2.5|Hi"};
    QTest::newRow("without hours") << "01:02.500 --> 01:04.000" << QStringList{"62.5-64|Hi"};
    QTest::newRow("one digit of hours, commas, no spaces")
        << "1:00:00,000-->1:00:01,250" << QStringList{"3600-3601.25|Hi"};
    QTest::newRow("tabs around the arrow") << "00:01.000\t-->\t00:02.000" << QStringList{"1-2|Hi"};
    QTest::newRow("cue settings after the end") << "00:01.000 --> 00:02.000 align:start position:10%"
                                                << QStringList{"1-2|Hi"};
    QTest::newRow("a short arrow") << "00:01.000 -> 00:02.000" << QStringList();
    QTest::newRow("a one-digit minute") << "00:1.000 --> 00:02.000" << QStringList();
    QTest::newRow("no end") << "00:01.000 --> " << QStringList();
    QTest::newRow("an arrow alone") << "-->" << QStringList();
    QTest::newRow("200,000 spaces before the arrow")
        << "00:01.000" + QString(200000, ' ') + "--> 00:02.000" << QStringList{"1-2|Hi"};
    QTest::newRow("200,000 spaces, no times") << QString(200000, ' ') + "-->" << QStringList();
  }
  void cueTimings() {
    QFETCH(QString, line);
    QFETCH(QStringList, cues);
    QCOMPARE(cuesOf("WEBVTT\n\n" + line.toStdString() + "\nHi\n"), cues);
  }

  // Both ways in for a subtitle file; the service answers and keeps answering.
  void aLongCueLineIsAnswered_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("status");
    const QString spaces(200000, ' ');
    for (const char* route : {"subtitles", "lesson"}) {
      const bool subtitles = QByteArray(route) == "subtitles";
      QTest::addRow("%s, spaces before a bare arrow", route) << route << spaces + "-->" << (subtitles ? 422 : 201);
      QTest::addRow("%s, spaces inside a timing", route)
          << route << "00:01.000" + spaces + "--> 00:02.000" << 201;
    }
  }
  void aLongCueLineIsAnswered() {
    QFETCH(QString, route);
    QFETCH(QString, line);
    QFETCH(int, status);
    DevWorld world;
    const std::string vtt = "WEBVTT\n\n" + line.toStdString() + "\nHello\n";
    const DevAnswer answer =
        route == QLatin1String("subtitles")
            ? world.postFormAs(kLearner, "/api/v1/subtitles/upload?video_id=demo0001-video&language=de",
                               {{"file", vtt, "long.vtt"}})
            : world.postFormAs(kTeacher, "/api/v1/videos/teacher/upload?folder_id=teacher-c01&title=Long",
                               {{"file", "lesson bytes", "long.mp4"}, {"subtitle_file", vtt, "long.vtt"}});
    QCOMPARE(answer.status, status);
    QCOMPARE(world.as(kLearner, "GET", "/api/v1/auth/me").status, 200);
  }

  void pagesOutOfRange_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    const struct {
      const char* query;
      int status;
    } cases[] = {
        {"page=1&page_size=100", 200},
        {"page=2147483647&page_size=100", 200},
        {"page=2147483648", 422},
        {"page=9223372036854775807&page_size=100", 422},
        {"page=99999999999999999999", 422},
        {"page=0", 422},
        {"page=-1", 422},
        {"page=1.5", 422},
        {"page=2x", 422},
        {"page=", 422},
        {"page_size=0", 422},
        {"page_size=101", 422},
        {"page_size=18446744073709551617", 422},
    };
    for (const char* route : {"/api/v1/posts", "/api/v1/folders/discover", "/api/v1/reviews/history"}) {
      for (const auto& c : cases) QTest::addRow("%s?%s", route, c.query) << QString(route) + "?" + c.query << c.status;
    }
  }
  void pagesOutOfRange() {
    QFETCH(QString, path);
    QFETCH(int, status);
    DevWorld world;
    const DevAnswer answer = world.as(kLearner, "GET", path.toStdString());
    QCOMPARE(answer.status, status);
    if (status == 422) QVERIFY2(answer.json().value("detail", std::string()).find("page") == 0, answer.body.c_str());
  }

  // A grade whose response time is not a whole number is refused before the
  // card moves: a half-made grade would make the client's retry a conflict.
  void aRefusedGradeLeavesTheCard() {
    DevWorld world;
    const dev::Json card = world.as(kLearner, "GET", "/api/v1/reviews/all").json()["due"][0];
    const std::string path = "/api/v1/reviews/" + card.value("id", std::string()) + "/grade";
    for (const char* time : {R"("fast")", "1.5", "[]"}) {
      const std::string body = std::string(R"({"correct":true,"client_event_id":"e-1","response_time_ms":)") + time + "}";
      QCOMPARE(world.as(kLearner, "POST", path, body).status, 422);
    }
    const dev::Json after = world.as(kLearner, "GET", "/api/v1/reviews/all").json()["due"][0];
    QCOMPARE(after.dump(), card.dump());
    QCOMPARE(world.as(kLearner, "POST", path, R"({"correct":true,"client_event_id":"e-1","response_time_ms":900})").status,
             200);
  }

  // A flow's intent of another kind than text is refused like an unknown
  // one; reading it as text answered 500.
  void aFlowStartsOnlyWithAnIntentText() {
    DevWorld world;
    for (const char* body : {R"({"intent":5})", R"({"intent":["sign_in"]})", R"(["sign_in"])"}) {
      const DevAnswer answer = world.as("", "POST", "/api/v1/auth/flows", body);
      QCOMPARE(answer.status, 422);
      QCOMPARE(answer.json().value("detail", std::string()), std::string(R"(Intent must be "sign_in" or "register")"));
    }
  }

  // An AI client's proposal whose texts are not text is refused and leaves
  // the learner's list as it was: a front nested as deep as a body may be
  // made the listed cards one level too deep for the client to read, and an
  // accept read a numeric front as text and answered 500.
  void aProposalsTextsAreText_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("a front nested as deep as a body may be")
        << "front_text" << QString::fromStdString(nested(true, json::kMaxDepth - 1));
    QTest::newRow("a numeric front") << "front_text" << "5";
    QTest::newRow("a back as an object") << "back_text" << R"({"text":"cold"})";
    QTest::newRow("a deck name as a list") << "suggested_deck_name" << R"(["Idioms"])";
    QTest::newRow("a source as a flag") << "source" << "true";
    QTest::newRow("examples as a list") << "examples" << R"(["An icy road."])";
  }
  void aProposalsTextsAreText() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    DevWorld world;
    const dev::Json link = world.as(kLearner, "POST", "/api/v1/mcp/tokens", R"({"label":"Chat"})").json();
    const std::string proposals = "/mcp/" + link.value("token", std::string());
    const DevAnswer listedBefore = world.as(kLearner, "GET", "/api/v1/ai-cards");

    const dev::Json fields{{"front_text", "ice"}, {"back_text", "frozen water"}};
    dev::Json body = fields;
    body[key.toStdString()] = dev::Json::parse(value.toStdString());
    const DevAnswer refused = world.as("", "POST", proposals, body.dump());
    QCOMPARE(refused.status, 422);
    QCOMPARE(refused.json().value("detail", std::string()), key.toStdString() + " must be a string");

    const DevAnswer listed = world.as(kLearner, "GET", "/api/v1/ai-cards");
    QCOMPARE(listed.status, 200);
    QVERIFY(json::parse(QByteArray::fromStdString(listed.body)).has_value());
    QCOMPARE(listed.body, listedBefore.body);

    const DevAnswer proposed = world.as("", "POST", proposals, fields.dump());
    QCOMPARE(proposed.status, 201);
    const std::string accept = "/api/v1/ai-cards/" + proposed.json().value("id", std::string()) + "/accept";
    QCOMPARE(world.as(kLearner, "POST", accept, "{}").status, 200);
  }

  // A flow version one turn of a 32-bit integer away is another version.
  void aFlowVersionIsComparedWhole() {
    DevWorld world;
    const dev::Json started = world.as("", "POST", "/api/v1/auth/flows", R"({"intent":"sign_in"})").json();
    const std::string advance = "/api/v1/auth/flows/" + started.value("flow_id", std::string()) + "/advance";
    const long long version = started.value("version", 0LL) + (1LL << 32);
    const DevAnswer answer = world.as(
        "", "POST", advance,
        dev::Json{{"version", version}, {"operation", "identify"}, {"data", {{"identifier", kLearner}}}}.dump());
    QCOMPARE(answer.status, 409);
  }
};

QTEST_GUILESS_MAIN(TestDevServiceInput)
#include "tst_devservice_input.moc"
