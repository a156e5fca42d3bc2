// The codes of the engine's error events, for the server and its clients.
#pragma once

#include "engine/document/engine_error.h"
