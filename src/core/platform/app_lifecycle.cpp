/*
 * Keeps the process-wide AppLifecycle in a holder whose factory makes the plain base object, which
 * emits nothing by itself.
 */
#include "core/platform/app_lifecycle.h"

#include "core/base/process_wide.h"

namespace {

ProcessWide<AppLifecycle> lifecycleInstance{
    []() -> std::unique_ptr<AppLifecycle> { return std::make_unique<AppLifecycle>(); }};

}  // namespace

AppLifecycle& AppLifecycle::instance() { return lifecycleInstance.get(); }

void AppLifecycle::setInstance(std::unique_ptr<AppLifecycle> lifecycle) {
  lifecycleInstance.install(std::move(lifecycle));
}
