#pragma once

// Deleting videos takes what hangs off them with them: their feed posts
// with the posts' likes and saves, their stream and their transcripts. A
// feed card must never lead to a lesson that is gone.

#include "dev_service.h"

#include <set>
#include <string>

namespace dev {

void removeVideos(DevService& service, const std::set<std::string>& videoIds);

}  // namespace dev
