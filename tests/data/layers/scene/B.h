#pragma once
#include "scene/A.h"
