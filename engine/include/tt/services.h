// Engine services the game calls directly, one header each: resource lookup,
// file reading and writing, stored settings, the audio front, host calls, the
// debug log and the event trace.
#pragma once

#include "tt/audio.h"
#include "tt/file_io.h"
#include "tt/file_utils.h"
#include "tt/host_call.h"
#include "tt/log.h"
#include "tt/settings.h"
#include "tt/trace.h"
