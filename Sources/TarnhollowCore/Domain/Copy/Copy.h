#pragma once
// The whole text catalogue: every fixed text and sentence builder of the
// core's models and the interface, one header per area. Include the area's
// header where only one area is needed. Conventions in Copy/CopyShared.h.

#include "TarnhollowCore/Domain/Copy/CopyAccount.h"
#include "TarnhollowCore/Domain/Copy/CopyMainWindow.h"
#include "TarnhollowCore/Domain/Copy/CopyPermissions.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Domain/Copy/CopySession.h"
#include "TarnhollowCore/Domain/Copy/CopySettings.h"
#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Domain/Copy/CopyStartSheet.h"
#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowCore/Domain/Copy/CopyUpdates.h"
