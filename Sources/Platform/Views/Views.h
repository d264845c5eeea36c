// The view layer in one include.
#pragma once

#include "Platform/Views/Accessibility.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Controls.h"
#include "Platform/Views/DisplayList.h"
#include "Platform/Views/Environment.h"
#include "Platform/Views/Geometry.h"
#include "Platform/Views/Node.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/Input.h"
#include "Platform/Views/Paint.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/Text.h"
#include "Platform/Views/View.h"
#include "Platform/Views/ViewGraph.h"
