// The step length and the pulls: the constants of the motion, shared by the step, its AVX2 form and generation.
#pragma once

// Time units per step. Cores keep their velocity per time unit and move by it times this; stars keep theirs
// as the displacement of one step.
constexpr double kStepLength = 0.005;
// The gravitational scale, in the pulls and in the speed a star is given to orbit its core.
constexpr double kGravity = 0.001;

// Pull factors as the products of the gravitational scale and the step length: once for a core's velocity
// per time unit, twice for a star's displacement per step.
constexpr double kCorePull = kGravity * kStepLength;
constexpr double kStarPull = kGravity * kStepLength * kStepLength;
// At a squared distance of this or less a body is near, and the pull is a fixed multiple instead.
constexpr double kNearSquared = 1e-8;
// The near pull on a star, times its own galaxy's mass: far above the far formula's value at the threshold,
// so that a star that grazes a core is flung away, as in every scenario the program has shown.
constexpr double kStarNearPull = 4e19;
// The near pull between two cores, times the square of the first one's mass.
constexpr double kCoreNearPull = 5e6;
