#pragma once

// How deep the lists and objects of a JSON text nest, found without parsing
// it. json::parse refuses a text deeper than json::kMaxDepth with it before
// building anything; the development service refuses such request bodies
// with the same check.

#include <QByteArray>

namespace json {

// Whether the text nests deeper than `limit`. Exact for well-formed text;
// for any other text the answer does not matter, as the reader refuses it
// anyway.
bool nestsDeeperThan(const QByteArray& bytes, int limit);

}  // namespace json
