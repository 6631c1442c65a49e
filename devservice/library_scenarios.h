#pragma once

// Named states of the demo learner's library, for looking at the library
// screens and measuring them: "library-empty" (no folders, no videos) and
// "library-many" (2,000 top-level folders, 5,000 videos among them),
// "folder-many" (the folder "many-root" with 200 subfolders and 1,800 videos)
// and "vocabulary-many" (200 videos of 300 analysed lines, 2,000 saved words
// under 12 labels);
// and of its storage: "settings-quota-full" (a quota of 0, nothing used) and
// "settings-quota-high" (850 MiB used of 1 GiB); and of the demo teacher's
// collections: "studio-many" (2,000 top-level collections).

#include <string>

namespace dev {

class DevService;

// The names known to applyLibraryScenario.
bool isLibraryScenario(const std::string& name);

// Replaces the demo learner's library with the scenario's; false for an
// unknown name. Runs after the demo data was seeded.
bool applyLibraryScenario(DevService& service, const std::string& name);

}  // namespace dev
