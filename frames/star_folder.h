// Which Data/Star.bmp galaxy-frames reads: the working folder's, as the program does, or else the one beside
// the tool, or else the installed one (scene/star_folder.h gives the order).
#pragma once

// Runs the scene set-up in the folder that holds the picture, and comes back to the working folder, so that
// output paths stay relative to it. True on success; prints the reason otherwise.
bool SetUpSceneWithStarPicture();

// Whether the picture that the set-up would read can be read: checked once before the workers start, so
// that a missing one is told once, not by each. Prints the reason otherwise.
bool StarPictureReadable();

// One line for --help: which Data/Star.bmp a run here would read.
void PrintStarFolder();
