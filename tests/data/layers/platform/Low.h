#pragma once
#include "assets/High.h"
