// The usage-count events live with their names and parameters in
// Services/Telemetry.h; this header is kept for the models that include it.
#pragma once

#include "TarnhollowCore/Services/Telemetry.h"
