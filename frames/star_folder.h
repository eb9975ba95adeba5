// Where galaxy-frames finds Data/Star.bmp: in the working folder, as the program does, or else in the
// folder that an installed copy of the tool has its data in.
#pragma once

// The folder whose Data/Star.bmp the tool reads: "." when the working folder has one, else the installed
// data folder when it has one, else "." (and the set-up then fails as it would without the fallback).
const char* StarFolder();

// Runs the scene set-up in StarFolder() and comes back to the working folder; nonzero on success.
int SetupSceneInStarFolder();

// One line for --help: which Data/Star.bmp a run here would read.
void PrintStarFolder();
