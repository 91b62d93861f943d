// The draw of the world's objects.
#pragma once

// The robot, then the near living enemies and the near pellets in list order.
void DrawWorldObjects();
