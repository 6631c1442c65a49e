// Dictionary lookup grouped by part of speech, with pronunciations whose
// audio is a short generated tone served by the development service itself.
#include <httplib.h>
#include "demo_lexicon.h"
#include "dev_service.h"
#include "request_fields.h"

#include <cmath>
#include <cstdint>

using dev::DevService;
using dev::Json;

namespace {

// Both the sample loop and the WAV header in toneWav use this rate, so the pitch and the playing
// time stay right when it changes.
constexpr int kSampleRate = 16000;

// Makes a term fit the media path, whose pattern takes only \w characters: "give up" becomes
// "give_up". The replacement works byte by byte, so in the C locale a two-byte UTF-8 letter
// becomes two underscores.
std::string slug(const std::string& term) {
  std::string out;
  for (unsigned char c : term) out += std::isalnum(c) ? static_cast<char>(c) : '_';
  return out;
}

// `host` is the Host header of the lookup request, so the audio links lead back to the address the
// client has already reached.
Json posEntry(const dev::LexiconEntry& e, const std::string& host) {
  const std::string base = "http://" + host + "/media/pronunciation/" + slug(e.term);
  using Sounds = dev::LexiconEntry::Sounds;
  Json sounds = Json::array();
  switch (e.sounds) {
    case Sounds::wav:
      sounds.push_back(Json{{"ipa", e.ipa}, {"mp3_url", base + ".wav"}, {"ogg_url", nullptr}});
      break;
    case Sounds::two:
      sounds.push_back(Json{{"ipa", e.ipa}, {"mp3_url", base + ".wav"}, {"ogg_url", nullptr}});
      // The "_2" in the name reaches toneWav as part of the word and is hashed with it, so the
      // second sound normally differs in pitch.
      sounds.push_back(Json{{"ipa", e.secondIpa}, {"mp3_url", base + "_2.wav"}, {"ogg_url", nullptr}});
      break;
    case Sounds::oggOnly:
      sounds.push_back(Json{{"ipa", e.ipa}, {"mp3_url", nullptr}, {"ogg_url", base + ".ogg"}});
      break;
    case Sounds::ipaOnly:
      // Both URL keys are left out here, while the other cases send null for the format they lack.
      sounds.push_back(Json{{"ipa", e.ipa}});
      break;
  }
  return Json{{"pos", e.pos},
              {"senses", Json::array({Json{{"glosses", Json::array({e.gloss})},
                                           {"tags", e.tags},
                                           {"examples", Json::array({e.example})}}})},
              {"sounds", sounds},
              {"etymology_text", e.etymology.empty() ? Json(nullptr) : Json(e.etymology)},
              {"synonyms", e.synonyms},
              {"antonyms", e.antonyms}};
}

// A mono 16-bit WAV: a short tone whose pitch follows the word.
std::string toneWav(const std::string& word) {
  // Two fifths of a second: 16000 * 2 / 5 = 6400 samples, which make 12800 bytes of data.
  const int samples = kSampleRate * 2 / 5;
  // The remainder is 0 to 399, so the pitch lies between 300 and 699 Hz.
  const double pitch = 300.0 + static_cast<double>(std::hash<std::string>{}(word) % 400);
  std::string data;
  for (int i = 0; i < samples; ++i) {
    // Ramps over 800 samples (50 ms) at both ends, since an abrupt start or stop would click:
    // sample 0 has factor 0, sample 400 has 0.5, samples 800 to 5600 have 1.
    const double fade = std::min(1.0, std::min(i, samples - i) / 800.0);
    const auto v = static_cast<int16_t>(9000.0 * fade * std::sin(2 * M_PI * pitch * i / kSampleRate));
    data += static_cast<char>(v & 0xff);
    data += static_cast<char>((v >> 8) & 0xff);
  }
  // WAV numbers are little-endian, so the lowest byte goes first whatever the host's byte order:
  // le(16000, 4) gives 80 3E 00 00.
  auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int b = 0; b < bytes; ++b) s += static_cast<char>((v >> (8 * b)) & 0xff);
    return s;
  };
  // The RIFF size counts what follows it: 36 header bytes plus the data, here 12836.
  return "RIFF" + le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
         le(1, 2) + le(kSampleRate, 4) + le(kSampleRate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
         le(static_cast<uint32_t>(data.size()), 4) + data;
}

}  // namespace

DEVSERVICE_ROUTES(dictionary) {
  service.userRoute(
      "GET", "/dictionary/lookup", [](const httplib::Request& req, httplib::Response& res, dev::User&) {
        const std::string word = dev::trimmed(dev::queryParam(req, "word"));
        if (word.empty()) return DevService::sendDetail(res, 422, "word is required");
        const std::string canonical = dev::trimmed(dev::queryParam(req, "canonical_word"));
        const std::string requested = canonical.empty() ? word : canonical;

        // Tries the canonical word first, then the word as typed, then its base forms. Without a
        // canonical word the second step is skipped, as it would repeat the first.
        const dev::LexiconEntry* entry = dev::findLexiconEntry(requested);
        std::string matchType = "exact";
        if (!entry && !canonical.empty()) {
          entry = dev::findLexiconEntry(word);
          matchType = "word";
        }
        if (!entry) {
          for (const auto& base : dev::baseFormCandidates(word)) {
            if ((entry = dev::findLexiconEntry(base))) break;
          }
          matchType = "lemma";
        }
        if (!entry) {
          // An unknown word is a normal answer with status 200 and "found" false, not an error.
          return DevService::sendJson(res, 200,
                                      Json{{"found", false}, {"word", word}, {"requested_term", requested}});
        }
        DevService::sendJson(
            res, 200,
            Json{{"found", true},
                 {"source", "wiktionary"},
                 {"word", word},
                 {"requested_term", requested},
                 {"matched_term", entry->term},
                 {"match_type", matchType},
                 {"pos_entries", Json::array({posEntry(*entry, req.get_header_value("Host"))})}});
      });

  // The ".ogg" link carries the same generated tone (the players sniff the
  // content): the service has no Vorbis encoder.
  service.route("GET", R"(!/media/pronunciation/(\w+)\.(wav|ogg))",
                [](const httplib::Request& req, httplib::Response& res) {
                  res.status = 200;
                  res.set_content(toneWav(req.matches[1]), "audio/wav");
                });
}
