#pragma once

// The offscreen colour rendering mode, run by a child copy of the program:
// renders one line of a colour font into a PNG and returns its status code
// (0 written, 1 font missing, 2 font refused, 3 no family, 4 PNG not written).
int runRenderColrMode(int argc, char** argv);
