#pragma once

#include <QString>

// A version-4 UUID from the system's secure random source, lower-case
// 8-4-4-4-12. It makes a grade event idempotent on the service.
QString generateClientEventId();
