#pragma once
#include "scene/B.h"
