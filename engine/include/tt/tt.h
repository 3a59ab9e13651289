// Everything a game includes.
#pragma once

#include "tt/actions.h"
#include "tt/director.h"
#include "tt/geometry.h"
#include "tt/input.h"
#include "tt/json.h"
#include "tt/node.h"
#include "tt/ref.h"
#include "tt/services.h"
#include "tt/widgets.h"
