// Which Data/Star.bmp galaxy-frames reads: the working folder's, as the program does, or else the one beside
// the tool, or else the installed one (scene/star_folder.h gives the order).
#pragma once

// The folder whose Data/Star.bmp the tool reads; "." when no folder has one (and the set-up then fails as
// it would in a folder without it).
const char* StarFolder();

// Runs the scene set-up in StarFolder() and comes back to the working folder; nonzero on success.
int SetupSceneInStarFolder();

// One line for --help: which Data/Star.bmp a run here would read.
void PrintStarFolder();
