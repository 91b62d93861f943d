// The playing frame's world update.
#pragma once

// After the clock and the cursor: lights and camera into the constant
// blocks, emitters, robot, terrain, near enemies, pellets.
void UpdateWorld(float dt);
