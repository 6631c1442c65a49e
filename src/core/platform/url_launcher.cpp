/*
 * Passes URL openings to the process-wide launcher, whose default refuses them all, so a caller
 * gets false rather than a null launcher before one is installed.
 */
#include "core/platform/url_launcher.h"

#include "core/base/process_wide.h"

namespace {

class NoUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl&) override { return false; }
};

ProcessWide<UrlLauncher> urlLauncherInstance{
    []() -> std::unique_ptr<UrlLauncher> { return std::make_unique<NoUrlLauncher>(); }};

}  // namespace

UrlLauncher& UrlLauncher::instance() { return urlLauncherInstance.get(); }

void UrlLauncher::setInstance(std::unique_ptr<UrlLauncher> launcher) {
  urlLauncherInstance.install(std::move(launcher));
}
