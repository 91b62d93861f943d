#pragma once
#include "gameplay/ResourceManager.h"
