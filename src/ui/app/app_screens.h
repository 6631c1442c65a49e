#pragma once

// The screens behind every route, and the one router of the application.

#include "core/routing/app_routes.h"

#include <memory>

// One factory per screen: where each subsystem plugs its screen in.
AppScreens appScreens();
// What the redirect reads of AuthProvider when it runs.
AuthSnapshot currentAuthSnapshot();
// A router over the route table, starting at "/login".
std::unique_ptr<Router> createAppRouter();
