// Where a program that may be started in any folder finds the star picture that the set-up reads as
// Data/Star.bmp from the working folder.
#pragma once

#include <stddef.h>

// Nonzero when `folder` holds a readable Data/Star.bmp.
int HoldsStarPicture(const char* folder);

// The first folder that holds Data/Star.bmp, in this order: the working folder ("."), then the program's own
// folder, then the installed data folder, which each platform names. Either of the last two may be null
// (not known). Gives "." or one of the two pointers it was given, or null when none holds the picture.
const char* FindStarFolder(const char* programFolder, const char* installedFolder);

// The folder of the running program's own file, without a trailing slash; zero when it cannot be told.
int ProgramFolder(char* folder, size_t size);

// FindStarFolder for a program installed as on Linux: its data folder lies at `dataFromProgram` from the
// program's own folder, so that an installed tree works under any prefix. The two folders are kept in
// `programFolder` and `installedFolder` (each PATH_MAX bytes or more); the installed one is resolved, without
// "..", when it exists.
const char* FindInstalledStarFolder(const char* dataFromProgram, char* programFolder, char* installedFolder,
                                    size_t size);

// Where the picture was looked for, for a program whose search found none: "no Data/Star.bmp in the working
// folder, nor beside the tool (/opt/games), nor in /opt/share/games/galaxies", with `program` as "the tool".
void DescribeMissingStarPicture(const char* program, const char* programFolder, const char* installedFolder, char* text,
                                size_t size);

// Not on Windows, whose saver has an order of its own: makes the folder that FindInstalledStarFolder finds the
// working folder, so that the set-up reads its Data/Star.bmp. `back`, when not null, gets the working folder
// before, for LeaveStarFolder. False when no folder holds the picture or it cannot be entered; `reason` says
// which (DescribeMissingStarPicture's words, with `program` naming the program).
bool EnterStarFolder(const char* dataFromProgram, const char* program, int* back, char* reason, size_t size);

// Goes back to the folder that EnterStarFolder left; false when it cannot.
bool LeaveStarFolder(int back);
