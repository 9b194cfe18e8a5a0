// Kirvo host layer: export macro.
// The whole project is built with hidden symbol visibility; every class and function of the host
// layer that the plug-in, the host program or the tests use is marked KIRVO_API.
#pragma once

#define KIRVO_API __attribute__((visibility("default")))
